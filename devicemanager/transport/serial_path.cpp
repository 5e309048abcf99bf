// SendCommand over a serial port: the port component collects what arrives (in line mode) and
// every poll appends it to the reply buffer.
#include <algorithm>

#include "devicemanager/transport/command_transport.h"
#include "platform/ticks.h"

namespace kx::dm {
namespace {

// Runs one command over the serial port: opens it if needed, sends the command, polls until the
// mode's end condition or kPolls rounds, then cuts the echo off by its length. WaitStep processes
// messages between polls, and that is what lets the port component receive anything for Input to
// return.
constexpr int kPolls = 500;

}  // namespace

std::string CommandTransport::sendSerial(const std::string& command, int16_t mode) {
  replyBuffer_.clear();
  const int32_t comPort = state_.CurrentComPort;
  if (comPort < 1 || comPort > 99) return "";
  if (mode != 0 && mode != 3 && mode > -1 && mode < 20) return "";
  // In this mode arriving bytes go to the text that Input returns; in raw mode they would go to
  // the InputBytes buffer.
  comm_.ReceiveMode = rmTERM;
  const bool opened = OpenSerialIfClosed(comPort);
  if (mode != 3) {
    comm_.Output(std::string(1, NUL));
    plat::Sleep(1);
  }
  comm_.Output(command);
  if (mode == 0) {
    comm_.Output(std::string(1, CR));
    for (int i = 0; i < kPolls && replyBuffer_.find(CR) == std::string::npos; ++i) {
      replyBuffer_ += comm_.Input();
      WaitStep(10);
    }
    replyBuffer_ = TrimRight(replyBuffer_);
  } else if (mode == 3) {
    const uint64_t start = plat::GetTickCount64();
    comm_.Input();  // what arrived so far is not part of the reply
    comm_.Output(std::string(1, CR));
    for (int i = 0; i < kPolls && replyBuffer_.find(DC1) == std::string::npos; ++i) {
      replyBuffer_ += comm_.Input();
      WaitStep(1);
    }
    // Tested before trimming, because DC1 (0x11) is below the blank and TrimRight would remove it
    // from the end.
    acknowledged_ = replyBuffer_.find(DC1) != std::string::npos;
    replyBuffer_ = TrimRight(replyBuffer_);
    log_.Debug("Delay " + std::to_string((plat::GetTickCount64() - start) / 1000.0));
  } else if (mode < 0) {
    // A four-character command with mode -2 waits for 6 characters: 4 of echo and 2 of reply.
    const size_t target = command.size() + static_cast<size_t>(-mode);
    for (int i = 0; i < kPolls && replyBuffer_.size() < target; ++i) {
      WaitStep(0);
      replyBuffer_ += comm_.Input();
      plat::Sleep(10);
    }
  } else {
    WaitStep(static_cast<plat::DWORD>(mode));
    replyBuffer_ = comm_.Input();
  }
  WaitStep(0);
  // The min keeps substr in range when less than the echo arrived; the reply is then empty.
  const std::string reply = replyBuffer_.substr(std::min(command.size(), replyBuffer_.size()));
  if (opened && comm_.PortOpen()) comm_.Close();
  return reply;
}

}  // namespace kx::dm
