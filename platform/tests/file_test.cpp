// Files: share modes among opens and processes whatever their runtime folders (the sharing
// violation that protects a live recording's side files), pipes and devices refused without
// waiting, failing writes and reads through the system-call table, error codes, copies, and
// file-name patterns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

using A = FileAccess;
using S = FileShare;
using D = FileDisposition;

// Child role: holds a file open until told to quit (args: file, ready marker, quit marker, and
// the access and share of the open as numbers), as the acquisition server holds a side file
// (read-write, sharing read and write) or the disk writer the data file (sharing read only).
int holdFile(const std::vector<std::string>& args) {
  const auto access = static_cast<A>(std::stoul(args.at(3)));
  const auto share = static_cast<S>(std::stoul(args.at(4)));
  File f = File::Open(args.at(0), access, share, D::OpenAlways, FileFlags::Sequential);
  if (!f) return 1;
  kxtest::writeFile(args.at(1));
  return kxtest::waitForFile(args.at(2)) ? 0 : 2;
}

static const bool kRoles = kxtest::runChildRoleIfRequested({{"hold-file", holdFile}});

class FileTest : public ::testing::Test {
 protected:
  kxtest::EnvironmentGuard environment_{"KX_CONFIG_DIR", "KX_RUNTIME_DIR", "KX_PORT_DIR", "KX_SYSFS_ROOT"};
  void SetUp() override {
    setenv("KX_RUNTIME_DIR", (folder_.path() + "run").c_str(), 1);
  }
  std::string path(const std::string& name) const { return folder_.path() + name; }
  void createFile(const std::string& name, const std::string& content) {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // Starts a child that holds `name` open with `access` and `share`, and waits until it does.
  ProcessRef holdInChild(const std::string& name, A access, S share) {
    std::filesystem::remove(path("ready"));
    std::filesystem::remove(path("quit"));
    const ProcessRef child = kxtest::startChild(
        "hold-file", {path(name), path("ready"), path("quit"), std::to_string(static_cast<uint32_t>(access)),
                      std::to_string(static_cast<uint32_t>(share))});
    EXPECT_TRUE(kxtest::waitForFile(path("ready")));
    return child;
  }
  void letChildEnd(const ProcessRef& child) {
    kxtest::writeFile(path("quit"));
    ASSERT_EQ(WaitForProcess(child, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(GetExitCodeProcess(child), 0u);
  }
  kxtest::TempFolder folder_;
};

TEST_F(FileTest, ShareModesDecideWhetherASecondOpenSucceeds) {
  struct Case {
    A firstAccess;
    S firstShare;
    A secondAccess;
    S secondShare;
    D secondDisposition;
    bool allowed;
  } cases[] = {
      {A::Read, S::Read, A::Read, S::Read, D::OpenExisting, true},
      {A::Read, S::Read, A::Write, S::ReadWrite, D::OpenExisting, false},       // first refuses writers
      {A::ReadWrite, S::ReadWrite, A::ReadWrite, S::ReadWrite, D::OpenExisting, true},
      {A::ReadWrite, S::Read, A::Read, S::Read, D::OpenExisting, false},        // second refuses the writer
      {A::ReadWrite, S::Read, A::Read, S::ReadWrite, D::OpenExisting, true},
      {A::Read, S::None, A::Read, S::ReadWrite, D::OpenExisting, false},        // exclusive
      {A::ReadWrite, S::ReadWrite, A::Write, S::ReadWrite, D::CreateAlways, false},  // truncation needs share-delete
      {A::ReadWrite, S::ReadWrite | S::Delete, A::Write, S::ReadWrite, D::CreateAlways, true},
      {A::Read, S::Read | S::Delete, A::Write, S::ReadWrite, D::TruncateExisting, false},  // and share-write
      {A::Read, S::ReadWrite, A::ReadWrite, S::ReadWrite, D::OpenAlways, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    createFile("f.KVE", "data");
    File first = File::Open(path("f.KVE"), c.firstAccess, c.firstShare, D::OpenExisting);
    ASSERT_TRUE(first) << i;
    File second = File::Open(path("f.KVE"), c.secondAccess, c.secondShare, c.secondDisposition);
    EXPECT_EQ(second.isOpen(), c.allowed) << "case " << i;
    if (!c.allowed) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case " << i;
      EXPECT_EQ(first.size(), 4) << "a refused open must not truncate, case " << i;
    }
    ++i;
  }
  // Once the holder closes, the same open succeeds.
  File held = File::Open(path("f.KVE"), A::Read, S::None, D::OpenExisting);
  ASSERT_TRUE(held);
  EXPECT_FALSE(File::Open(path("f.KVE"), A::Read, S::ReadWrite, D::OpenExisting));
  held.close();
  EXPECT_TRUE(File::Open(path("f.KVE"), A::Read, S::ReadWrite, D::OpenExisting));
}

// Share modes hold between processes whatever runtime folders they were started with (the
// folder of locks and the message bus differs with XDG_RUNTIME_DIR or KX_RUNTIME_DIR), and
// without a usable runtime folder at all.
TEST_F(FileTest, FilesHeldByAnotherProcessAreProtectedWhateverItsRuntimeFolder) {
  struct Runtime {
    const char* what;
    std::string child;  // the child's runtime folder
    std::string own;    // this process's during the checks
  } runtimes[] = {
      {"same runtime folder", path("run"), path("run")},
      {"other runtime folder", path("run-child"), path("run")},
      {"no usable runtime folder here", path("run-child"), path("plain-file/run")},
  };
  createFile("plain-file", "");
  for (const Runtime& r : runtimes) {
    SCOPED_TRACE(r.what);
    // A live recording's side file: neither deleted, moved nor truncated from outside; opened
    // the way the other side does (existing, shared read and write) it is.
    createFile("rec.KVE", std::string(12, 'x'));
    setenv("KX_RUNTIME_DIR", r.child.c_str(), 1);
    ProcessRef child = holdInChild("rec.KVE", A::ReadWrite, S::ReadWrite);
    setenv("KX_RUNTIME_DIR", r.own.c_str(), 1);
    EXPECT_FALSE(DeleteFile(path("rec.KVE")));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFile(path("rec.KVE"), path("other.KVE")));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(File::Open(path("rec.KVE"), A::ReadWrite, S::ReadWrite, D::CreateAlways));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    createFile("save.KVE", "new");
    EXPECT_FALSE(MoveFileEx(path("save.KVE"), path("rec.KVE"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    struct stat st {};
    ASSERT_EQ(stat(path("rec.KVE").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 12) << "the held side file keeps its marks";
    EXPECT_TRUE(File::Open(path("rec.KVE"), A::ReadWrite, S::ReadWrite, D::OpenExisting)) << GetLastError();
    letChildEnd(child);
    EXPECT_TRUE(DeleteFile(path("rec.KVE"))) << GetLastError();

    // A data file the writer holds (sharing read only): readers sharing write get in, a second
    // writer does not (a save's reopen for writing).
    createFile("RUN1.KVR", "data");
    setenv("KX_RUNTIME_DIR", r.child.c_str(), 1);
    child = holdInChild("RUN1.KVR", A::ReadWrite, S::Read);
    setenv("KX_RUNTIME_DIR", r.own.c_str(), 1);
    EXPECT_TRUE(File::Open(path("RUN1.KVR"), A::Read, S::ReadWrite, D::OpenExisting)) << GetLastError();
    EXPECT_FALSE(File::Open(path("RUN1.KVR"), A::ReadWrite, S::Read, D::OpenExisting));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(File::Open(path("RUN1.KVR"), A::Read, S::Read, D::OpenExisting)) << "it refuses the writer";
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    letChildEnd(child);
    EXPECT_TRUE(File::Open(path("RUN1.KVR"), A::ReadWrite, S::Read, D::OpenExisting)) << GetLastError();
  }
  setenv("KX_RUNTIME_DIR", path("run").c_str(), 1);
}

TEST_F(FileTest, LocksOfAKilledHolderVanish) {
  createFile("rec.KVN", "abc");
  const ProcessRef child = holdInChild("rec.KVN", A::ReadWrite, S::ReadWrite);
  EXPECT_FALSE(DeleteFile(path("rec.KVN")));
  kxtest::killAndReap(child);
  EXPECT_TRUE(DeleteFile(path("rec.KVN"))) << GetLastError();
}

// A replace destroys the file it replaces: it needs what a delete of that file needs, every other
// open of it sharing delete. A refused replace leaves both files as they were.
TEST_F(FileTest, AReplaceChecksTheFileItReplacesLikeADelete) {
  struct Case {
    const char* what;
    bool held;
    A access;
    S share;
    bool allowed;
  } cases[] = {
      {"a live recording's side file", true, A::ReadWrite, S::ReadWrite, false},
      {"a data file its writer holds", true, A::ReadWrite, S::Read, false},
      {"held by a reader sharing delete", true, A::Read, S::ReadWrite | S::Delete, true},
      {"held by nobody", false, A::Read, S::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    createFile("RUN1.KVR", "recorded");
    createFile("other.KVR", "other");
    File holder;
    if (c.held) holder = File::Open(path("RUN1.KVR"), c.access, c.share, D::OpenExisting);
    ASSERT_EQ(holder.isOpen(), c.held);
    EXPECT_EQ(MoveFileEx(path("other.KVR"), path("RUN1.KVR"), MOVEFILE_REPLACE_EXISTING), c.allowed);
    const DWORD error = GetLastError();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path("RUN1.KVR"), &text));
    if (c.allowed) {
      EXPECT_EQ(text, "other");
      EXPECT_FALSE(std::filesystem::exists(path("other.KVR")));
    } else {
      EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
      EXPECT_EQ(text, "recorded");
      EXPECT_TRUE(holder && SameFile(path("RUN1.KVR"), "/proc/self/fd/" + std::to_string(holder.fd())))
          << "the held file keeps its name";
      EXPECT_TRUE(std::filesystem::exists(path("other.KVR")));
    }
  }
}

// Runs a chosen step once, right after the first open of a chosen name: what another program
// does between an operation's look at a name and its share check.
struct BetweenLookAndCheck {
  static inline std::string name;
  static inline std::function<void()> step;
  static int open(const char* path, int flags, unsigned mode) {
    const int fd = realSyscalls().open(path, flags, mode);
    if (step && name == path) std::exchange(step, nullptr)();
    return fd;
  }
};

// An open, a delete and a replace look at a name and then check the share modes of the file they
// found: a delete or rename of that name in between must not let them act on a file the name no
// longer leads to (an open of a file without a name, a delete or replace past a holder).
TEST_F(FileTest, ANameThatChangesBeforeTheShareCheckIsLookedAtAgain) {
  File holder;
  const std::string p = path("RUN1.KVE");
  // Another file takes the name and is held without share-delete, as a recording reopens it.
  auto heldFileTakesTheName = [&] {
    ASSERT_EQ(::rename(path("saved.KVE").c_str(), p.c_str()), 0);
    holder = File::Open(p, A::ReadWrite, S::ReadWrite, D::OpenExisting);
    ASSERT_TRUE(holder);
  };
  auto nameLeadsTo = [&](const File& f) { return f && SameFile(p, "/proc/self/fd/" + std::to_string(f.fd())); };
  struct Case {
    const char* what;
    std::function<void()> between;
    std::function<void()> operation;
  } cases[] = {
      {"an open of an existing file, deleted in between",
       [&] { ASSERT_TRUE(DeleteFile(p)); },
       [&] {
         File f = File::Open(p, A::ReadWrite, S::ReadWrite, D::OpenExisting);
         EXPECT_FALSE(f) << "an open of a file without a name";
         EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
       }},
      {"an open that creates when missing, deleted in between",
       [&] { ASSERT_TRUE(DeleteFile(p)); },
       [&] {
         File f = File::Open(p, A::ReadWrite, S::ReadWrite, D::OpenAlways);
         ASSERT_TRUE(f);
         EXPECT_TRUE(nameLeadsTo(f)) << "the name leads to the opened file";
       }},
      {"a delete, the name taken by a held file in between", heldFileTakesTheName,
       [&] {
         EXPECT_FALSE(DeleteFile(p));
         EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
         EXPECT_TRUE(nameLeadsTo(holder));
       }},
      {"a replace, the name taken by a held file in between", heldFileTakesTheName,
       [&] {
         EXPECT_FALSE(MoveFileEx(path("new.KVE"), p, MOVEFILE_REPLACE_EXISTING));
         EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
         EXPECT_TRUE(nameLeadsTo(holder));
       }},
  };
  Syscalls table = realSyscalls();
  table.open = &BetweenLookAndCheck::open;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    holder = File();
    createFile("RUN1.KVE", "first");
    createFile("saved.KVE", "saved");
    createFile("new.KVE", "new");
    BetweenLookAndCheck::name = p;
    BetweenLookAndCheck::step = c.between;
    {
      ScopedSyscalls hooked(table);
      c.operation();
    }
    EXPECT_FALSE(BetweenLookAndCheck::step) << "the step ran";
    BetweenLookAndCheck::step = nullptr;
  }
}

// Renames of one source that fail with EXDEV, as between two file systems; and a step that runs
// once when the source is opened to be copied, as a file is opened (links followed, unlike the
// looks of a delete or a rename).
struct OtherFileSystem {
  static inline std::string source;
  static inline std::function<void()> onCopy;
  static int rename(const char* from, const char* to) {
    if (source != from) return realSyscalls().rename(from, to);
    errno = EXDEV;
    return -1;
  }
  static int open(const char* path, int flags, unsigned mode) {
    const int fd = realSyscalls().open(path, flags, mode);
    if (onCopy && source == path && !(flags & O_NOFOLLOW)) std::exchange(onCopy, nullptr)();
    return fd;
  }
};

// A move to another file system copies and then deletes the source. When the source turns out to
// be held without share-delete, the move fails and leaves the destination as it was.
TEST_F(FileTest, AMoveAcrossFileSystemsLeavesTheDestinationWhenTheSourceIsHeld) {
  Syscalls table = realSyscalls();
  table.rename = &OtherFileSystem::rename;
  table.open = &OtherFileSystem::open;
  for (const bool sourceHeld : {false, true}) {
    SCOPED_TRACE(sourceHeld ? "source held" : "source free");
    std::filesystem::remove_all(path("moves"));
    std::filesystem::create_directories(path("moves"));
    createFile("moves/RUN1.KVR", "source");
    createFile("moves/RUN2.KVR", "destination");
    File holder;
    OtherFileSystem::source = path("moves/RUN1.KVR");
    // A reader that refuses deletion (and lets the copy read) opens the source once the move
    // has found it free.
    OtherFileSystem::onCopy = [&] {
      if (sourceHeld) holder = File::Open(path("moves/RUN1.KVR"), A::Read, S::Read, D::OpenExisting);
    };
    bool moved;
    {
      ScopedSyscalls hooked(table);
      moved = MoveFileEx(path("moves/RUN1.KVR"), path("moves/RUN2.KVR"), MOVEFILE_REPLACE_EXISTING);
    }
    EXPECT_EQ(moved, !sourceHeld);
    const DWORD error = GetLastError();
    EXPECT_FALSE(OtherFileSystem::onCopy) << "the source was copied";
    EXPECT_EQ(holder.isOpen(), sourceHeld);
    std::string destination, source;
    EXPECT_TRUE(ReadWholeFile(path("moves/RUN2.KVR"), &destination));
    if (sourceHeld) {
      EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
      EXPECT_EQ(destination, "destination") << "the destination as it was";
      EXPECT_TRUE(ReadWholeFile(path("moves/RUN1.KVR"), &source));
      EXPECT_EQ(source, "source");
    } else {
      EXPECT_EQ(destination, "source");
      EXPECT_FALSE(std::filesystem::exists(path("moves/RUN1.KVR")));
    }
    EXPECT_EQ(FindFiles(path("moves/*")).size(), sourceHeld ? 2u : 1u) << "no copy left behind";
  }
}

// Two opens that race for one file with modes that exclude each other: exactly one gets it,
// however often they meet (the gate lets one check-and-take run at a time).
TEST_F(FileTest, OfTwoRacingExclusiveOpensExactlyOneWins) {
  createFile("race.KVR", "x");
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> ready{0};
    File got[2];
    auto open = [&](int i) {
      ++ready;
      while (ready.load() < 2) {
      }
      got[i] = File::Open(path("race.KVR"), A::ReadWrite, S::None, D::OpenExisting);
    };
    std::thread a(open, 0), b(open, 1);
    a.join();
    b.join();
    ASSERT_EQ(got[0].isOpen() + got[1].isOpen(), 1) << "round " << round;
  }
}

// A pipe or a device named where a file is expected is refused at once with 5, however it is
// opened: the open of a pipe would otherwise wait for its other end for ever.
TEST_F(FileTest, PipesAndDevicesAreRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(path("A.KVR").c_str(), 0600), 0);
  const std::string pipe = path("A.KVR");
  const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
      {"pipe, read", [&] { return File::Open(pipe, A::Read, S::ReadWrite, D::OpenExisting).isOpen(); }},
      {"pipe, write", [&] { return File::Open(pipe, A::Write, S::Read, D::OpenExisting).isOpen(); }},
      {"pipe, read-write", [&] { return File::Open(pipe, A::ReadWrite, S::Read, D::OpenAlways).isOpen(); }},
      {"pipe, created again", [&] { return File::Open(pipe, A::Write, S::None, D::CreateAlways).isOpen(); }},
      {"pipe, truncated", [&] { return File::Open(pipe, A::Write, S::None, D::TruncateExisting).isOpen(); }},
      {"pipe, read whole", [&] { std::string text; return ReadWholeFile(pipe, &text); }},
      {"device, read", [&] { return File::Open("/dev/null", A::Read, S::ReadWrite, D::OpenExisting).isOpen(); }},
      {"device, write", [&] { return File::Open("/dev/null", A::Write, S::ReadWrite, D::OpenAlways).isOpen(); }},
  };
  for (const auto& [what, open] : cases) {
    SCOPED_TRACE(what);
    auto opened = std::async(std::launch::async, [&open = open] {
      const bool isOpen = open();
      return std::make_pair(isOpen, GetLastError());
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waits";
      const int otherEnd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);  // lets it go
      opened.wait();
      ::close(otherEnd);
      continue;
    }
    const auto [isOpen, error] = opened.get();
    EXPECT_FALSE(isOpen);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  }
  EXPECT_FALSE(File::Open(pipe, A::Write, S::None, D::CreateNew));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(DeleteFile(pipe)) << GetLastError();
}

// A write replacement that fails the Nth call with a chosen errno, or shortens writes.
struct FaultyWrites {
  static inline int callsLeft = 0;
  static inline int error = 0;
  static inline bool halve = false;
  static long write(int fd, const void* buffer, size_t count) {
    if (halve && count > 1) count /= 2;
    if (callsLeft > 0 && --callsLeft == 0) {
      errno = error;
      return -1;
    }
    return realSyscalls().write(fd, buffer, count);
  }
};

TEST_F(FileTest, NthWriteFailingWithDiskFullGivesACleanError) {
  const std::string chunk(1000, 'k');
  for (int n = 1; n <= 4; ++n) {
    File f = File::Open(path("data.KVR"), A::Write, S::Read, D::CreateAlways, FileFlags::WriteThrough);
    ASSERT_TRUE(f);
    Syscalls table = realSyscalls();
    table.write = &FaultyWrites::write;
    FaultyWrites::callsLeft = n;
    FaultyWrites::error = ENOSPC;
    FaultyWrites::halve = false;
    ScopedSyscalls faulty(table);
    int good = 0;
    for (int i = 0; i < 4; ++i) {
      DWORD done = 77;
      if (!f.write(chunk.data(), chunk.size(), &done)) {
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL) << n;
        EXPECT_EQ(done, 0u);
        break;
      }
      EXPECT_EQ(done, chunk.size());
      ++good;
    }
    EXPECT_EQ(good, n - 1);
    EXPECT_EQ(f.size(), int64_t(good) * 1000) << "nothing half-written";
    EXPECT_TRUE(f.close());
  }
}

