// SendCommand over TCP: the connected client carries the command; the reply is read by the
// mode's rule.
#include <chrono>

#include "devicemanager/transport/command_transport.h"
#include "platform/ticks.h"
#include "ui/window/message_box.h"

namespace kx::dm {
namespace {

constexpr int32_t kLineTimeoutMs = 1000;

}  // namespace

std::string CommandTransport::sendTcp(const std::string& command, int16_t mode) {
  // Modes 1, 2 and 4 to 19 send nothing. A negative mode is a reply length, and from 20 up the
  // mode is a pause in milliseconds.
  if (mode != 0 && mode != 3 && mode > -1 && mode < 20) return "";
  log_.Debug("Length: " + std::to_string(mode));
  WriteTcpText(mode == 3 ? command : std::string(1, NUL) + command);
  log_.Debug("WriteXport ");
  if (mode == 0) {
    WriteTcpText(std::string(1, CR));
    // ReadLn drops the CR. The echo is cut by length without being compared, so "V00913 0207"
    // after "V0" gives "0913 0207", and a bare echo or a time-out gives "".
    const std::string line = xport_.ReadLn(CR, kLineTimeoutMs).value_or("");
    return line.size() > command.size() ? line.substr(command.size()) : "";
  }
  if (mode == 3) return tcpDc1Reply(command);
  if (mode < 0) return tcpCountedReply(command, -mode);
  plat::Sleep(static_cast<plat::DWORD>(mode));
  log_.Debug("Pause: " + std::to_string(mode));
  std::string text;
  if (auto arrived = xport_.CurrentReadBuffer())
    text = *arrived;
  else
    log_.Debug("xport1.CurrentReadBuffer failed. ");
  log_.Debug("xport buffer: " + text);
  return text.size() > command.size() ? text.substr(command.size()) : "";
}

// Reads until DC1 arrives, the link fails, or the client's read time-out has passed in all.
std::string CommandTransport::tcpDc1Reply(const std::string& command) {
  const uint64_t start = plat::GetTickCount64();
  WriteTcpText(std::string(1, CR));
  std::string received;
  // The clock starts before the CR is written, so that write uses up part of the wait. A
  // ReadTimeout of zero or less ends the loop before any read.
  const uint64_t deadline = start + static_cast<uint64_t>(xport_.ReadTimeout > 0 ? xport_.ReadTimeout : 0);
  while (received.find(DC1) == std::string::npos) {
    const uint64_t now = plat::GetTickCount64();
    if (now >= deadline) break;
    // Passing only the time left keeps bytes that trickle in from extending the wait.
    const auto chunk = xport_.ReadSome(static_cast<int32_t>(deadline - now));
    // No value means the link failed, while an empty chunk only means nothing came yet.
    if (!chunk) {
      log_.Debug("Error: " + std::to_string(xport_.LastError()) + "  " + xport_.LastErrorText());
      break;
    }
    received += *chunk;
  }
  log_.Debug("Delay " + std::to_string((plat::GetTickCount64() - start) / 1000.0));
  acknowledged_ = received.find(DC1) != std::string::npos;
  const std::string afterEcho = received.size() > command.size() ? received.substr(command.size()) : "";
  // Without a DC1, find gives npos and everything after the echo is returned.
  return afterEcho.substr(0, afterEcho.find(DC1));
}

// Reads the echo and n characters, finding the echo after stray bytes.
std::string CommandTransport::tcpCountedReply(const std::string& command, int n) {
  if (command == "FX") plat::Sleep(1000);
  const size_t length = command.size();
  std::string got = xport_.ReadString(length + static_cast<size_t>(n));
  const size_t at = got.find(command);
  if (at == std::string::npos) return "";
  if (at == 0) {
    if (got.size() < static_cast<size_t>(n))
      ui::MessageBox(state_.mainWindow, "Data Lost " + std::to_string(got.size()) + " " + std::to_string(n), "",
                     ui::MB_OK);
    return got.substr(length, static_cast<size_t>(n));
  }
  // Stray bytes took up part of the first read, so as many again are still due: with 2 before "m0"
  // and n = 513, the 515 bytes read hold 511 of the reply.
  got += xport_.ReadString(at);
  return got.substr(std::min(got.size(), at + length), static_cast<size_t>(n));
}

}  // namespace kx::dm
