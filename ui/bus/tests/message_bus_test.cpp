// The message bus across real processes: registered ids agree, posts reach windows of other
// processes, broadcasts reach every participant (the sender too), and a receiver that does not
// read never blocks a sender.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "platform/syscalls.h"
#include "platform/folders.h"
#include "platform/local_socket.h"
#include "platform/tests/support/child_process.h"
#include "platform/tests/support/other_user.h"
#include "ui/bus/message_bus.h"
#include "ui/bus/message_bus_internal.h"
#include "ui/window/message_queue.h"
#include "ui/window/timer.h"
#include "ui/window/window_directory.h"
#include "ui/window/window_registry.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Child: registers a name and writes the id to a file.
int RegisterRole(const std::vector<std::string>& args) {
  kxtest::writeFile(args[1] + ".tmp", std::to_string(RegisterWindowMessage(args[0])));
  std::rename((args[1] + ".tmp").c_str(), args[1].c_str());
  return 0;
}

// Child: creates a window, writes its handle, and waits for the registered message args[0];
// exits with the wParam it brought (99 when none came within 30 s).
int ReceiveRole(const std::vector<std::string>& args) {
  UINT msg = RegisterWindowMessage(args[0]);
  int code = 99;
  HWND w = test::CreateTestWindow([&](HWND, UINT m, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (m == msg && lParam == -1) {
      code = static_cast<int>(wParam);
      PostQuitMessage(0);
    }
    if (m == WM_TIMER) PostQuitMessage(0);
    return test::kDefault;
  });
  SetTimer(w, 1, 30000);
  kxtest::writeFile(args[1] + ".tmp", std::to_string(w));
  std::rename((args[1] + ".tmp").c_str(), args[1].c_str());
  RunMessageLoop();
  return code;
}

// Child: creates a window, then never reads its queue.
int DeafRole(const std::vector<std::string>& args) {
  HWND w = test::CreateTestWindow({});
  kxtest::writeFile(args[0], std::to_string(w));
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}

// Child: creates a window, renames it to args[1], writes its handle to args[0]; exits with 61
// once the window is minimised (99 when that does not happen within 30 s).
int FindableRole(const std::vector<std::string>& args) {
  int code = 99;
  HWND w = test::CreateTestWindow([&](HWND, UINT m, WPARAM wParam, LPARAM) -> LRESULT {
    if (m == WM_SIZE && wParam == SIZE_MINIMIZED) {
      code = 61;
      PostQuitMessage(0);
    }
    if (m == WM_TIMER) PostQuitMessage(0);
    return test::kDefault;
  });
  SetWindowText(w, args[1]);
  SetTimer(w, 1, 30000);
  kxtest::writeFile(args[0] + ".tmp", std::to_string(w));
  std::rename((args[0] + ".tmp").c_str(), args[0].c_str());
  RunMessageLoop();
  return code;
}

BusDatagram PostDatagram(HWND hwnd, UINT msg, WPARAM wParam) {
  return BusDatagram{kBusMagic, 1, kBusPost, hwnd, msg, static_cast<uint32_t>(wParam), -1,
                     plat::GetCurrentProcessId()};
}

// Child: sends message args[1] with wParam args[3] to window args[0] straight to the bus socket
// args[2]; exits with 0 when the system took the datagram.
int RawPostRole(const std::vector<std::string>& args) {
  BusDatagram d = PostDatagram(static_cast<HWND>(std::stoul(args[0])),
                               static_cast<UINT>(std::stoul(args[1])), std::stoul(args[3]));
  return kxtest::sendRawDatagram(args[2], &d, sizeof d) ? 0 : 1;
}

// Child: becomes another user and tries every way to reach window args[0] with message
// args[1]: a post, a broadcast, and a datagram straight to its process's socket args[2], its
// layer looking at this user's runtime folder args[3]. Exits with a bit for each way that got
// through (98: could not become another user).
int OtherUserRole(const std::vector<std::string>& args) {
  if (!kxtest::becomeAnotherUser(args[3])) return 98;
  HWND target = static_cast<HWND>(std::stoul(args[0]));
  UINT msg = static_cast<UINT>(std::stoul(args[1]));
  int reached = 0;
  if (PostMessage(target, msg, 1, -1)) reached |= 1;
  if (PostMessageToAllTopLevel(msg, 2, -1)) reached |= 2;
  BusDatagram d = PostDatagram(target, msg, 4);
  if (kxtest::sendRawDatagram(args[2], &d, sizeof d)) reached |= 4;
  return reached;
}