TEST_F(FileTest, ShortAndInterruptedWritesAreCompleted) {
  File f = File::Open(path("data.KVR"), A::ReadWrite, S::Read, D::CreateAlways);
  ASSERT_TRUE(f);
  Syscalls table = realSyscalls();
  table.write = &FaultyWrites::write;
  FaultyWrites::callsLeft = 2;
  FaultyWrites::error = EINTR;
  FaultyWrites::halve = true;
  {
    ScopedSyscalls faulty(table);
    const std::string text = "0123456789abcdef";
    DWORD done = 0;
    ASSERT_TRUE(f.write(text.data(), text.size(), &done));
    EXPECT_EQ(done, text.size());
  }
  char back[16];
  DWORD got = 0;
  ASSERT_EQ(f.seek(0), 0);
  ASSERT_TRUE(f.read(back, sizeof back, &got));
  EXPECT_EQ(std::string(back, got), "0123456789abcdef");
}

// A gather write whose calls come back short (a piece cut in the middle, or whole pieces and a
// part of the next), interrupted, and failing part-way: the pieces land in order, and a failure
// reports what was written.
struct FaultyGatherWrites {
  static inline int call = 0;
  static inline int failAt = 0;
  static long writev(int fd, const struct ::iovec* pieces, int count) {
    ++call;
    if (call == failAt) return errno = ENOSPC, -1;
    if (call == 2) return errno = EINTR, -1;
    const size_t first = pieces[0].iov_len;  // 3 bytes past the first piece when there is more
    const size_t cut = count > 1 ? first + 3 : (first + 1) / 2;
    size_t sum = 0;
    std::vector<struct ::iovec> some;
    for (int i = 0; i < count && sum < cut; ++i) {
      some.push_back(pieces[i]);
      some.back().iov_len = std::min(pieces[i].iov_len, cut - sum);
      sum += some.back().iov_len;
    }
    return realSyscalls().writev(fd, some.data(), static_cast<int>(some.size()));
  }
};

