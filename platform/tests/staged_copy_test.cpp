// The staged copy left beside a file by a save that was stopped: the next save of the file puts
// its own copy in place, and a reader's clean-up removes it, also when the file and its copy may
// only be written by their owner.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/staged_copy.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

void Put(const std::string& path, const std::string& text, mode_t mode) {
  fs::remove(path);
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

std::string Text(const std::string& path) {
  fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Save(const std::string& path, const std::string& text) {
  StagedCopy copy(path);
  return copy.write([&](File& f) {
    DWORD done = 0;
    return f.write(text.data(), static_cast<DWORD>(text.size()), &done) && done == text.size();
  }) && copy.replace();
}

int (*gOpenBefore)(const char*, int, unsigned) = nullptr;

// The opens of a file system that keeps no unnamed files (as some network and user-space ones).
int openWithoutUnnamedFiles(const char* path, int flags, unsigned mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return gOpenBefore(path, flags, mode);
}

// Child: saves args[1] bytes over the file args[0], stopped as args[2] says (markers in the
// folder args[3]); with args[4] "named" in a folder without unnamed files.
int saveStopped(const std::vector<std::string>& args) {
  const std::string text(std::stoul(args.at(1)), 'x');
  kxtest::stopSaveAt(static_cast<kxtest::SaveStop>(std::stoi(args.at(2))), text.size(), args.at(3));
  if (args.at(4) == "named") {
    gOpenBefore = sys().open;
    static Syscalls calls = sys();
    calls.open = openWithoutUnnamedFiles;
    static const ScopedSyscalls withoutUnnamedFiles(calls);
  }
  return Save(args.at(0), text) ? 0 : 1;
}

// Child: saves args[2] copies of the letter args[1] over the file args[0], args[3] times; exits
// with the number of saves refused.
int saveRepeatedly(const std::vector<std::string>& args) {
  const std::string text(std::stoul(args.at(2)), args.at(1).at(0));
  int refused = 0;
  for (int n = std::stoi(args.at(3)); n > 0; --n) refused += Save(args.at(0), text) ? 0 : 1;
  return refused;
}

const bool kRoles =
    kxtest::runChildRoleIfRequested({{"save-stopped", saveStopped}, {"save-repeatedly", saveRepeatedly}});

// Two programs saving the same file at once: every save of each is taken, the file is always one
// of the two contents whole, and nothing is left beside it.
TEST(StagedCopyLeftOver, TwoProgramsSavingOneFileAtOnceEachPutTheirsWholeInPlace) {
  (void)kRoles;
  kxtest::TempFolder folder;
  const std::string file = folder / "KX913.ini";
  Put(file, "earlier", 0644);
  constexpr std::size_t kBytes = 256 * 1024;
  std::vector<plat::ProcessRef> savers;
  for (const char* letter : {"a", "b"})
    savers.push_back(kxtest::startChild("save-repeatedly", {file, letter, std::to_string(kBytes), "40"}));
  for (const plat::ProcessRef& saver : savers) {
    ASSERT_EQ(plat::WaitForProcess(saver, 60000), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(saver), 0u) << "saves refused";
  }
  const std::string text = Text(file);
  EXPECT_TRUE(text == std::string(kBytes, 'a') || text == std::string(kBytes, 'b')) << text.size() << " bytes";
  EXPECT_EQ(kxtest::folderEntries(folder.path()), std::vector<std::string>{"KX913.ini"});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, static_cast<fs::perms>(0644));
}

// A save killed while it writes the new contents, in a folder that allows unnamed files, leaves
// the file as it was and nothing beside it, with no later save or reader needed to clean up; one
// killed on its way to the rename, or in a folder without unnamed files, leaves its copy to the
// next save, which puts its own in place.
TEST(StagedCopyLeftOver, ASaveKilledPartWayLeavesOnlyTheFile) {
  (void)kRoles;
  using kxtest::SaveStop;
  for (const std::string folderKind : {"unnamed", "named"}) {
    for (const SaveStop stop : {SaveStop::killedWhileWriting, SaveStop::killedBeforeRename}) {
      SCOPED_TRACE(folderKind + " " + kxtest::saveStopName(stop));
      kxtest::TempFolder folder, markers;
      const std::string file = folder / "out.CSV";
      Put(file, "earlier rows", 0644);
      const plat::ProcessRef saver = kxtest::startChild(
          "save-stopped",
          {file, std::to_string(1 << 20), std::to_string(static_cast<int>(stop)), markers.path(), folderKind});
      ASSERT_NO_FATAL_FAILURE(kxtest::awaitSaveStop(saver, stop, markers.path()));
      EXPECT_EQ(Text(file), "earlier rows");
      if (stop == SaveStop::killedWhileWriting) {
        const std::vector<std::string> left =
            folderKind == "unnamed" ? std::vector<std::string>{"out.CSV"} : std::vector<std::string>{"out.CSV", "out.CSV.new"};
        EXPECT_EQ(kxtest::folderEntries(folder.path()), left) << "left beside the file";
      }
      ASSERT_TRUE(Save(file, "new rows"));
      EXPECT_EQ(Text(file), "new rows");
      EXPECT_EQ(kxtest::folderEntries(folder.path()), std::vector<std::string>{"out.CSV"}) << "after the next save";
    }
  }
}

TEST(StagedCopyLeftOver, TheNextSaveAndAReaderDealWithACopyLeftBesideTheFile) {
  kxtest::TempFolder folder;
  const std::string file = folder / "KX913.ini";
  for (const mode_t mode : {0600, 0200, 0444}) {
    SCOPED_TRACE(mode);
    Put(file, "old", mode);
    Put(file + ".new", "half of a save that was stoppe", mode);
    ASSERT_TRUE(Save(file, "new")) << "the left-over copy stands in the way of the save";
    EXPECT_FALSE(fs::exists(file + ".new"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << "the file keeps its permissions";
    EXPECT_EQ(Text(file), "new");

    Put(file, "old", mode);
    Put(file + ".new", "half of a save that was stoppe", mode);
    StagedCopy::RemoveLeftOver(file);
    EXPECT_FALSE(fs::exists(file + ".new"));
    EXPECT_EQ(Text(file), "old");
  }
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// A name that leads to a pipe or a folder is never replaced by a plain file: the save is refused
// and the node stays what it was, with no copy beside it.
TEST(StagedCopyTarget, APipeOrAFolderIsRefusedAndLeftAsItWas) {
  kxtest::TempFolder folder;
  const std::string pipe = folder / "pipe", sub = folder / "sub";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(sub);
  for (const std::string& path : {pipe, sub}) {
    SCOPED_TRACE(path);
    const fs::file_type before = fs::symlink_status(path).type();
    EXPECT_FALSE(Save(path, "new"));
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    EXPECT_FALSE(fs::exists(path + ".new"));
  }
}

// A folder that refuses new names while its file may be written (the rights on the folder and
// on the file differ): a whole write still replaces the file's contents, in place, and leaves
// nothing beside it; a file that does not exist there yet is refused.
TEST(StagedCopyTarget, AFolderThatRefusesNewNamesHasItsFileWrittenInPlace) {
  kxtest::TempFolder folder;
  const std::string file = folder / "stats.TXT", absent = folder / "absent.TXT";
  Put(file, "earlier rows, longer than the new text", 0644);
  Syscalls table = realSyscalls();
  table.open = [](const char* path, int flags, unsigned mode) {
    // Such a folder refuses a file without a name in it as well.
    if (((flags & O_CREAT) != 0 && ::access(path, F_OK) != 0) || (flags & O_TMPFILE) == O_TMPFILE) {
      errno = EACCES;
      return -1;
    }
    return realSyscalls().open(path, flags, mode);
  };
  const ScopedSyscalls locked(table);
  const std::string text = "heading\r\n";
  EXPECT_TRUE(StagedCopy::WriteWhole(file, text.data(), text.size()));
  EXPECT_EQ(Text(file), text);
  EXPECT_FALSE(StagedCopy::WriteWhole(absent, text.data(), text.size()));
  EXPECT_FALSE(fs::exists(absent));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "nothing beside the file";
}

}  // namespace
}  // namespace plat