// Child: a process without windows that posts to window args[2] (sending from an endpoint of its
// own), writes args[0] and then stays until it is killed (args[1] "stay") or ends.
int SenderRole(const std::vector<std::string>& args) {
  if (!BusPostToWindow(static_cast<HWND>(std::stoul(args[2])), WM_NULL, 0, 0)) return 1;
  kxtest::writeFile(args[0]);
  if (args[1] == "stay") std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"bus-sender", SenderRole},
                                                     {"bus-register", RegisterRole},
                                                     {"bus-receive", ReceiveRole},
                                                     {"bus-deaf", DeafRole},
                                                     {"bus-findable", FindableRole},
                                                     {"bus-raw-post", RawPostRole},
                                                     {"bus-other-user", OtherUserRole}});

class MessageBusTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }
  HWND startReceiver(const std::string& name, const std::string& file, plat::ProcessRef* child) {
    *child = kxtest::startChild("bus-receive", {name, file});
    EXPECT_TRUE(kxtest::waitForFile(file));
    return static_cast<HWND>(std::stoul(ReadFile(file)));
  }
  int exitCodeOf(const plat::ProcessRef& child) {
    EXPECT_EQ(plat::WaitForProcess(child, 60000), 0u);
    return static_cast<int>(plat::GetExitCodeProcess(child));
  }
  kxtest::TempFolder folder;
};

TEST_F(MessageBusTest, RegisteredIdsAgreeAcrossProcessesAndIgnoreCase) {
  std::string a = kxtest::uniqueName("BusNameA");
  std::string b = kxtest::uniqueName("BusNameB");
  std::vector<plat::ProcessRef> children;
  for (int i = 0; i < 4; ++i) {
    children.push_back(kxtest::startChild("bus-register", {i % 2 ? a : b, folder / ("id" + std::to_string(i))}));
  }
  UINT idA = RegisterWindowMessage(a);
  UINT idB = RegisterWindowMessage(b);
  for (auto& c : children) EXPECT_EQ(plat::WaitForProcess(c, 60000), 0u);
  EXPECT_GE(idA, 0xC000u);
  EXPECT_NE(idA, idB);
  EXPECT_EQ(RegisterWindowMessage(a), idA);
  std::string lower = a;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(RegisterWindowMessage(lower), idA);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::stoul(ReadFile(folder / ("id" + std::to_string(i)))), i % 2 ? idA : idB);
  }
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage("two\nlines"), 0u);
}

TEST_F(MessageBusTest, PostReachesTheWindowOfAnotherProcess) {
  std::string name = kxtest::uniqueName("BusPost");
  plat::ProcessRef child;
  HWND remote = startReceiver(name, folder / "hwnd", &child);
  ASSERT_NE(remote, 0u);
  HWND mine = test::CreateTestWindow({});
  EXPECT_NE(remote >> kWindowCounterBits, mine >> kWindowCounterBits);  // different processes
  EXPECT_TRUE(PostMessage(remote, RegisterWindowMessage(name), 23, -1));
  EXPECT_EQ(exitCodeOf(child), 23);
}

TEST_F(MessageBusTest, BroadcastReachesEveryParticipantIncludingTheSender) {
  std::string name = kxtest::uniqueName("BusBroadcast");
  UINT msg = RegisterWindowMessage(name);
  int received = 0;
  WPARAM got = 0;
  // msg by value: TearDown destroys the window after this body's locals are gone.
  HWND mine = test::CreateTestWindow([&, msg](HWND, UINT m, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (m == msg && lParam == -1) {
      ++received;
      got = wParam;
      PostQuitMessage(0);
    }
    return test::kDefault;
  });
  plat::ProcessRef one, two;
  startReceiver(name, folder / "one", &one);
  startReceiver(name, folder / "two", &two);
  EXPECT_TRUE(PostMessageToAllTopLevel(msg, 31, -1));
  SetTimer(mine, 1, 30000);  // a safety net: the loop ends even if nothing comes
  RunMessageLoop();
  EXPECT_EQ(received, 1);
  EXPECT_EQ(got, 31u);
  EXPECT_EQ(exitCodeOf(one), 31);
  EXPECT_EQ(exitCodeOf(two), 31);
}

