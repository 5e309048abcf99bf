// SendCommand: the device manager's one road to an instrument. It sends a short ASCII command to
// the instrument of the current port type (serial: the COM port CurrentComPort; TCP: the
// connected TCP client) and returns the reply without the instrument's echo, in one of four
// reply modes:
//   0     NUL, command, CR; waits for the line (serial: a CR in what arrived, at most 500 polls
//         of 10 ms; TCP: one line within 1000 ms); trailing blanks and controls removed (serial)
//   3     command, CR; waits for DC1 (serial: 500 polls of 1 ms; TCP: reads until DC1, the
//         connection fails or the client's read time-out has passed in all); the text before
//         DC1
//   -N    NUL, command; waits for the echo and N more characters (serial: 500 polls of 10 ms,
//         everything after the echo is returned; TCP: reads L + N within the read time-out,
//         finding the echo after stray bytes; "FX" first pauses one second)
//   >=20  NUL, command; a fixed pause of that many milliseconds, then what has arrived
// Other modes send nothing and return an empty reply. A missing reply is never an error: the
// reply is empty or short. While it waits, the user-interface thread processes its messages;
// the gate (command_gate.h) keeps another handler's exchange from starting in that time, and a
// command issued past the gate while an exchange waits gets an empty reply without being sent.
//
// The serial path opens the port itself when the caller left it closed (and closes it again);
// opening a port that cannot be opened raises EComError to the caller. The TCP path never
// connects or disconnects.
#pragma once

#include <cstdint>
#include <string>

#include "devicemanager/globals/desk_state.h"
#include "devicemanager/transport/com_port.h"
#include "devicemanager/transport/command_gate.h"
#include "devicemanager/transport/debug_log.h"
#include "devicemanager/transport/tcp_client.h"
#include "platform/win_types.h"

namespace kx::dm {

inline constexpr char NUL = '\x00';
inline constexpr char CR = '\x0D';
inline constexpr char DC1 = '\x11';

class CommandTransport {
 public:
  CommandTransport(DeskState& state, MSComm& comm, TcpClient& xport, DebugLog& log)
      : state_(state), comm_(comm), xport_(xport), log_(log) {}

  std::string SendCommand(const std::string& command, int16_t mode, int16_t portType);
  // Raw writes without a reply; failures are ignored. In install-log mode the text is logged
  // (a lone NUL as "chr(0)", a lone CR as "chr(13)"). The serial one writes only to an open port.
  void WriteTcpText(const std::string& text);
  void WriteSerialText(const std::string& text);

  // Opens the serial port for comPort with the command settings ("38400,n,8,1", DTR and RTS
  // raised) unless it is open on that port; true when this call opened it. A port left open on
  // another instrument is closed first: the command must reach the instrument of comPort.
  bool OpenSerialIfClosed(int32_t comPort);
  // One poll of a wait: pause ms milliseconds, then let the user interface process its messages
  // (with the gate told that an exchange is waiting).
  void WaitStep(plat::DWORD ms);
  // Whether the last command's reply in mode 3 ended with DC1 (the instrument acknowledged the
  // line); false after any other mode and after a reply that stopped at its wait limit.
  bool LastReplyAcknowledged() const { return acknowledged_; }
  // Whether an exchange is in progress (a nested command would interleave with it).
  bool exchanging() const { return exchanging_; }

  // Marks an exchange for its whole length; false when one is already in progress.
  class Exchange {
   public:
    explicit Exchange(CommandTransport& t) : t_(t), owner_(!t.exchanging_) { t.exchanging_ = true; }
    ~Exchange() {
      if (owner_) t_.exchanging_ = false;
    }
    bool ok() const { return owner_; }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

   private:
    CommandTransport& t_;
    bool owner_;
  };

  DeskState& state() { return state_; }
  MSComm& comm() { return comm_; }
  TcpClient& xport() { return xport_; }
  DebugLog& log() { return log_; }
  CommandGate& gate() { return gate_; }

 private:
  std::string sendSerial(const std::string& command, int16_t mode);
  std::string sendTcp(const std::string& command, int16_t mode);
  std::string tcpDc1Reply(const std::string& command);
  std::string tcpCountedReply(const std::string& command, int n);
  void logExchange(const std::string& command, int16_t mode, const std::string& reply);
  void logWritten(const std::string& text);

  DeskState& state_;
  MSComm& comm_;
  TcpClient& xport_;
  DebugLog& log_;
  CommandGate gate_;
  std::string replyBuffer_;  // what the serial path collected for the current command
  bool exchanging_ = false;
  bool acknowledged_ = false;  // DC1 ended the last mode-3 reply
  uint32_t sequence_ = 0;    // commands logged so far: the mark around each debug-log line
};

// The text without trailing blanks and control characters.
std::string TrimRight(const std::string& text);

}  // namespace kx::dm
