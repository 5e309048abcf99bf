// Descriptor passing: a second process reads from a serial port and from a socket that the
// first opened, and the opener's own descriptor keeps working (no flag was changed under it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fd_passing.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/sim_port.h"
#include "platform/socket.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

// Returns the whole file byte for byte. A file that cannot be opened gives an empty string, so a
// missing result shows up as a failed comparison in the caller.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Child: takes the port, reads "hello" from the instrument, answers "ok", reports what it read.
// args: endpoint, ticket, port name, result file.
int readPassedPort(const std::vector<std::string>& args) {
  const int fd = RequestDescriptor(args.at(0), std::stoul(args.at(1)), 20000);
  // Folds the error into an exit status from 10 to 59, clear of the small codes used below and
  // within the 8 bits a status holds. ERROR_INVALID_HANDLE, which is 6, comes out as 16.
  if (fd < 0) return 10 + static_cast<int>(GetLastError() % 50);
  SerialPort port = SerialPort::FromDescriptor(fd, args.at(2));
  if (!port.isSimulated()) return 3;
  // The opener's time-outs hold here too: a read never blocks for more than 200 ms.
  COMMTIMEOUTS t;
  if (!port.GetTimeouts(t) || t.ReadTotalTimeoutConstant != 200) return 5;
  std::string got;
  // A read may succeed with no bytes when it times out, so an empty one is retried. At 200 ms
  // each, 100 rounds bound the wait to about 20 seconds.
  for (int i = 0; i < 100 && got.size() < 5; ++i) {
    char buf[16];
    DWORD n = 0;
    if (!port.Read(buf, sizeof buf, &n)) return 4;
    got.append(buf, n);
  }
  DWORD written = 0;
  port.Write("ok", 2, &written);
  // The suffix records that modem lines can also be queried through the passed descriptor. The
  // file is written last, so it exists only after the answer was attempted.
  kxtest::writeFile(args.at(3), got + (port.GetModemStatus() & MS_DSR_ON ? "+DSR" : ""));
  return 0;
}

// Child: takes the socket, reads what the instrument sent, answers "pong".
int readPassedSocket(const std::vector<std::string>& args) {
  // Winsock start-up counts per process, so the call made by the parent test does not cover this
  // child.
  WSAStartup(0x0202);
  const int fd = RequestDescriptor(args.at(0), std::stoul(args.at(1)), 20000);
  if (fd < 0) return 10 + static_cast<int>(GetLastError() % 50);
  Socket s = Socket::FromDescriptor(fd);
  char buf[16];
  const int n = s.recv(buf, sizeof buf, 20000);
  if (n <= 0) return 4;
  if (s.send("pong", 4) != 4) return 5;
  kxtest::writeFile(args.at(2), std::string(buf, n));
  return 0;
}

// Kept for the side effect of its initialiser, which runs before main and so before any test. The
// role names must match those given to startChild.
static const bool kRoles = kxtest::runChildRoleIfRequested(
    {{"read-passed-port", readPassedPort}, {"read-passed-socket", readPassedSocket}});

class FdPassingTest : public ::testing::Test {
 protected:
  // Declared first, so it is constructed before SetUp changes the variables and destroyed after
  // the other members.
  kxtest::EnvironmentGuard environment_{"KX_CONFIG_DIR", "KX_RUNTIME_DIR", "KX_PORT_DIR", "KX_SYSFS_ROOT"};
  void SetUp() override {
    setenv("KX_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    setenv("KX_PORT_DIR", (folder_ / "ports").c_str(), 1);
    // A fresh name for each test, because Serve refuses an endpoint that is still live.
    endpoint_ = kxtest::uniqueName("kx105");
  }
  // Waits up to 60 seconds before asking for the exit code. The expectation is not fatal, so the
  // code is still returned and compared after a time-out.
  DWORD finish(const ProcessRef& child) {
    EXPECT_EQ(WaitForProcess(child, 60000), WAIT_OBJECT_0);
    return GetExitCodeProcess(child);
  }
  kxtest::TempFolder folder_;
  std::string endpoint_;
};

TEST_F(FdPassingTest, SecondProcessReadsFromThePortTheFirstOpened) {
  SimulatedPort sim = CreateSimulatedPort(7);
  ASSERT_TRUE(sim);
  SerialPort port = SerialPort::Open("COM7");
  ASSERT_TRUE(port);
  DescriptorServer server = DescriptorServer::Serve(endpoint_);
  ASSERT_TRUE(server) << GetLastError();
  // Set before the descriptor is offered, because the child checks for the 200. In Win32 terms,
  // these values return whatever has arrived at once, or wait up to 200 ms for a first byte.
  ASSERT_TRUE(port.SetTimeouts({MAXDWORD, MAXDWORD, 200, 0, 200}));
  const DescriptorTicket ticket = server.offer(port.fd());
  ASSERT_NE(ticket, 0u);
  EXPECT_NE(ticket & 0xFFFF, 0u);

  const ProcessRef child =
      kxtest::startChild("read-passed-port", {endpoint_, std::to_string(ticket), "COM7", folder_ / "result"});
  // The bytes wait in the port until the child reads them. This process must not read in the
  // meantime: both descriptors drain the same input, and it would take the child's data.
  sim.write("hello", 5);
  EXPECT_EQ(finish(child), 0u);
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "result", 1000));
  EXPECT_EQ(readText(folder_ / "result"), "hello+DSR");
  char buf[8];
  long n = 0;
  std::string answer;
  while (answer.size() < 2 && (n = sim.read(buf, sizeof buf, 10000)) > 0) answer.append(buf, n);
  EXPECT_EQ(answer, "ok");

  // The opener's port still reads with its time-out (the shared description is unchanged).
  DWORD got = 99;
  // Starting from 99 shows that Read itself stored the zero: a time-out counts as success with no
  // bytes.
  ASSERT_TRUE(port.Read(buf, sizeof buf, &got));
  EXPECT_EQ(got, 0u);
  sim.write("z", 1);
  for (int i = 0; i < 50 && got == 0; ++i) ASSERT_TRUE(port.Read(buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "z");
}