TEST_F(MessageBusTest, ReceiverThatDoesNotReadDoesNotBlockTheSender) {
  std::string name = kxtest::uniqueName("BusDeaf");
  UINT msg = RegisterWindowMessage(name);
  plat::ProcessRef deaf = kxtest::startChild("bus-deaf", {folder / "deaf"});
  ASSERT_TRUE(kxtest::waitForFile(folder / "deaf"));
  HWND remote = static_cast<HWND>(std::stoul(ReadFile(folder / "deaf")));
  // Far more than any queue holds: every post returns, some report the loss.
  int refused = 0;
  for (int i = 0; i < 30000; ++i) {
    if (!PostMessage(remote, msg, static_cast<WPARAM>(i), 0)) ++refused;
  }
  for (int i = 0; i < 200; ++i) PostMessageToAllTopLevel(msg, 1, 0);
  // The bus still works for a process that reads.
  plat::ProcessRef reader;
  HWND readerWindow = startReceiver(name, folder / "reader", &reader);
  EXPECT_TRUE(PostMessage(readerWindow, msg, 5, -1));
  EXPECT_EQ(exitCodeOf(reader), 5);
  kxtest::killAndReap(deaf);
  (void)refused;
}

// A receiver's endpoint queues only a few datagrams, so a burst of posts can find it full: the
// post waits for it to read instead of being lost; one that stays full for a whole wait is
// refused, later posts to it are refused at once, and a post that gets through ends that. The
// system-call table plays the full queue: the first `fullTries` sends are refused as full
// (-1: all of them).
std::atomic<int> fullTries{0};
std::atomic<int> sendTries{0};
long SendToAQueueThatIsFull(int fd, const void* buffer, size_t count, int flags, const struct ::sockaddr* address,
                            unsigned length) {
  ++sendTries;
  if (fullTries != 0) {
    if (fullTries > 0) --fullTries;
    errno = EAGAIN;
    return -1;
  }
  return plat::realSyscalls().sendto(fd, buffer, count, flags, address, length);
}

TEST_F(MessageBusTest, APostWaitsForAFullReceiverAndOneThatStaysFullStallsTheSenderOnce) {
  std::string name = kxtest::uniqueName("BusFull");
  UINT msg = RegisterWindowMessage(name);
  plat::ProcessRef reader;
  HWND readerWindow = startReceiver(name, folder / "reader", &reader);
  plat::ProcessRef deaf = kxtest::startChild("bus-deaf", {folder / "deaf"});
  ASSERT_TRUE(kxtest::waitForFile(folder / "deaf"));
  HWND deafWindow = static_cast<HWND>(std::stoul(ReadFile(folder / "deaf")));
  plat::Syscalls table = plat::realSyscalls();
  table.sendto = SendToAQueueThatIsFull;
  plat::ScopedSyscalls full(table);

  fullTries = 20;  // the receiver reads after a while
  EXPECT_TRUE(PostMessage(readerWindow, msg, 5, -1)) << "a full receiver that reads takes the post";
  EXPECT_EQ(exitCodeOf(reader), 5);

  fullTries = -1;  // a receiver that never reads
  sendTries = 0;
  EXPECT_FALSE(PostMessage(deafWindow, msg, 1, 0));
  EXPECT_GT(sendTries.load(), 1) << "the first post waited for it";
  sendTries = 0;
  EXPECT_FALSE(PostMessage(deafWindow, msg, 2, 0));
  EXPECT_EQ(sendTries.load(), 1) << "the next one is refused at once";
  fullTries = 0;
  EXPECT_TRUE(PostMessage(deafWindow, msg, 3, 0)) << "room again";
  fullTries = -1;
  sendTries = 0;
  EXPECT_FALSE(PostMessage(deafWindow, msg, 4, 0));
  EXPECT_GT(sendTries.load(), 1) << "a post that got through ends the refusals at once";
  fullTries = 0;
  kxtest::killAndReap(deaf);
}

