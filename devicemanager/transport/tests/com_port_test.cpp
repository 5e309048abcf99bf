// The serial port component over a pty: port names, terminators, the missing port's error,
// modem lines, received data delivered on the owning thread (only bytes that arrived, counts past
// 16 bits, one line per receive event in terminal mode), and Close while data is in flight.
#include "devicemanager/transport/com_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/sim_port.h"
#include "platform/syscalls.h"
#include "sim/testing/port_folder.h"
#include "ui/host/scripted_host.h"
#include "ui/window/message_queue.h"
#include "ui/window/process_messages.h"

namespace kx::dm {
namespace {

using Clock = std::chrono::steady_clock;

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pty_ = std::make_unique<plat::SimulatedPort>(plat::CreateSimulatedPort(5));
    ASSERT_TRUE(pty_->valid());
    comm_.SetCommPort(5);
  }
  void TearDown() override { comm_.Close(); }

  // Lets the owning thread take deliveries until pred holds (10 s at most).
  template <typename Pred>
  bool pumpUntil(Pred pred) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!pred() && Clock::now() < deadline) {
      ui::ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  void send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const long n = pty_->write(bytes.data() + done, bytes.size() - done);
      ASSERT_GE(n, 0);
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      done += static_cast<size_t>(n);
    }
  }

  ui::ScriptedHost host_;
  sim::PortFolder ports_;
  std::unique_ptr<plat::SimulatedPort> pty_;
  MSComm comm_;
};

TEST(ComPortNamesTest, PortNumbersAndNames) {
  ui::ScriptedHost host;
  MSComm comm;
  struct Case {
    int16_t number;
    const char* port;
  };
  for (const Case& c : {Case{1, "COM1"}, Case{9, "COM9"}, Case{10, "\\\\.\\COM10"}, Case{255, "\\\\.\\COM255"},
                        Case{0, ""}, Case{256, ""}, Case{-3, ""}}) {
    SCOPED_TRACE(c.number);
    comm.SetCommPort(c.number);
    EXPECT_EQ(comm.Port, c.port);
  }
  comm.Port = "\\\\.\\COM12";
  EXPECT_EQ(comm.CommPort(), 12);
  comm.Port = "";
  EXPECT_EQ(comm.CommPort(), 12);  // nothing to read: the last number stays
  comm.Port = "COM7";
  EXPECT_EQ(comm.CommPort(), 7);
}

