// Moves keep both files: a move that is refused leaves the source and the target as they were,
// whatever another program does to the target's name while the move runs, whether the source's
// file system lets it go, and whatever is held inside a folder being moved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

using A = FileAccess;
using S = FileShare;
using D = FileDisposition;

class FileMoveTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path() + name; }
  void createFile(const std::string& name, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // The file's contents, or "(none)" when nothing has the name.
  std::string contents(const std::string& name) {
    std::string text;
    return ReadWholeFile(path(name), &text) ? text : "(none)";
  }
  size_t filesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path(folder))) ++n;
    return n;
  }
  bool keepsItsName(const File& f, const std::string& name) {
    return f && SameFile(path(name), "/proc/self/fd/" + std::to_string(f.fd()));
  }
  kxtest::TempFolder folder_;
};

// Another program acting on the target's name while a move runs: once right after the move's
// first look at it, or once right before the rename that gives the source that name. And a
// file system that cannot rename without replacing (renameat2 refused with EINVAL).
struct TargetRace {
  static inline std::string target;
  static inline std::function<void()> afterLook, beforeRename;
  static inline bool noReplaceRefused = false;
  static void runOnce(std::function<void()>& step, const char* path) {
    if (step && target == path) std::exchange(step, nullptr)();
  }
  static int lstat(const char* path, struct ::stat* out) {
    const int rc = realSyscalls().lstat(path, out);
    runOnce(afterLook, path);
    return rc;
  }
  static int rename(const char* from, const char* to) {
    runOnce(beforeRename, to);
    return realSyscalls().rename(from, to);
  }
  static int renameat2(const char* from, const char* to, unsigned flags) {
    runOnce(beforeRename, to);
    if (noReplaceRefused) return errno = EINVAL, -1;
    return realSyscalls().renameat2(from, to, flags);
  }
};

TEST_F(FileMoveTest, AMoveHoldsWhatItDecidedWhileTheTargetsNameChanges) {
  File holder;
  auto appearsFree = [&] { createFile("RUN1.KVR", "appeared"); };
  auto appearsHeld = [&] {
    createFile("RUN1.KVR", "appeared");
    holder = File::Open(path("RUN1.KVR"), A::ReadWrite, S::ReadWrite, D::OpenExisting);
    ASSERT_TRUE(holder);
  };
  struct Case {
    const char* what;
    bool targetThere;
    DWORD flags;
    bool noReplaceRefused;
    std::function<void()> afterLook, beforeRename;
    DWORD error;  // ERROR_SUCCESS: moved
    const char* target;  // the target's contents afterwards
  } cases[] = {
      {"a replace whose target another program deletes after the look", true, MOVEFILE_REPLACE_EXISTING, false,
       [&] { ASSERT_EQ(::unlink(path("RUN1.KVR").c_str()), 0); }, nullptr, ERROR_SUCCESS, "source"},
      {"a move whose target another program creates before the rename", false, 0, false, nullptr, appearsFree,
       ERROR_ALREADY_EXISTS, "appeared"},
      {"a replace whose target appears before the rename, held without share-delete", false,
       MOVEFILE_REPLACE_EXISTING, false, nullptr, appearsHeld, ERROR_SHARING_VIOLATION, "appeared"},
      {"a replace whose target appears before the rename, free", false, MOVEFILE_REPLACE_EXISTING, false, nullptr,
       appearsFree, ERROR_SUCCESS, "source"},
      {"a move to a free name where renames cannot refuse to replace", false, 0, true, nullptr, nullptr,
       ERROR_SUCCESS, "source"},
      {"a move whose target appears before the rename where renames cannot refuse to replace", false, 0, true,
       nullptr, appearsFree, ERROR_ALREADY_EXISTS, "appeared"},
  };
  Syscalls table = realSyscalls();
  table.lstat = &TargetRace::lstat;
  table.rename = &TargetRace::rename;
  table.renameat2 = &TargetRace::renameat2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    holder = File();
    std::filesystem::remove(path("RUN1.KVR"));
    createFile("new.KVR", "source");
    if (c.targetThere) createFile("RUN1.KVR", "target");
    TargetRace::target = path("RUN1.KVR");
    TargetRace::afterLook = c.afterLook;
    TargetRace::beforeRename = c.beforeRename;
    TargetRace::noReplaceRefused = c.noReplaceRefused;
    bool moved;
    {
      ScopedSyscalls hooked(table);
      moved = MoveFileEx(path("new.KVR"), path("RUN1.KVR"), c.flags);
    }
    const DWORD error = GetLastError();
    EXPECT_FALSE(TargetRace::afterLook || TargetRace::beforeRename) << "the other program acted";
    EXPECT_EQ(moved, c.error == ERROR_SUCCESS);
    if (!moved) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(contents("RUN1.KVR"), c.target);
    EXPECT_EQ(contents("new.KVR"), moved ? "(none)" : "source");
    if (holder) {
      EXPECT_TRUE(keepsItsName(holder, "RUN1.KVR"));
    }
    EXPECT_EQ(filesIn(""), moved ? 1u : 2u) << "nothing left beside them";
  }
}

