// The instrument TCP client over the platform's sockets.
#include "devicemanager/transport/tcp_client.h"

#include <chrono>
#include <utility>

#include "platform/error_text.h"

namespace kx::dm {
namespace {

using Clock = std::chrono::steady_clock;

// Holds a TCP connection and a buffer of bytes received but not yet asked for. The receive method
// appends what the socket brings, and the read methods take from the front of the buffer, so bytes
// past a line or count wait for the next read. Connect must succeed before Write or receive can
// work. Errors are kept in lastError_; fail also closes the socket but leaves the buffer, so
// ReadLn and ReadString can still use what came before.
int32_t msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int32_t>(left) : 0;
}

// a.b.c.d in host order; nothing for any other text.
std::optional<uint32_t> dottedAddress(const std::string& text) {
  uint32_t value = 0;
  int parts = 0;
  size_t at = 0;
  while (parts < 4) {
    size_t end = at;
    uint32_t part = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 3) part = part * 10 + (text[end++] - '0');
    // The digit loop stops after three, so part cannot overflow; a fourth digit then fails the
    // test for a dot or for the end of the text.
    if (end == at || part > 255) return std::nullopt;
    // Each part moves the earlier ones up one byte: parts 1, 2, 3 and 4 give 0x01020304.
    value = value << 8 | part;
    ++parts;
    if (parts < 4 && (end >= text.size() || text[end] != '.')) return std::nullopt;
    at = end + 1;
    if (parts == 4 && end != text.size()) return std::nullopt;
  }
  return value;
}

}  // namespace

TcpClient::TcpClient() { started_ = plat::WSAStartup(0x0202) == 0; }

TcpClient::~TcpClient() {
  // Sockets must be closed before WSACleanup ends the use of Winsock.
  Disconnect();
  if (started_) plat::WSACleanup();
}

std::string TcpClient::LastErrorText() const { return plat::SystemErrorText(lastError_); }

void TcpClient::fail(plat::DWORD error) {
  lastError_ = error;
  socket_.close();
}

bool TcpClient::Connect(int32_t timeoutMs) {
  Disconnect();
  auto to = plat::ResolveHost(Host, Port);
  if (!to) {
    lastError_ = plat::WSAGetLastError();
    return false;
  }
  // A local socket until the connection stands, so a failed attempt leaves the client
  // disconnected.
  plat::Socket socket = plat::Socket::Tcp();
  if (!socket) {
    lastError_ = plat::WSAGetLastError();
    return false;
  }
  if (!BoundIP.empty()) {
    const auto local = dottedAddress(BoundIP);
    // Port 0 lets the system choose the local port.
    if (!local || !socket.bind({*local, 0})) {
      lastError_ = local ? plat::WSAGetLastError() : plat::WSAEADDRNOTAVAIL;
      return false;
    }
  }
  // A time-out of zero or less waits without limit.
  if (!socket.connect(*to, timeoutMs > 0 ? static_cast<plat::DWORD>(timeoutMs) : plat::INFINITE)) {
    lastError_ = plat::WSAGetLastError();
    return false;
  }
  // Without this, small writes could be held back to be joined with later ones.
  socket.setNoDelay(true);
  socket_ = std::move(socket);
  lastError_ = 0;
  return true;
}

void TcpClient::Disconnect() {
  socket_.close();
  // Unread bytes go too, so a new connection does not start with an old reply.
  buffer_.clear();
}

bool TcpClient::Write(const std::string& bytes) {
  if (!socket_) {
    lastError_ = plat::WSAENOTCONN;
    return false;
  }
  if (bytes.empty()) return true;
  if (socket_.send(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
    fail(plat::WSAGetLastError());
    return false;
  }
  return true;
}

bool TcpClient::receive(int32_t timeoutMs) {
  if (!socket_) {
    lastError_ = plat::WSAENOTCONN;
    return false;
  }
  char chunk[4096];
  const int got = socket_.recv(chunk, sizeof chunk, static_cast<plat::DWORD>(timeoutMs));
  if (got > 0) {
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
  }
  if (got == 0) {
    fail(plat::WSAECONNRESET);  // the instrument closed the connection
    return false;
  }
  // A time-out counts as success with the buffer unchanged; ReadLn and ReadString then find their
  // deadline passed and stop.
  if (plat::WSAGetLastError() == plat::WSAETIMEDOUT) return true;
  fail(plat::WSAGetLastError());
  return false;
}

std::optional<std::string> TcpClient::ReadLn(char terminator, int32_t timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The buffer is searched before the clock is read, so a line already there is returned even
    // with a time-out of 0. When time runs out, the partial line stays buffered.
    const size_t end = buffer_.find(terminator);
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    // Only the time left is passed on, so bytes trickling in cannot stretch the total wait.
    const int32_t left = msUntil(deadline);
    if (left == 0 || !receive(left)) return std::nullopt;
  }
}

std::string TcpClient::ReadString(size_t count) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ReadTimeout);
  while (buffer_.size() < count) {
    const int32_t left = msUntil(deadline);
    if (left == 0 || !receive(left)) break;
  }
  std::string out = buffer_.substr(0, count);
  // Fewer than count bytes may have come; what lies beyond count stays for the next read.
  buffer_.erase(0, out.size());
  return out;
}

std::optional<std::string> TcpClient::ReadSome(int32_t timeoutMs) {
  // Nothing is returned only when the connection is absent or fails; a plain time-out gives an
  // empty string.
  if (buffer_.empty() && !receive(timeoutMs)) return std::nullopt;
  return std::exchange(buffer_, {});
}

bool TcpClient::WaitForData(int32_t timeoutMs) { return !buffer_.empty() || receive(timeoutMs); }

std::optional<std::string> TcpClient::CurrentReadBuffer() {
  if (!socket_) {
    lastError_ = plat::WSAENOTCONN;
    return std::nullopt;
  }
  // Whatever the system holds for us now, then the buffer in one piece.
  plat::DWORD queued = 0;
  // One receive takes at most 4096 bytes, so 10000 queued bytes need at least three rounds.
  while (socket_ && socket_.bytesQueued(&queued) && queued > 0)
    if (!receive(0)) break;
  if (!socket_) return std::nullopt;
  return std::exchange(buffer_, {});
}

}  // namespace kx::dm