TEST_F(FileTest, GatherWritesLandInOrderThroughShortAndFailedCalls) {
  const std::string a = "0123456789", b = "abcdefghij", c = "KLMNOPQRST";
  const File::Piece pieces[] = {{a.data(), 10}, {b.data(), 10}, {nullptr, 0}, {c.data(), 10}};
  Syscalls table = realSyscalls();
  table.writev = &FaultyGatherWrites::writev;
  for (const int failAt : {0, 4}) {
    File f = File::Open(path("data.KVR"), A::ReadWrite, S::Read, D::CreateAlways);
    ASSERT_TRUE(f);
    FaultyGatherWrites::call = 0;
    FaultyGatherWrites::failAt = failAt;
    DWORD done = 77;
    bool written;
    {
      ScopedSyscalls faulty(table);
      written = f.writeGather(pieces, &done);
    }
    std::string back(40, '\0');
    DWORD got = 0;
    ASSERT_EQ(f.seek(0), 0);
    ASSERT_TRUE(f.read(back.data(), 40, &got));
    back.resize(got);
    if (failAt == 0) {
      EXPECT_TRUE(written);
      EXPECT_EQ(done, 30u);
      EXPECT_EQ(back, a + b + c);
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
      EXPECT_EQ(done, got) << "the bytes written before the failure";
      EXPECT_EQ(back, (a + b + c).substr(0, got));
      EXPECT_GT(got, 0u);
    }
  }
}