TEST(ComPortNamesTest, Terminators) {
  ui::ScriptedHost host;
  MSComm comm;
  EXPECT_EQ(comm.Terminator(), "#13");
  struct Case {
    const char* text;
    const char* stored;  // read back after the write
    const char* error;   // nullptr: accepted
  };
  const Case cases[] = {
      {"#13#10", "#13#10", nullptr},
      {"#10#", "#10", nullptr},
      {"#3", "#3", nullptr},
      {"#", "#3", "Terminator string cannot be empty!"},  // the terminator is left as it was
      {"", "#3", "Terminator string cannot be empty!"},
      {"#1A", "#13", "Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10"},
      {"#13#x", "#13", "Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.error) {
      try {
        comm.SetTerminator(c.text);
        ADD_FAILURE() << "accepted";
      } catch (const EComError& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    } else {
      comm.SetTerminator(c.text);
    }
    EXPECT_EQ(comm.Terminator(), c.stored);
  }
}

TEST_F(ComPortTest, AMissingPortRaisesTheComponentsError) {
  struct Case {
    int16_t number;
    const char* message;
  };
  for (const Case& c : {Case{7, "MSComm : cannot open COM7\rThe system cannot find the file specified."},
                        Case{0, "MSComm : cannot open \rThe system cannot find the file specified."}}) {
    comm_.SetCommPort(c.number);
    try {
      comm_.Open();
      ADD_FAILURE() << "opened";
    } catch (const EComError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(comm_.PortOpen());
  }
}

TEST_F(ComPortTest, OpenAndCloseFireTheirEventsAndTheLinesFollowSetDtrAndSetRts) {
  int opened = 0, closed = 0;
  comm_.OnPortOpen = [&] { ++opened; };
  comm_.OnPortClose = [&] { ++closed; };
  comm_.Open();
  comm_.Open();  // already open: nothing happens
  EXPECT_TRUE(comm_.PortOpen());
  EXPECT_EQ(opened, 1);
  comm_.SetDTR(0);
  comm_.SetRTS(0);
  EXPECT_FALSE(pty_->dtr());
  EXPECT_FALSE(pty_->rts());
  comm_.SetDTR(1);
  comm_.SetRTS(1);
  EXPECT_TRUE(pty_->dtr());
  EXPECT_TRUE(pty_->rts());
  comm_.SetDTR(2);  // neither 0 nor 1: nothing
  EXPECT_TRUE(pty_->dtr());
  comm_.SetDTR(0);
  EXPECT_FALSE(pty_->dtr());
  comm_.Close();
  comm_.Close();
  EXPECT_EQ(closed, 1);
  comm_.SetRTS(0);  // closed: nothing
  comm_.Output("ignored");
}

// Open after CommPort was changed on an open port writes to the port now named, not to the one
// left open.
TEST_F(ComPortTest, OpenAfterTheNumberChangedMovesThePortToTheNamedOne) {
  plat::SimulatedPort six = plat::CreateSimulatedPort(6);
  ASSERT_TRUE(six.valid());
  comm_.Open();
  comm_.SetCommPort(6);
  comm_.Open();
  EXPECT_TRUE(comm_.PortOpenOn(6));
  EXPECT_FALSE(comm_.PortOpenOn(5));
  comm_.Output("A1");
  char got[8] = {};
  EXPECT_EQ(six.read(got, sizeof got, 2000), 2);
  EXPECT_EQ(std::string(got, 2), "A1");
  EXPECT_LE(pty_->read(got, sizeof got, 50), 0);  // nothing reached COM5
}

TEST_F(ComPortTest, ReceivedBytesReachTheOwningThreadInOrderAndCountPast16Bits) {
  comm_.ReceiveMode = rmRAW;
  comm_.Open();
  std::string sent;
  for (int i = 0; i < 70000; ++i) sent.push_back(static_cast<char>(i * 31 + i / 256));
  std::thread writer([&] { send(sent); });
  ASSERT_TRUE(pumpUntil([&] { return comm_.InBufferCount() >= 70000; }));
  writer.join();
  EXPECT_EQ(comm_.InBufferCount(), 70000);
  const std::vector<uint8_t> got = comm_.InputBytes();
  EXPECT_EQ(std::string(got.begin(), got.end()), sent);
  EXPECT_EQ(comm_.InBufferCount(), 0);
  EXPECT_EQ(comm_.Input(), "");  // raw mode: the text stays empty
}

// The system's reads hand over one byte at a time, fewer than are waiting: only bytes that
// were read may reach the buffers.
TEST_F(ComPortTest, OnlyBytesThatArrivedAreAppended) {
  plat::Syscalls table = plat::realSyscalls();
  table.read = [](int fd, void* buffer, size_t count) { return plat::realSyscalls().read(fd, buffer, count > 0 ? 1 : 0); };
  plat::ScopedSyscalls oneByteReads(table);
  // The port's event thread reads through the table: it ends before the table is restored.
  struct ClosedBeforeRestore {
    MSComm& port;
    ~ClosedBeforeRestore() { port.Close(); }
  } closedFirst{comm_};
  comm_.ReceiveMode = rmTERM;
  comm_.Open();
  send("0913 V2.07\r");
  ASSERT_TRUE(pumpUntil([&] { return comm_.InBufferCount() >= 11; }));
  send("N0");
  ASSERT_TRUE(pumpUntil([&] { return comm_.InBufferCount() >= 13; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ui::ProcessMessages();
  EXPECT_EQ(comm_.InBufferCount(), 13);
  EXPECT_EQ(comm_.Input(), "0913 V2.07\rN0");
}

TEST_F(ComPortTest, TerminalModeDeliversAtMostOneLinePerReceiveEvent) {
  comm_.ReceiveMode = rmTERM;
  comm_.SetTerminator("#13#10");
  std::vector<std::string> lines;
  comm_.ReceiveCallBack = [&](const std::string& line) { lines.push_back(line); };
  comm_.Open();
  const std::string both = "first\r\nsecond\r\nthi";
  comm_.DoReceive({reinterpret_cast<const uint8_t*>(both.data()), both.size()});
  EXPECT_EQ(lines, std::vector<std::string>{"first\r\n"});
  comm_.DoReceive({});  // the next event, even one without bytes, delivers the waiting line
  EXPECT_EQ(lines, (std::vector<std::string>{"first\r\n", "second\r\n"}));
  comm_.DoReceive({});
  EXPECT_EQ(lines.size(), 2u);  // "thi" has no terminator yet
  // Over the port: lines come in order, each once.
  send("rd\r\n");
  ASSERT_TRUE(pumpUntil([&] { return lines.size() == 3; }));
  EXPECT_EQ(lines.back(), "third\r\n");
  // Without a callback everything collects in the input text.
  comm_.ReceiveCallBack = nullptr;
  comm_.Input();
  send("a\r\nb\r\n");
  ASSERT_TRUE(pumpUntil([&] { return comm_.InBufferCount() >= 6; }));
  EXPECT_EQ(comm_.Input(), "a\r\nb\r\n");
}

TEST_F(ComPortTest, CloseReturnsWhileDataIsInFlight) {
  comm_.ReceiveMode = rmRAW;
  std::atomic<bool> flooding{true};
  int deliveries = 0;
  // The receive callback closes the port on the first delivery, while the thread has more.
  comm_.ReceiveCallBack = [&](const std::string&) {
    ++deliveries;
    comm_.Close();
  };
  comm_.Open();
  std::thread writer([&] {
    const std::string chunk(512, 'x');
    while (flooding) {
      pty_->write(chunk.data(), chunk.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(pumpUntil([&] { return deliveries > 0; }));
  EXPECT_FALSE(comm_.PortOpen());
  EXPECT_EQ(deliveries, 1);
  // Opened again and closed from outside a callback, with the owner not taking deliveries.
  comm_.ReceiveCallBack = nullptr;
  ui::ProcessMessages();  // leaves no notice of the first session in the queue
  comm_.Open();
  // Data is in flight once the event thread has read bytes and posted its notice, untaken.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  ui::MSG notice{};
  bool inFlight = false;
  while (!(inFlight = ui::PeekMessage(&notice, 0, ui::WM_USER, 0x7FFF, ui::PM_NOREMOVE)) &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(inFlight);
  const auto before = Clock::now();
  comm_.Close();
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
  ui::ProcessMessages();  // notices of the closed port deliver nothing
  EXPECT_EQ(deliveries, 1);
  flooding = false;
  writer.join();
}

}  // namespace
}  // namespace kx::dm
