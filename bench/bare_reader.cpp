// A bare reader of a fed pseudo-terminal (see bare_reader.h).
#include "bench/bare_reader.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace kx::bench {
namespace {

constexpr auto kTurn = std::chrono::milliseconds(10);

}  // namespace

BareReader::BareReader(double bytesPerSecond) {
  if (::openpty(&feedSide_, &readSide_, nullptr, nullptr, nullptr) != 0) return;
  termios raw{};
  ::tcgetattr(readSide_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(readSide_, TCSANOW, &raw);
  ::fcntl(readSide_, F_SETFL, ::fcntl(readSide_, F_GETFL) | O_NONBLOCK);
  const auto pieceBytes = static_cast<std::size_t>(bytesPerSecond / 100) + 1;
  feeder_ = std::thread([this, pieceBytes] {
    std::vector<char> piece(pieceBytes, 0x55);
    while (!done_) {
      (void)!::write(feedSide_, piece.data(), piece.size());
      std::this_thread::sleep_for(kTurn);
    }
  });
  reader_ = std::thread([this] {
    readerThread_ = CurrentThreadId();
    std::vector<char> buffer(6144);
    while (!done_) {
      (void)!::read(readSide_, buffer.data(), buffer.size());
      std::this_thread::sleep_for(kTurn);
    }
  });
  while (readerThread_ == 0) std::this_thread::yield();
}

BareReader::~BareReader() {
  done_ = true;
  if (reader_.joinable()) reader_.join();
  if (feeder_.joinable()) feeder_.join();
  if (feedSide_ >= 0) ::close(feedSide_);
  if (readSide_ >= 0) ::close(readSide_);
}

Usage BareReader::usage() const {
  if (readerThread_ == 0) return {};
  return UsageOfThread(static_cast<int>(::getpid()), readerThread_);
}

}  // namespace kx::bench
