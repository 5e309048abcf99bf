// Sockets: Winsock error numbers for refused, reset, timed-out and uninitialised calls, no
// SIGPIPE, loopback TCP exchange with FIONREAD, UDP datagrams and name resolution.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "platform/socket.h"

namespace plat {
namespace {

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(0x0202), 0); }
  void TearDown() override { WSACleanup(); }

  // A listening socket on a free loopback port.
  Socket listener(SocketAddress* at) {
    Socket s = Socket::Tcp();
    EXPECT_TRUE(s.bind({INADDR_LOOPBACK_HOST, 0}));
    EXPECT_TRUE(s.listen());
    *at = s.localAddress().value_or(SocketAddress{});
    return s;
  }
};

TEST_F(SocketTest, LoopbackConnectToAClosedPortIsRefused) {
  SocketAddress at;
  { Socket gone = listener(&at); }  // the port is free again and nobody listens
  Socket s = Socket::Tcp();
  ASSERT_TRUE(s);
  EXPECT_FALSE(s.connect(at, 10000));
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(SocketTest, ExchangeOverLoopbackWithQueuedCountAndOptions) {
  SocketAddress at;
  Socket server = listener(&at);
  Socket client = Socket::Tcp();
  ASSERT_TRUE(client.setNoDelay(true));
  ASSERT_TRUE(client.setReceiveBuffer(0x8000));
  int size = 0;
  ASSERT_TRUE(client.getReceiveBuffer(&size));
  EXPECT_EQ(size, 0x8000);
  ASSERT_TRUE(client.connect(at, 10000)) << WSAGetLastError();
  Socket peer = server.accept(10000);
  ASSERT_TRUE(peer);

  ASSERT_EQ(peer.send("T0", 2), 2);
  DWORD queued = 0;
  for (int i = 0; i < 1000 && queued < 2; ++i) {
    ASSERT_TRUE(client.bytesQueued(&queued));
    if (queued < 2) client.waitReadable(10);
  }
  EXPECT_EQ(queued, 2u);
  char buf[8];
  EXPECT_EQ(client.recv(buf, sizeof buf, 10000), 2);
  EXPECT_EQ(std::string(buf, 2), "T0");

  // Nothing there: at once WOULDBLOCK, with a wait TIMEDOUT.
  EXPECT_EQ(client.recv(buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(client.recv(buf, sizeof buf, 20), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);

  // The peer's orderly close reads as 0.
  peer.close();
  EXPECT_EQ(client.recv(buf, sizeof buf, 10000), 0);
}

// A read on a descriptor another part of the process owns (a loaded library's socket) takes what
// is queued as the owner's own read would, and leaves the descriptor open and working for it.
TEST_F(SocketTest, AReadOnADescriptorItDoesNotOwnLeavesItToItsOwner) {
  SocketAddress at;
  Socket server = listener(&at);
  Socket owner = Socket::Tcp();
  ASSERT_TRUE(owner.connect(at, 10000)) << WSAGetLastError();
  Socket peer = server.accept(10000);
  ASSERT_TRUE(peer);
  char buf[8];
  EXPECT_EQ(ReceiveOn(owner.fd(), buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  ASSERT_EQ(peer.send("S3", 2), 2);
  ASSERT_EQ(ReceiveOn(owner.fd(), buf, sizeof buf, 10000), 2);
  EXPECT_EQ(std::string(buf, 2), "S3");
  // Still the owner's, open both ways.
  ASSERT_EQ(peer.send("T0", 2), 2);
  EXPECT_EQ(owner.recv(buf, sizeof buf, 10000), 2);
  EXPECT_EQ(std::string(buf, 2), "T0");
  EXPECT_EQ(owner.send("A1", 2), 2);
  EXPECT_EQ(peer.recv(buf, sizeof buf, 10000), 2);

  EXPECT_EQ(ReceiveOn(-1, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  peer.close();
  EXPECT_EQ(ReceiveOn(owner.fd(), buf, sizeof buf, 10000), 0) << "the peer's close";
}

TEST_F(SocketTest, SendingToAResetConnectionFailsWithoutSigpipe) {
  std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end this test process
  SocketAddress at;
  Socket server = listener(&at);
  Socket client = Socket::Tcp();
  ASSERT_TRUE(client.connect(at, 10000));
  Socket peer = server.accept(10000);
  ASSERT_TRUE(peer);
  peer.close();
  const std::string block(65536, 'x');
  int result = 0;
  for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i) {
    result = client.send(block.data(), static_cast<int>(block.size()));
    if (result != SOCKET_ERROR) client.waitReadable(10);
  }
  ASSERT_EQ(result, SOCKET_ERROR);
  const DWORD error = WSAGetLastError();
  EXPECT_TRUE(error == WSAECONNRESET || error == WSAECONNABORTED) << error;
}

TEST_F(SocketTest, CallsWithoutStartupReportNotInitialised) {
  Socket made = Socket::Udp();
  ASSERT_TRUE(made);
  WSACleanup();  // the fixture's startup
  EXPECT_FALSE(Socket::Tcp());
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  char c = 0;
  EXPECT_EQ(made.sendTo(&c, 1, {INADDR_LOOPBACK_HOST, 9}), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  WSAStartup(0x0202);  // for the fixture's cleanup
}

TEST_F(SocketTest, UdpDatagramsAndBroadcastOption) {
  Socket receiver = Socket::Udp();
  ASSERT_TRUE(receiver.bind({INADDR_LOOPBACK_HOST, 0}));
  const SocketAddress at = receiver.localAddress().value();
  Socket sender = Socket::Udp();
  ASSERT_TRUE(sender.setBroadcast(true));
  ASSERT_EQ(sender.sendTo("IP-SETUP", 8, at), 8);
  char buf[32];
  SocketAddress from;
  ASSERT_EQ(receiver.recvFrom(buf, sizeof buf, &from, 10000), 8);
  EXPECT_EQ(std::string(buf, 8), "IP-SETUP");
  EXPECT_EQ(from.ip, INADDR_LOOPBACK_HOST);
  EXPECT_EQ(receiver.recvFrom(buf, sizeof buf, &from, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(SocketTest, NameResolution) {
  const auto local = ResolveHost("127.0.0.1", 10001);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->ip, INADDR_LOOPBACK_HOST);
  EXPECT_EQ(local->toString(), "127.0.0.1:10001");
  EXPECT_FALSE(ResolveHost("no-such-host.invalid", 1));
  const DWORD error = WSAGetLastError();  // a machine without a resolver answers "try again"
  EXPECT_TRUE(error == WSAHOST_NOT_FOUND || error == WSATRY_AGAIN) << error;
}

}  // namespace
}  // namespace plat