// The source's folder on a file system mounted read-only, apart from the target's: renames
// between the two give EXDEV, and nothing in the source's folder can be renamed or deleted.
struct ReadOnlySource {
  static inline std::string folder;
  static bool inside(const char* path) { return std::string_view(path).starts_with(folder); }
  static int refused(const char* from, const char* to) {
    if (inside(from) != inside(to)) return errno = EXDEV, -1;
    if (inside(from)) return errno = EROFS, -1;
    return 0;
  }
  static int rename(const char* from, const char* to) {
    return refused(from, to) ? -1 : realSyscalls().rename(from, to);
  }
  static int renameat2(const char* from, const char* to, unsigned flags) {
    return refused(from, to) ? -1 : realSyscalls().renameat2(from, to, flags);
  }
  static int unlink(const char* path) { return inside(path) ? (errno = EROFS, -1) : realSyscalls().unlink(path); }
};

// A move to another file system copies the source and deletes it: a source that cannot be
// deleted refuses the move before the target is touched.
TEST_F(FileMoveTest, AMoveFromAReadOnlyFileSystemLeavesBothFiles) {
  Syscalls table = realSyscalls();
  table.rename = &ReadOnlySource::rename;
  table.renameat2 = &ReadOnlySource::renameat2;
  table.unlink = &ReadOnlySource::unlink;
  ReadOnlySource::folder = path("card/");
  for (const bool targetThere : {true, false}) {
    SCOPED_TRACE(targetThere ? "onto a file" : "to a free name");
    std::filesystem::remove_all(path("card"));
    std::filesystem::remove_all(path("disk"));
    createFile("card/RUN1.KVR", "source");
    if (targetThere) createFile("disk/RUN1.KVR", "target");
    std::filesystem::create_directories(path("disk"));
    bool moved;
    {
      ScopedSyscalls hooked(table);
      moved = MoveFileEx(path("card/RUN1.KVR"), path("disk/RUN1.KVR"), MOVEFILE_REPLACE_EXISTING);
    }
    EXPECT_FALSE(moved);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(contents("disk/RUN1.KVR"), targetThere ? "target" : "(none)");
    EXPECT_EQ(contents("card/RUN1.KVR"), "source");
    EXPECT_EQ(filesIn("disk"), targetThere ? 1u : 0u) << "no copy left behind";
    EXPECT_EQ(filesIn("card"), 1u);
  }
}

// A folder's files lose the names they were opened by when it moves: one held without
// share-delete, at any depth, refuses the move as it would refuse its own.
TEST_F(FileMoveTest, AFolderMovesOnlyWhenEveryFileInsideMayBeDeleted) {
  struct Case {
    const char* what;
    const char* held;  // inside "REC"
    S share;
    bool allowed;
  } cases[] = {
      {"a side file held by a live recording", "RUN1.KVE", S::ReadWrite, false},
      {"a data file held in a subfolder", "old/RUN0.KVR", S::Read, false},
      {"a file held by a reader sharing delete", "RUN1.KVE", S::ReadWrite | S::Delete, true},
      {"nothing held", nullptr, S::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path("REC"));
    std::filesystem::remove_all(path("MOVED"));
    createFile("REC/RUN1.KVE", "marks");
    createFile("REC/old/RUN0.KVR", "data");
    File holder;
    if (c.held) holder = File::Open(path("REC/") + c.held, A::ReadWrite, c.share, D::OpenExisting);
    ASSERT_EQ(holder.isOpen(), c.held != nullptr);
    EXPECT_EQ(MoveFile(path("REC"), path("MOVED")), c.allowed);
    if (c.allowed) {
      EXPECT_EQ(contents("MOVED/RUN1.KVE"), "marks");
      EXPECT_FALSE(std::filesystem::exists(path("REC")));
    } else {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      EXPECT_TRUE(keepsItsName(holder, std::string("REC/") + c.held));
      EXPECT_FALSE(std::filesystem::exists(path("MOVED")));
    }
  }
}

}  // namespace
}  // namespace plat
