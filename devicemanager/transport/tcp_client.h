// The TCP client through which the device manager talks to an Ethernet instrument: host, port
// and local address to bind are set by the caller, who connects and disconnects; the command
// transport writes and reads. Bytes that arrive before they are asked for stay in the client's
// buffer and come first in the next read. Failures are results with the socket error number
// (LastError) and its text, never exceptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/socket.h"

namespace kx::dm {

class TcpClient {
 public:
  TcpClient();
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  std::string Host;
  uint16_t Port = 10001;
  std::string BoundIP;          // local address to bind to; empty: any
  int32_t ReadTimeout = 1000;   // ms, for ReadString and each ReadSome of the transport

  // Connects from BoundIP to Host:Port within timeoutMs (a connection already open is closed
  // first); false with LastError() 10061, 10060, 11001 ...
  bool Connect(int32_t timeoutMs);
  void Disconnect();
  bool Connected() const { return socket_.valid(); }

  // Sends every byte; false when not connected or the link failed (the connection is dropped).
  bool Write(const std::string& bytes);
  // One line ended by `terminator` (left out), waiting up to timeoutMs; nothing on time-out or
  // failure (what arrived stays buffered).
  std::optional<std::string> ReadLn(char terminator, int32_t timeoutMs);
  // count bytes, waiting up to ReadTimeout for them; fewer when the time ran out or the link
  // failed.
  std::string ReadString(size_t count);
  // The bytes that arrive within timeoutMs (the buffered ones at once); nothing on failure, an
  // empty text when nothing came.
  std::optional<std::string> ReadSome(int32_t timeoutMs);
  // Waits up to timeoutMs for data (none when some is buffered); what arrives stays buffered for
  // the next read. False when the link failed.
  bool WaitForData(int32_t timeoutMs);
  // What has arrived so far, without waiting; nothing on failure.
  std::optional<std::string> CurrentReadBuffer();

  plat::DWORD LastError() const { return lastError_; }
  std::string LastErrorText() const;

 private:
  // Receives what arrives within timeoutMs into the buffer; false when the link failed or the
  // peer closed it (the connection is then dropped).
  bool receive(int32_t timeoutMs);
  void fail(plat::DWORD error);

  plat::Socket socket_;
  std::string buffer_;
  plat::DWORD lastError_ = 0;
  bool started_ = false;
};

}  // namespace kx::dm