TEST_F(MessageBusTest, FindWindowFindsAWindowOfAnotherProcessByClassAndTitle) {
  std::string title = kxtest::uniqueName("Installation");
  plat::ProcessRef child = kxtest::startChild("bus-findable", {folder / "hwnd", title});
  ASSERT_TRUE(kxtest::waitForFile(folder / "hwnd"));
  HWND remote = static_cast<HWND>(std::stoul(ReadFile(folder / "hwnd")));
  std::string upper = title;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    std::string className, title;
    HWND expected;
  };
  for (const Case& c : {Case{"TestWindow", title, remote}, Case{"testwindow", upper, remote},
                        Case{"", title, remote}, Case{"OtherClass", title, 0},
                        Case{"TestWindow", title + "x", 0}}) {
    EXPECT_EQ(FindWindow(c.className, c.title), c.expected) << c.className << " / " << c.title;
  }
  EXPECT_EQ(GetWindowText(remote), title) << "its title, as its process publishes it";
  // A window of this process comes first.
  HWND mine = test::CreateTestWindow({}, title);
  EXPECT_EQ(FindWindow("TestWindow", title), mine);
  DestroyWindow(mine);
  EXPECT_EQ(FindWindow("TestWindow", title), remote);
  // Minimising it from here reaches the other process; once that ended its window is gone.
  ShowWindow(remote, SW_MINIMIZE);
  EXPECT_EQ(exitCodeOf(child), 61);
  EXPECT_EQ(FindWindow("TestWindow", title), 0u);
  EXPECT_EQ(GetWindowText(remote), "");
}

TEST_F(MessageBusTest, AnotherUsersProcessCannotPost) {
  if (!kxtest::canBecomeAnotherUser()) GTEST_SKIP() << "only root can start a process of another user";
  UINT msg = RegisterWindowMessage(kxtest::uniqueName("BusOtherUser"));
  std::vector<WPARAM> got;
  // msg by value: TearDown destroys the window after this body's locals are gone.
  HWND mine = test::CreateTestWindow([&, msg](HWND, UINT m, WPARAM wParam, LPARAM) -> LRESULT {
    if (m == msg) got.push_back(wParam);
    if ((m == msg && wParam == 3) || m == WM_TIMER) PostQuitMessage(0);
    return test::kDefault;
  });
  ASSERT_NE(JoinedBusSlot(), 0u);
  std::string socket = plat::EndpointFolder() + "ui-" + std::to_string(JoinedBusSlot());
  std::vector<std::string> args = {std::to_string(mine), std::to_string(msg), socket};
  EXPECT_EQ(exitCodeOf(kxtest::startChild("bus-other-user", {args[0], args[1], args[2], plat::RuntimeFolder()})), 0);
  // The same datagram from a process of this user arrives, and it is the only one that did.
  args.push_back("3");
  EXPECT_EQ(exitCodeOf(kxtest::startChild("bus-raw-post", args)), 0);
  SetTimer(mine, 1, 30000);
  RunMessageLoop();
  EXPECT_EQ(got, std::vector<WPARAM>{3});
}

// The sending endpoint of a killed process is left in the bus folder; the next process that
// starts on the bus, sending or receiving, clears it (and leaves the endpoints of live ones).
TEST_F(MessageBusTest, TheNextStartClearsTheSendingEndpointOfAKilledProcess) {
  auto sendersOf = [](const plat::ProcessRef& process) {
    const std::string prefix = "uisend-" + std::to_string(process.pid) + "-";
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(plat::EndpointFolder()))
      found += entry.path().filename().string().rfind(prefix, 0) == 0;
    return found;
  };
  const std::string mine = std::to_string(test::CreateTestWindow({}));
  for (const std::string next : {"a sender", "a receiver"}) {
    SCOPED_TRACE(next);
    std::filesystem::remove(folder / "killed");
    std::filesystem::remove(folder / "live");
    std::filesystem::remove(folder / "next");
    const plat::ProcessRef killed = kxtest::startChild("bus-sender", {folder / "killed", "stay", mine});
    const plat::ProcessRef live = kxtest::startChild("bus-sender", {folder / "live", "stay", mine});
    ASSERT_TRUE(kxtest::waitForFile(folder / "killed"));
    ASSERT_TRUE(kxtest::waitForFile(folder / "live"));
    kxtest::killAndReap(killed);
    ASSERT_EQ(sendersOf(killed), 1) << "a killed process leaves its sending endpoint";
    if (next == "a sender") {
      EXPECT_EQ(exitCodeOf(kxtest::startChild("bus-sender", {folder / "next", "end", mine})), 0);
    } else {
      const std::string name = kxtest::uniqueName("BusNext");
      plat::ProcessRef receiver;
      const HWND window = startReceiver(name, folder / "next", &receiver);
      EXPECT_TRUE(PostMessage(window, RegisterWindowMessage(name), 7, -1));
      EXPECT_EQ(exitCodeOf(receiver), 7);
    }
    EXPECT_EQ(sendersOf(killed), 0) << "cleared by the next start";
    EXPECT_EQ(sendersOf(live), 1) << "a live process keeps its endpoint";
    kxtest::killAndReap(live);
  }
}

