// The simulated Ethernet instrument on a loopback port: a host connects, exchanges commands,
// receives scans, and meets the link faults (reset, refused connections, silence).
#include "sim/tcp_instrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/socket.h"

namespace kx::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Each test gets its own Winsock start and cleanup. The static helpers poll with deadlines, so a
// test waits only as long as the instrument needs and still ends when nothing comes.
class TcpInstrumentTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test opens a socket without a
  // started library.
  void SetUp() override { ASSERT_EQ(plat::WSAStartup(0x0202), 0); }
  void TearDown() override { plat::WSACleanup(); }

  // On failure the returned socket is closed and tests false. With `error` given, the caller gets
  // 0 for success or the code of the failed connect.
  static plat::Socket connectTo(const TcpInstrument& sim, plat::DWORD* error = nullptr) {
    plat::Socket s = plat::Socket::Tcp();
    bool ok = s.connect({plat::INADDR_LOOPBACK_HOST, sim.port()}, 5000);
    // Read before close(), which could replace the last error.
    if (error) *error = ok ? 0 : plat::WSAGetLastError();
    if (!ok) s.close();
    return s;
  }

  // Sends bytes and collects what comes back until `expect` bytes arrived (5 s at most).
  static std::string exchange(plat::Socket& s, const std::string& bytes, size_t expect) {
    // EXPECT, not ASSERT: a fatal gtest assertion can't be used in a function that returns a
    // value. After a failed send the collecting still runs.
    EXPECT_EQ(s.send(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    return collect(s, expect, std::chrono::seconds(5));
  }

  // Returns less than `expect` at the deadline, on close or on error, and may return more, because
  // one receive takes up to 512 bytes. Callers that need an exact reply compare the whole string.
  static std::string collect(plat::Socket& s, size_t expect, Clock::duration limit) {
    std::string got;
    const auto deadline = Clock::now() + limit;
    while (got.size() < expect && Clock::now() < deadline) {
      char buffer[512];
      // Short waits of 50 ms let the loop look at the deadline even when the link is silent.
      int n = s.recv(buffer, sizeof buffer, 50);
      if (n == 0) break;
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
      // A timeout only means that this slice brought nothing; other errors end the collecting.
      if (n < 0 && plat::WSAGetLastError() != plat::WSAETIMEDOUT) break;
    }
    return got;
  }

  // The predicate runs repeatedly, so one with side effects (a receive, a connect) must bear being
  // repeated.
  template <typename Pred>
  static bool eventually(Pred pred) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for a condition that came true during the final sleep.
    return pred();
  }
};

TEST_F(TcpInstrumentTest, AnswersCommandsAndStreamsForEachTcpFamily) {
  struct Case {
    uint8_t code;
    std::string boardId;
  };
  for (const Case& c : {Case{':', "0436"}, Case{'G', "0913"}, Case{'I', "0918"}}) {
    SCOPED_TRACE(c.code);
    TcpInstrument sim(*profileFor(c.code));
    ASSERT_TRUE(sim.ok());
    EXPECT_EQ(sim.address(), "127.0.0.1:" + std::to_string(sim.port()));
    plat::Socket host = connectTo(sim);
    ASSERT_TRUE(host);
    // The explicit length 3 keeps the leading NUL, at which a plain literal would end. The six
    // bytes expected are the echo "A1" and four digits.
    EXPECT_EQ(exchange(host, std::string("\0A1", 3), 6), "A1" + c.boardId);
    EXPECT_EQ(exchange(host, std::string("\0S1", 3), 2).substr(0, 2), "S1");  // scans may follow
    EXPECT_TRUE(eventually([&] { return sim.with([](Instrument& i) { return i.scanning(); }); }));
    EXPECT_GE(collect(host, 64, std::chrono::seconds(5)).size(), 64u);
    EXPECT_EQ(sim.connectionsAccepted(), 1);
  }
}

