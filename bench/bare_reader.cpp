// A bare reader of a fed pseudo-terminal (see bare_reader.h).
#include "bench/bare_reader.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace kx::bench {
namespace {

constexpr auto kTurn = std::chrono::milliseconds(10);

}  // namespace

BareReader::BareReader(double bytesPerSecond, int nice) {
  // On failure reader_ stays -1, no thread starts and usage() returns an empty Usage.
  if (::openpty(&feedSide_, &readSide_, nullptr, nullptr, nullptr) != 0) return;
  termios raw{};
  ::tcgetattr(readSide_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(readSide_, TCSANOW, &raw);
  ::fcntl(readSide_, F_SETFL, ::fcntl(readSide_, F_GETFL) | O_NONBLOCK);
  // A turn of 10 ms means 100 pieces a second: 3840 bytes per second gives 38 + 1 = 39 bytes. The
  // 1 keeps the piece from being empty at low rates.
  const auto pieceBytes = static_cast<std::size_t>(bytesPerSecond / 100) + 1;
  reader_ = static_cast<int>(::fork());
  if (reader_ == 0) {
    // The child of a threaded process makes plain system calls only.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setpriority(PRIO_PROCESS, 0, nice);
    ::close(feedSide_);
    static char buffer[6144];
    const timespec turn{0, std::chrono::nanoseconds(kTurn).count()};
    // The child never leaves this loop, so it cannot run on into the parent's code; the
    // destructor's SIGKILL ends it.
    for (;;) {
      (void)!::read(readSide_, buffer, sizeof buffer);
      ::nanosleep(&turn, nullptr);
    }
  }
  feeder_ = std::thread([this, pieceBytes] {
    std::vector<char> piece(pieceBytes, 0x55);
    while (!done_) {
      (void)!::write(feedSide_, piece.data(), piece.size());
      std::this_thread::sleep_for(kTurn);
    }
  });
}

BareReader::~BareReader() {
  // Must come before the join, as the feeder loops until it is set.
  done_ = true;
  // The test matters: kill with -1 would signal every process this one may signal.
  if (reader_ > 0) {
    ::kill(reader_, SIGKILL);
    ::waitpid(reader_, nullptr, 0);
  }
  if (feeder_.joinable()) feeder_.join();
  if (feedSide_ >= 0) ::close(feedSide_);
  if (readSide_ >= 0) ::close(readSide_);
}

Usage BareReader::usage() const {
  if (reader_ <= 0) return {};
  return UsageOfProcess(reader_);
}

}  // namespace kx::bench
