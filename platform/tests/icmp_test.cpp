// Echo requests: the loopback address answers with the data it was sent; a request nobody
// answers ends at its time-out; a request too large is refused.
#include "platform/icmp.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/last_error.h"
#include "platform/socket.h"

namespace plat {
namespace {

TEST(IcmpTest, LoopbackAnswersWithTheDataItWasSent) {
  const std::string data(32, 'a');
  ICMP_ECHO_REPLY reply;
  const DWORD replies = IcmpSendEcho(INADDR_LOOPBACK_HOST, data.data(), 32, &reply, 2000);
  if (replies == 0 && GetLastError() == ERROR_ACCESS_DENIED) GTEST_SKIP() << "no echo socket may be opened here";
  ASSERT_EQ(replies, 1u);
  EXPECT_EQ(reply.Status, IP_SUCCESS);
  EXPECT_EQ(reply.Address, INADDR_LOOPBACK_HOST);
  EXPECT_EQ(reply.DataSize, 32u);
  EXPECT_EQ(IcmpSendEcho(INADDR_LOOPBACK_HOST, nullptr, 0, &reply, 2000), 1u);
  EXPECT_EQ(reply.DataSize, 0u);
}

TEST(IcmpTest, NoAnswerEndsAtTheTimeOutOrAsUnreachable) {
  ICMP_ECHO_REPLY reply;
  // 240.0.0.1 is reserved and never routed: nothing answers it.
  const DWORD replies = IcmpSendEcho(0xF0000001u, "x", 1, &reply, 300);
  if (replies == 0 && GetLastError() == ERROR_ACCESS_DENIED) GTEST_SKIP() << "no echo socket may be opened here";
  EXPECT_EQ(replies, 0u);
  const DWORD error = GetLastError();
  EXPECT_EQ(reply.Status, error);
  EXPECT_TRUE(error == IP_REQ_TIMED_OUT || error == IP_DEST_NET_UNREACHABLE || error == IP_DEST_HOST_UNREACHABLE)
      << error;
  std::string big(65501, 'x');
  EXPECT_EQ(IcmpSendEcho(INADDR_LOOPBACK_HOST, big.data(), 65501 & 0xFFFF, &reply, 100), 0u);
}

}  // namespace
}  // namespace plat
