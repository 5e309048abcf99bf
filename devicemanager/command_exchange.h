// One exchange with the selected instrument as the device functions see it: a command text and a
// reply mode of the command transport (0 line, 3 DC1-ended, -N fixed length, 20 or more pause),
// the reply text back. A command list is a sequence of such exchanges whose replies are not read. The functions take it as a parameter so that they run against the
// transport, the simulator or a recorded script alike.
#pragma once

#include <functional>
#include <string>

namespace kx::dm {

// A command to send: its text and reply mode.
struct InstrumentCommand {
  std::string text;
  int mode = 0;
  bool operator==(const InstrumentCommand&) const = default;
};

using CommandExchange = std::function<std::string(const std::string& command, int mode)>;

}  // namespace kx::dm