// The window lists killed processes published (and the one they were putting in place) are
// removed by the next process that starts with a window; the list of a live process stays. Two
// are killed, so that at least one slot is not taken again by the next start.
TEST_F(MessageBusTest, TheNextStartRemovesTheWindowListsOfKilledProcesses) {
  const std::string lists = plat::RuntimeFolder() + "ui-windows/";
  const auto slotOf = [&](const std::string& file) {
    EXPECT_TRUE(kxtest::waitForFile(file));
    return std::to_string(ProcessSlotOfWindow(static_cast<HWND>(std::stoul(ReadFile(file)))));
  };
  const plat::ProcessRef live = kxtest::startChild("bus-deaf", {folder / "live"});
  const std::string liveSlot = slotOf(folder / "live");
  // Both live at once, so that they hold two slots.
  std::vector<plat::ProcessRef> killed;
  std::vector<std::string> killedSlots;
  for (const char* name : {"killed1", "killed2"}) {
    killed.push_back(kxtest::startChild("bus-deaf", {folder / name}));
    killedSlots.push_back(slotOf(folder / name));
  }
  for (std::size_t i = 0; i < killed.size(); ++i) {
    kxtest::killAndReap(killed[i]);
    kxtest::writeFile(lists + killedSlots[i] + ".new", "a list cut short");
    ASSERT_TRUE(std::filesystem::exists(lists + killedSlots[i])) << "a killed process leaves its window list";
  }
  const plat::ProcessRef next = kxtest::startChild("bus-deaf", {folder / "next"});
  const std::string nextSlot = slotOf(folder / "next");
  for (const std::string& slot : killedSlots) {
    if (slot == nextSlot) continue;
    EXPECT_FALSE(std::filesystem::exists(lists + slot)) << "slot " << slot << ": removed by the next start";
    EXPECT_FALSE(std::filesystem::exists(lists + slot + ".new")) << "slot " << slot;
  }
  EXPECT_TRUE(std::filesystem::exists(lists + liveSlot)) << "a live process keeps its list";
  EXPECT_TRUE(std::filesystem::exists(lists + nextSlot));
  kxtest::killAndReap(live);
  kxtest::killAndReap(next);
}

TEST(WindowDirectoryTest, RoundTripAndEveryTruncationIsRejected) {
  WindowDirectory d;
  d.pid = 7;
  d.startTime = 9;
  d.windows = {{0x00100001, "Box", "Hi"}, {0x00100002, "Main", ""}};
  auto bytes = EncodeWindowDirectory(d);
  WindowDirectory back;
  ASSERT_TRUE(DecodeWindowDirectory(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.pid, 7);
  EXPECT_EQ(back.startTime, 9u);
  ASSERT_EQ(back.windows.size(), 2u);
  EXPECT_EQ(back.windows[0].className, "Box");
  EXPECT_EQ(back.windows[0].title, "Hi");
  EXPECT_EQ(back.windows[1].hwnd, 0x00100002u);
  EXPECT_EQ(bytes[20], 0x01);  // the first entry's handle follows the 20-byte header
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(DecodeWindowDirectory(bytes.data(), n, &back)) << n;
  }
  bytes.push_back(0);
  EXPECT_FALSE(DecodeWindowDirectory(bytes.data(), bytes.size(), &back));
  bytes.pop_back();
  bytes[0] ^= 1;
  EXPECT_FALSE(DecodeWindowDirectory(bytes.data(), bytes.size(), &back));
}

TEST(BusDatagramTest, MalformedDatagramsAreRejected) {
  BusDatagram d{kBusMagic, 1, kBusPost, 0x100001, 0xC001, 5, -1, 1};
  EXPECT_TRUE(DecodeBusDatagram(&d, sizeof d));
  EXPECT_FALSE(DecodeBusDatagram(&d, sizeof d - 1));
  BusDatagram bad = d;
  bad.magic = 0;
  EXPECT_FALSE(DecodeBusDatagram(&bad, sizeof bad));
  bad = d;
  bad.kind = 7;
  EXPECT_FALSE(DecodeBusDatagram(&bad, sizeof bad));
  bad = d;
  bad.version = 2;
  EXPECT_FALSE(DecodeBusDatagram(&bad, sizeof bad));
}

}  // namespace
}  // namespace ui
