// A bare reader of a fed pseudo-terminal (see bare_reader.h).
#include "bench/bare_reader.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kx::bench {

UsageRate BareReader(double bytesPerSecond, double seconds) {
  int feedSide = -1, readSide = -1;
  if (::openpty(&feedSide, &readSide, nullptr, nullptr, nullptr) != 0) return {};
  termios raw{};
  ::tcgetattr(readSide, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(readSide, TCSANOW, &raw);
  ::fcntl(readSide, F_SETFL, ::fcntl(readSide, F_GETFL) | O_NONBLOCK);
  std::atomic<bool> done{false};
  const auto turn = std::chrono::milliseconds(10);
  std::thread feeder([&] {
    std::vector<char> piece(static_cast<std::size_t>(bytesPerSecond / 100) + 1, 0x55);
    while (!done) {
      (void)!::write(feedSide, piece.data(), piece.size());
      std::this_thread::sleep_for(turn);
    }
  });
  std::atomic<int> readerThread{0};
  std::thread reader([&] {
    readerThread = CurrentThreadId();
    std::vector<char> buffer(6144);
    while (!done) {
      (void)!::read(readSide, buffer.data(), buffer.size());
      std::this_thread::sleep_for(turn);
    }
  });
  while (readerThread == 0) std::this_thread::yield();
  const int pid = static_cast<int>(::getpid());
  const Usage before = UsageOfThread(pid, readerThread);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Usage after = UsageOfThread(pid, readerThread);
  const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  reader.join();
  feeder.join();
  ::close(feedSide);
  ::close(readSide);
  return RateBetween(before, after, measured);
}

}  // namespace kx::bench
