// Echo requests through an ICMP datagram socket, or a raw one where those are not allowed.
#include "platform/icmp.h"
#include "platform/interrupted.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

// Sends one echo request and reads packets until its answer arrives or the deadline passes. The
// request is built by hand, checksum included, and goes out through whichever kind of socket could
// be opened. That kind also decides how incoming packets are read: on a raw socket they start with
// an IP header, the identifier must match as well as the sequence number, and unreachable messages
// are examined. Packets that belong to other requests are dropped and the wait goes on.
constexpr uint8_t kEchoReply = 0, kUnreachable = 3, kEchoRequest = 8;
constexpr size_t kIcmpHeader = 8;

// Adds the bytes as big-endian 16-bit words, an odd last byte counting as a high half, folds the
// carries back in and inverts. For 08 00 00 00 00 01 00 01 the sum is 0x0802 and the result
// 0xF7FD.
uint16_t checksum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  if (size % 2) sum += static_cast<uint32_t>(bytes[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// An ICMP socket and whether it hands over the IP header too (raw sockets do).
int openSocket(bool* raw) {
  int fd = sys().socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  *raw = false;
  if (fd >= 0) return fd;
  fd = sys().socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  *raw = true;
  return fd;
}

DWORD fail(DWORD status) {
  SetLastError(status);
  return 0;
}

}  // namespace

DWORD IcmpSendEcho(uint32_t destination, const void* data, uint16_t size, ICMP_ECHO_REPLY* reply, DWORD timeoutMs) {
  if (size > 65500 || reply == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *reply = ICMP_ECHO_REPLY{};
  bool raw = false;
  const int fd = openSocket(&raw);
  if (fd < 0) return fail(ERROR_ACCESS_DENIED);
  // Shared by all calls in the process, so that overlapping calls carry different sequence numbers
  // and do not take each other's replies.
  static std::atomic<uint16_t> sequence{1};
  const uint16_t id = static_cast<uint16_t>(::getpid());
  const uint16_t seq = sequence++;
  std::vector<uint8_t> packet(kIcmpHeader + size, 0);
  packet[0] = kEchoRequest;
  packet[4] = static_cast<uint8_t>(id >> 8);
  packet[5] = static_cast<uint8_t>(id);
  packet[6] = static_cast<uint8_t>(seq >> 8);
  packet[7] = static_cast<uint8_t>(seq);
  if (size) std::memcpy(packet.data() + kIcmpHeader, data, size);
  // The checksum field must still be zero here, since it is part of the summed bytes.
  const uint16_t sum = checksum(packet.data(), packet.size());
  packet[2] = static_cast<uint8_t>(sum >> 8);
  packet[3] = static_cast<uint8_t>(sum);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(destination);
  const auto start = std::chrono::steady_clock::now();
  if (sys().sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    sys().close(fd);
    return fail(error == ENETUNREACH ? IP_DEST_NET_UNREACHABLE
                : error == EHOSTUNREACH ? IP_DEST_HOST_UNREACHABLE
                : error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED
                : IP_GENERAL_FAILURE);
  }
  // The deadline is fixed once and the time left is worked out again on each pass, so unrelated
  // packets cannot lengthen the wait.
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  std::vector<uint8_t> in(65536);
  DWORD status = IP_REQ_TIMED_OUT;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = RetryOnInterrupt([&] { return sys().poll(&p, 1, static_cast<int>(left)); });
    if (ready <= 0) break;
    sockaddr_in from{};
    unsigned fromLength = sizeof from;
    const long got = sys().recvfrom(fd, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) continue;
    size_t at = 0;
    // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes.
    if (raw) at = static_cast<size_t>(in[0] & 0x0F) * 4;  // past the IP header
    if (static_cast<size_t>(got) < at + kIcmpHeader) continue;
    const uint8_t* icmp = in.data() + at;
    const uint16_t replySeq = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
    const uint16_t replyId = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
    if (icmp[0] == kUnreachable && raw) {
      // It quotes the request it answers: the request's IP header and the first bytes of ours.
      const size_t inner = at + kIcmpHeader;
      if (static_cast<size_t>(got) < inner + 1) continue;
      // With 20-byte IP headers, at is 20, inner 28 and quoted 48, so the packet needs 56 bytes
      // before the quoted sequence number may be read.
      const size_t quoted = inner + static_cast<size_t>(in[inner] & 0x0F) * 4;
      if (static_cast<size_t>(got) < quoted + kIcmpHeader || in[quoted] != kEchoRequest ||
          (in[quoted + 6] << 8 | in[quoted + 7]) != seq)
        continue;
      // Code 0 means the network; every other code is reported as the host.
      status = icmp[1] == 0 ? IP_DEST_NET_UNREACHABLE : IP_DEST_HOST_UNREACHABLE;
      break;
    }
    // The datagram socket gives the kernel's own id; the sequence alone tells our reply.
    if (icmp[0] != kEchoReply || replySeq != seq || (raw && replyId != id)) continue;
    reply->Address = ntohl(from.sin_addr.s_addr);
    reply->Status = IP_SUCCESS;
    reply->RoundTripTime = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // A raw packet of 60 bytes with a 20-byte IP header leaves 60 - 20 - 8 = 32 bytes of data.
    reply->DataSize = static_cast<uint16_t>(static_cast<size_t>(got) - at - kIcmpHeader);
    sys().close(fd);
    return 1;
  }
  sys().close(fd);
  reply->Status = status;
  return fail(status);
}

}  // namespace plat