TEST_F(TcpInstrumentTest, ResetDropsTheLinkEndsTheScanAndAcceptsTheNextHost) {
  TcpInstrument sim(*profileFor(':'));
  ASSERT_TRUE(sim.ok());
  plat::Socket host = connectTo(sim);
  ASSERT_TRUE(host);
  exchange(host, std::string("\0S1", 3), 2);
  ASSERT_TRUE(eventually([&] { return sim.with([](Instrument& i) { return i.scanning(); }); }));
  sim.resetConnection();
  // The host sees the reset: a receive fails with 10054 once the stream bytes are read.
  plat::DWORD error = 0;
  // The predicate also drains scan bytes still queued ahead of the reset. An orderly close (0)
  // leaves `error` at 0, so it doesn't pass for a reset.
  ASSERT_TRUE(eventually([&] {
    char buffer[4096];
    int n = host.recv(buffer, sizeof buffer, 20);
    if (n < 0 && plat::WSAGetLastError() != plat::WSAETIMEDOUT) error = plat::WSAGetLastError();
    return error != 0;
  }));
  EXPECT_EQ(error, plat::WSAECONNRESET);
  // The host sent no stop command; the lost link alone has to end the scan.
  EXPECT_TRUE(eventually([&] { return !sim.with([](Instrument& i) { return i.scanning(); }); }));

  plat::Socket again = connectTo(sim);
  ASSERT_TRUE(again);
  EXPECT_EQ(exchange(again, std::string("\0A1", 3), 6), "A10436");
  EXPECT_EQ(sim.connectionsAccepted(), 2);
}

TEST_F(TcpInstrumentTest, RefusesConnectionsForAWhileThenListensAgainOnTheSamePort) {
  TcpInstrument sim(*profileFor('G'));
  ASSERT_TRUE(sim.ok());
  const uint16_t port = sim.port();
  // The refusal has to outlast the bind attempt below and still end within the five seconds of the
  // second wait.
  sim.refuseFor(1500);
  plat::DWORD error = 0;
  ASSERT_TRUE(eventually([&] {
    plat::Socket s = connectTo(sim, &error);
    return error == plat::WSAECONNREFUSED;
  }));
  // While refusing, the port stays the instrument's: a listener of another process cannot take
  // it (and with it the connects meant for the instrument).
  plat::Socket other = plat::Socket::Tcp();
  // Address reuse is set so that the bind is refused even to a socket that asks to share the port.
  other.setReuseAddress(true);
  EXPECT_FALSE(other.bind({plat::INADDR_LOOPBACK_HOST, port}));
  other.close();
  ASSERT_TRUE(eventually([&] {
    plat::Socket s = connectTo(sim, &error);
    return error == 0;
  }));
  EXPECT_EQ(sim.port(), port);
}

TEST_F(TcpInstrumentTest, SilenceSwallowsTheStreamUntilLifted) {
  TcpInstrument sim(*profileFor(':'));
  ASSERT_TRUE(sim.ok());
  plat::Socket host = connectTo(sim);
  ASSERT_TRUE(host);
  exchange(host, std::string("\0S1", 3), 2);
  ASSERT_GE(collect(host, 16, std::chrono::seconds(5)).size(), 16u);
  sim.silence(true);
  // The size is far beyond what is expected to arrive, so the time limit ends this drain and not
  // the byte count.
  collect(host, 1u << 20, std::chrono::milliseconds(200));  // what was already on its way
  EXPECT_TRUE(collect(host, 1, std::chrono::milliseconds(300)).empty());
  // An empty result above could also come from a closed link; this tells silence from a
  // disconnect.
  EXPECT_TRUE(sim.connected());
  sim.silence(false);
  // No second "S1" is sent: the scan went on during the silence.
  EXPECT_GE(collect(host, 16, std::chrono::seconds(5)).size(), 16u);
}

}  // namespace
}  // namespace kx::sim
