// Local datagram endpoints: delivery between processes, sends that never block on a full
// receiver, names of live endpoints, and endpoints left by dead processes (also one taken
// again while another process is removing it).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/last_error.h"
#include "platform/local_socket.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

std::string text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// Child: binds its endpoint, waits for one datagram and echoes it back in upper case.
int echoEndpoint(const std::vector<std::string>& args) {
  LocalEndpoint me = LocalEndpoint::bind(args.at(0));
  if (!me) return 1;
  kxtest::writeFile(args.at(2));
  const auto got = me.receive(30000);
  if (!got) return 2;
  std::string reply(got->begin(), got->end());
  for (char& c : reply) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return me.sendTo(args.at(1), reply.data(), reply.size()) ? 0 : 3;
}

static const bool kRoles = kxtest::runChildRoleIfRequested({{"echo-endpoint", echoEndpoint}});

class LocalSocketTest : public ::testing::Test {
 protected:
  kxtest::EnvironmentGuard environment_{"KX_CONFIG_DIR", "KX_RUNTIME_DIR", "KX_PORT_DIR", "KX_SYSFS_ROOT"};
  void SetUp() override { setenv("KX_RUNTIME_DIR", (folder_ / "run").c_str(), 1); }
  kxtest::TempFolder folder_;
};

TEST_F(LocalSocketTest, DatagramsTravelBetweenProcesses) {
  LocalEndpoint me = LocalEndpoint::bind("kivrel-main");
  ASSERT_TRUE(me) << GetLastError();
  struct stat st {};
  ASSERT_EQ(stat(EndpointFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const ProcessRef child = kxtest::startChild("echo-endpoint", {"kivrel-child", "kivrel-main", folder_ / "ready"});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "ready"));
  ASSERT_TRUE(me.sendTo("kivrel-child", std::vector<uint8_t>{'s', 'y', 'n', 'c'}));
  EXPECT_EQ(text(me.receive(30000)), "SYNC");
  EXPECT_EQ(WaitForProcess(child, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(child), 0u);
}

TEST_F(LocalSocketTest, SendsNeverBlockOnAFullReceiver) {
  LocalEndpoint receiver = LocalEndpoint::bind("slow");
  LocalEndpoint sender = LocalEndpoint::bind("fast");
  ASSERT_TRUE(receiver && sender);
  const std::string message(512, 'm');
  int sent = 0;
  bool dropped = false;
  for (int i = 0; i < 100000 && !dropped; ++i) {
    if (sender.sendTo("slow", message.data(), message.size())) {
      ++sent;
    } else {
      dropped = true;
      EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    }
  }
  ASSERT_TRUE(dropped) << "the receiver's queue never filled";
  int received = 0;
  while (receiver.receive(0)) ++received;
  EXPECT_EQ(received, sent) << "what was accepted is delivered whole";
  EXPECT_TRUE(sender.sendTo("slow", "again", 5)) << "room again once read";
  EXPECT_EQ(text(receiver.receive(1000)), "again");
}

TEST_F(LocalSocketTest, NamesAndEndpointsOfDeadProcesses) {
  LocalEndpoint a = LocalEndpoint::bind("bus-b");
  LocalEndpoint b = LocalEndpoint::bind("bus-a");
  LocalEndpoint other = LocalEndpoint::bind("other");
  ASSERT_TRUE(a && b && other);
  EXPECT_FALSE(LocalEndpoint::bind("bus-a")) << "a live name is not taken";
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(LocalEndpoint::bind("../escape"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A socket file whose owner is gone (bound, then closed without removing the file).
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  const std::string stale = EndpointFolder() + "bus-stale";
  std::strcpy(sa.sun_path, stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  close(fd);

  EXPECT_EQ(listEndpoints("bus-"), (std::vector<std::string>{"bus-a", "bus-b"}));
  EXPECT_NE(access(stale.c_str(), F_OK), 0) << "the dead endpoint was removed";
  EXPECT_FALSE(other.sendTo("bus-stale", "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  b.close();
  EXPECT_EQ(listEndpoints("bus-"), (std::vector<std::string>{"bus-b"}));
  EXPECT_TRUE(LocalEndpoint::bind("bus-a")) << "a closed name is free again";
}

// A name left by a dead process, as a lister finds it refusing and goes to remove it, is taken
// by a new endpoint in that moment (a program joining the bus while another broadcasts): the
// new endpoint keeps its name and gets what is sent to it.
struct TakenWhileRemoved {
  static inline std::string stale;
  static inline std::thread::id lister;
  static inline std::mutex lock;
  static inline std::condition_variable changed;
  static inline bool binderAsksForLock = false, binderDone = false, started = false;
  static inline LocalEndpoint taken;
  static inline std::thread binder;

  // The lister's removal of the stale name lets the new endpoint be bound first; it goes on once
  // that bind is done or waits for the lister's lock.
  static int unlinkHook(const char* path) {
    if (std::this_thread::get_id() == lister && path == stale && !started) {
      started = true;
      binder = std::thread([] {
        LocalEndpoint e = LocalEndpoint::bind("bus-stale");
        std::lock_guard guard(lock);
        taken = std::move(e);
        binderDone = true;
        changed.notify_all();
      });
      std::unique_lock guard(lock);
      changed.wait(guard, [] { return binderDone || binderAsksForLock; });
    }
    return realSyscalls().unlink(path);
  }
  static int flockHook(int fd, int operation) {
    if (std::this_thread::get_id() != lister) {
      std::lock_guard guard(lock);
      binderAsksForLock = true;
      changed.notify_all();
    }
    return realSyscalls().flock(fd, operation);
  }
};

TEST_F(LocalSocketTest, ANameTakenAgainWhileADeadOnesIsRemovedStaysBound) {
  LocalEndpoint other = LocalEndpoint::bind("other");
  ASSERT_TRUE(other);
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  TakenWhileRemoved::stale = EndpointFolder() + "bus-stale";
  std::strcpy(sa.sun_path, TakenWhileRemoved::stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  close(fd);
  TakenWhileRemoved::lister = std::this_thread::get_id();
  TakenWhileRemoved::started = TakenWhileRemoved::binderDone = TakenWhileRemoved::binderAsksForLock = false;
  {
    Syscalls table = realSyscalls();
    table.unlink = &TakenWhileRemoved::unlinkHook;
    table.flock = &TakenWhileRemoved::flockHook;
    ScopedSyscalls hooked(table);
    listEndpoints("bus-");
    ASSERT_TRUE(TakenWhileRemoved::started) << "the lister found the dead name";
    TakenWhileRemoved::binder.join();
  }
  LocalEndpoint taken = std::move(TakenWhileRemoved::taken);
  ASSERT_TRUE(taken) << "bound after the dead name was removed";
  EXPECT_EQ(listEndpoints("bus-"), (std::vector<std::string>{"bus-stale"}));
  EXPECT_TRUE(other.sendTo("bus-stale", "x", 1)) << "error " << GetLastError();
  EXPECT_EQ(text(taken.receive(1000)), "x");
}

}  // namespace
}  // namespace plat