TEST_F(FdPassingTest, SecondProcessUsesTheSocketTheFirstConnected) {
  ASSERT_EQ(WSAStartup(0x0202), 0);
  Socket listener = Socket::Tcp();
  // Port 0 lets the system choose a free port, which localAddress then supplies to the connect
  // below.
  ASSERT_TRUE(listener.bind({INADDR_LOOPBACK_HOST, 0}));
  ASSERT_TRUE(listener.listen());
  Socket link = Socket::Tcp();
  // Connecting before accept works on a single thread because the kernel completes the handshake
  // for a listening socket and queues the connection.
  ASSERT_TRUE(link.connect(*listener.localAddress(), 10000));
  Socket instrument = listener.accept(10000);
  ASSERT_TRUE(instrument);

  DescriptorServer server = DescriptorServer::Serve(endpoint_);
  ASSERT_TRUE(server);
  const DescriptorTicket ticket = server.offer(link.fd());
  const ProcessRef child =
      kxtest::startChild("read-passed-socket", {endpoint_, std::to_string(ticket), folder_ / "result"});
  ASSERT_EQ(instrument.send("stream", 6), 6);
  char buf[8];
  ASSERT_EQ(instrument.recv(buf, sizeof buf, 30000), 4);
  EXPECT_EQ(std::string(buf, 4), "pong");
  // The child sends "pong" before it writes its result, so the file is complete only once the
  // child has ended.
  EXPECT_EQ(finish(child), 0u);
  EXPECT_EQ(readText(folder_ / "result"), "stream");
  WSACleanup();
}

TEST_F(FdPassingTest, RequestsThatCannotBeServed) {
  // With no server running, the request fails as a missing endpoint, distinct from the invalid
  // handle a live server gives for an unknown ticket.
  EXPECT_EQ(RequestDescriptor(endpoint_, 0x00070001, 2000), -1);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  DescriptorServer server = DescriptorServer::Serve(endpoint_);
  ASSERT_TRUE(server);
  EXPECT_FALSE(DescriptorServer::Serve(endpoint_)) << "a live endpoint is not taken over";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const DescriptorTicket ticket = server.offer(pipeFds[1]);
  // Only one ticket has been offered, so the next number is unknown to the server. Withdrawing the
  // real one must make it equally unknown.
  EXPECT_EQ(RequestDescriptor(endpoint_, ticket + 1, 5000), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  server.withdraw(ticket);
  EXPECT_EQ(RequestDescriptor(endpoint_, ticket, 5000), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Without the server: the fallback takes the offered copy straight from the process.
  const DescriptorTicket again = server.offer(pipeFds[1]);
  // The process asks itself here, and pipeFds[1] stays open throughout, so the result is a further
  // descriptor that needs its own close.
  const int taken = TakeDescriptorFromProcess(getpid(), again);
  ASSERT_GE(taken, 0) << GetLastError();
  // A byte written through the taken descriptor and read at the pipe's other end proves that it
  // refers to the same pipe, not merely to some valid descriptor.
  ASSERT_EQ(write(taken, "x", 1), 1);
  char c = 0;
  ASSERT_EQ(read(pipeFds[0], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  close(taken);
  close(pipeFds[0]);
  close(pipeFds[1]);

  // A stopped server frees its name.
  server.stop();
  EXPECT_TRUE(DescriptorServer::Serve(endpoint_));
}

}  // namespace
}  // namespace plat