// Reads at an offset whose calls come back short, interrupted and failing part-way: the bytes
// arrive in order up to the count or the file's end, a failure reports what was read before it,
// and the file position stays where it was.
struct FaultyPreads {
  static inline int call = 0;
  static inline int failAt = 0;
  static long pread(int fd, void* buffer, size_t count, int64_t offset) {
    ++call;
    if (call == failAt) return errno = EIO, -1;
    if (call == 2) return errno = EINTR, -1;
    return realSyscalls().pread(fd, buffer, std::min<size_t>(count, 3), offset);
  }
};

TEST_F(FileTest, ReadsAtAnOffsetThroughShortInterruptedAndFailedCalls) {
  struct Case {
    const char* name;
    int64_t offset;
    DWORD count;
    int failAt;
    bool read;
    std::string bytes;
  };
  createFile("data.KVR", "0123456789abcdef");
  File f = File::Open(path("data.KVR"), A::Read, S::ReadWrite, D::OpenExisting);
  ASSERT_TRUE(f);
  Syscalls table = realSyscalls();
  table.pread = &FaultyPreads::pread;
  for (const Case& c : {
           Case{"inside", 4, 8, 0, true, "456789ab"},
           Case{"past_the_end", 12, 10, 0, true, "cdef"},
           Case{"at_the_end", 16, 4, 0, true, ""},
           Case{"failing_part_way", 2, 10, 4, false, "234567"},
       }) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(f.seek(1), 1);
    FaultyPreads::call = 0;
    FaultyPreads::failAt = c.failAt;
    std::string back(c.count, '\0');
    DWORD done = 77;
    bool read;
    {
      ScopedSyscalls faulty(table);
      read = f.readAt(c.offset, back.data(), c.count, &done);
    }
    EXPECT_EQ(read, c.read);
    if (!read) { EXPECT_NE(GetLastError(), 0u); }
    EXPECT_EQ(back.substr(0, done), c.bytes);
    EXPECT_EQ(f.position(), 1) << "the position is left alone";
  }
}

