// SendCommand's common part, the raw writes and the debug-log lines.
#include "devicemanager/transport/command_transport.h"

#include "platform/ticks.h"
#include "ui/window/process_messages.h"

namespace kx::dm {

std::string TrimRight(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(0, end);
}

std::string CommandTransport::SendCommand(const std::string& command, int16_t mode, int16_t portType) {
  acknowledged_ = false;
  Exchange exchange(*this);
  if (!exchange.ok()) {
    log_.Debug("Busy: " + command);
    return "";
  }
  const std::string reply = portType == PORT_SERIAL ? sendSerial(command, mode) : sendTcp(command, mode);
  logExchange(command, mode, reply);
  return reply;
}

// One line per command: mode 3 the command and the reply; other modes the command and the reply
// between a letter and a number that both count the commands (A 10, B 11, ...), so that two
// runs of the same exchanges give the same log.
void CommandTransport::logExchange(const std::string& command, int16_t mode, const std::string& reply) {
  if (!log_.debugOn()) return;
  if (mode == 3) {
    log_.Debug(command + reply);
    return;
  }
  const uint32_t n = sequence_++;
  log_.Debug(std::string(1, static_cast<char>('A' + n % 26)) + command + std::to_string(10 + n % 89) + reply);
}

void CommandTransport::logWritten(const std::string& text) {
  if (text == std::string(1, NUL)) log_.Install("chr(0)");
  else if (text == std::string(1, CR)) log_.Install("chr(13)");
  else log_.Install(text);
}

void CommandTransport::WriteTcpText(const std::string& text) {
  xport_.Write(text);
  logWritten(text);
}

void CommandTransport::WriteSerialText(const std::string& text) {
  if (comm_.PortOpen()) comm_.Output(text);
  logWritten(text);
}

bool CommandTransport::OpenSerialIfClosed(int32_t comPort) {
  if (comm_.PortOpenOn(static_cast<int16_t>(comPort))) return false;
  comm_.Settings = "38400,n,8,1";
  comm_.Baud = 38400;
  comm_.RThreshold = 1;
  comm_.SetCommPort(static_cast<int16_t>(comPort));
  comm_.Open();
  comm_.SetDTR(1);
  comm_.SetRTS(1);
  return true;
}

void CommandTransport::WaitStep(plat::DWORD ms) {
  plat::Sleep(ms);
  CommandGate::Wait wait(gate_);
  ui::ProcessMessages();
}

}  // namespace kx::dm
