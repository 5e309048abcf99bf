// Keeps two exchanges with instruments from interleaving. While an exchange waits for its reply
// the user-interface thread goes on dispatching messages; a command-issuing handler that runs
// through the gate then is held back and runs after the handler whose exchange was waiting has
// ended (so a sequence of commands, such as an address and its writes, stays together). A
// handler that starts from a modal dialog while no exchange waits runs at once.
#pragma once

#include <deque>
#include <functional>
#include <vector>

namespace kx::dm {

class CommandGate {
 public:
  // Runs the handler now, or later as described above.
  void Run(std::function<void()> handler);
  // Whether an exchange is waiting for its reply now.
  bool waiting() const { return waiting_ > 0; }

  // Marks an exchange's wait (the command transport holds one while it lets messages through).
  class Wait {
   public:
    explicit Wait(CommandGate& gate) : gate_(gate) { ++gate_.waiting_; }
    ~Wait() { --gate_.waiting_; }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

   private:
    CommandGate& gate_;
  };

 private:
  std::vector<std::deque<std::function<void()>>> levels_;  // held-back handlers per running handler
  int waiting_ = 0;
};

}  // namespace kx::dm