TEST_F(FileTest, ErrorCodesOfFailedOpens) {
  createFile("exists.KVR", "x");
  struct Case {
    std::string name;
    A access;
    D disposition;
    DWORD error;
  } cases[] = {
      {"missing.KVR", A::Read, D::OpenExisting, ERROR_FILE_NOT_FOUND},
      {"missing.KVR", A::Write, D::TruncateExisting, ERROR_FILE_NOT_FOUND},
      {"nofolder/x.KVR", A::Read, D::OpenExisting, ERROR_PATH_NOT_FOUND},
      {"nofolder/x.KVR", A::Write, D::CreateAlways, ERROR_PATH_NOT_FOUND},
      {"exists.KVR", A::Write, D::CreateNew, ERROR_FILE_EXISTS},
      {"exists.KVR", A::Read, D::TruncateExisting, ERROR_INVALID_PARAMETER},
      {"", A::Read, D::OpenExisting, ERROR_INVALID_PARAMETER},
      {".", A::Read, D::OpenExisting, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(File::Open(c.name.empty() ? "" : path(c.name), c.access, S::ReadWrite, c.disposition)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_FALSE(DeleteFile(path("missing.KVR")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributes(path("nofolder/x")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributes(folder_.path()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileTest, DispositionsCreateTruncateAndKeep) {
  File f = File::Open(path("a.INI"), A::ReadWrite, S::Read, D::OpenAlways);
  ASSERT_TRUE(f);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  f.write("hello", 5, nullptr);
  f.close();
  f = File::Open(path("a.INI"), A::ReadWrite, S::Read, D::OpenAlways);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(f.size(), 5);
  // SetEndOfFile at the current position cuts the rest.
  ASSERT_EQ(f.seek(2), 2);
  ASSERT_TRUE(f.setEnd());
  EXPECT_EQ(f.size(), 2);
  f.close();
  f = File::Open(path("a.INI"), A::Write, S::Read, D::CreateAlways);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(f.size(), 0);
}

// A file in a memory-backed folder says so; the test program's own file, on the build's disk,
// does not.
TEST_F(FileTest, AFileInAMemoryBackedFolderIsInMemory) {
  char folder[] = "/dev/shm/kx-file-XXXXXX";
  if (::mkdtemp(folder) == nullptr) GTEST_SKIP() << "no memory-backed folder";
  const std::string name = std::string(folder) + "/RUN.KVR";
  {
    File f = File::Open(name, A::ReadWrite, S::Read, D::CreateAlways);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.inMemory());
  }
  std::filesystem::remove_all(folder);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  struct statfs fs {};
  ASSERT_EQ(::statfs(self.c_str(), &fs), 0);
  if (fs.f_type == TMPFS_MAGIC) GTEST_SKIP() << "the build lies in a memory-backed folder";
  EXPECT_FALSE(File::Open(self, A::Read, S::ReadWrite, D::OpenExisting).inMemory());
  EXPECT_FALSE(File().inMemory()) << "no file";
}

TEST_F(FileTest, CopyKeepsModeBitsAndHonoursFailIfExists) {
  createFile("KXCOM105", "#!/bin/sh\n");
  ASSERT_EQ(chmod(path("KXCOM105").c_str(), 0755), 0);
  ASSERT_TRUE(CopyFile(path("KXCOM105"), path("copy"), false));
  struct stat st {};
  ASSERT_EQ(stat(path("copy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(CopyFile(path("KXCOM105"), path("copy"), true));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFile(path("KXCOM105"), path("copy"), false)) << "overwrite";
  EXPECT_FALSE(MoveFile(path("KXCOM105"), path("copy")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileEx(path("KXCOM105"), path("copy"), MOVEFILE_REPLACE_EXISTING));
}

TEST_F(FileTest, FilePatternsMatchWithoutRegardToCase) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*.KVR", "run1.kvr", true}, {"*.KVR", "run1.KVE", false}, {"*.*", "KXCOM105", true},
      {"*.*", "a.b", true},        {"RUN?.KVR", "run7.KVR", true}, {"RUN?.KVR", "run10.KVR", false},
      {"*", "", true},             {"a*b*c", "aXXbYYc", true},     {"a*b*c", "aXXbYY", false},
  };
  for (const auto& [pattern, name, match] : cases) EXPECT_EQ(MatchFileName(pattern, name), match) << pattern << " " << name;
  createFile("B.KVR", "");
  createFile("a.kvr", "");
  createFile("c.KVE", "");
  const auto found = FindFiles(path("*.KVR"));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "B.KVR");
  EXPECT_EQ(found[1].name, "a.kvr");
  EXPECT_TRUE(FindFiles(path("*.XYZ")).empty());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace plat
