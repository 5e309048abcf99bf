// Profile files: case-insensitive sections and keys, values cut to the buffer, bare names in the
// configuration folder, CR LF on write, deletions and the section and key lists; a rewrite
// stopped part-way, and the permissions and links of the file rewritten.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini_file.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

// Child: sets keys <prefix>0 ... <prefix>29 of one profile, one write each.
int writeKeys(const std::vector<std::string>& args) {
  // The profile is rewritten once per key, which gives two such children many chances to overlap;
  // the first failed write ends the child with exit code 1.
  for (int i = 0; i < 30; ++i) {
    const std::string key = args.at(1) + std::to_string(i);
    if (!WritePrivateProfileString("Shared", key.c_str(), "1", args.at(0).c_str())) return 1;
  }
  return 0;
}

// Initializing this variable makes the call before main starts the tests. The role name must match
// the one handed to startChild below.
static const bool kRoles = kxtest::runChildRoleIfRequested({{"write-keys", writeKeys}});

// A process stopped at its Nth write, sync, deletion or rename: that call and every later one
// fail, so the files stay as the Nth step found them.
long gStopAt = 0, gSteps = 0;
// The count goes up before the comparison: with gStopAt at 3, steps 1 and 2 go through and step 3
// fails. Using >= instead of == makes later calls fail too, so clean-up after the failure cannot
// take place, as in a process that has died.
bool stopsNow() { return ++gSteps >= gStopAt; }
// Starts a new count and returns a copy of the real table with the calls that change files
// replaced. The replacements capture nothing, so they share their count through the two globals,
// and one such table can be in use at a time. Calls not replaced here, such as opening a file,
// still work and are not counted.
Syscalls stoppedAtStep(long n) {
  gStopAt = n;
  gSteps = 0;
  Syscalls calls = realSyscalls();
  calls.write = [](int fd, const void* b, size_t count) -> long {
    // The comma expression sets errno first and then yields -1, the way a failing system call
    // reports itself.
    return stopsNow() ? (errno = EIO, -1) : realSyscalls().write(fd, b, count);
  };
  calls.pwrite = [](int fd, const void* b, size_t count, int64_t at) -> long {
    return stopsNow() ? (errno = EIO, -1) : realSyscalls().pwrite(fd, b, count, at);
  };
  calls.fsync = [](int fd) { return stopsNow() ? (errno = EIO, -1) : realSyscalls().fsync(fd); };
  calls.fdatasync = [](int fd) { return stopsNow() ? (errno = EIO, -1) : realSyscalls().fdatasync(fd); };
  calls.unlink = [](const char* path) { return stopsNow() ? (errno = EIO, -1) : realSyscalls().unlink(path); };
  calls.rename = [](const char* from, const char* to) {
    return stopsNow() ? (errno = EIO, -1) : realSyscalls().rename(from, to);
  };
  calls.renameat2 = [](const char* from, const char* to, unsigned flags) {
    return stopsNow() ? (errno = EIO, -1) : realSyscalls().renameat2(from, to, flags);
  };
  return calls;
}

class IniFileTest : public ::testing::Test {
 protected:
  // Declared before folder_, so it is destroyed after it: the temporary folder goes first, then
  // the guard.
  kxtest::EnvironmentGuard environment_{"KX_CONFIG_DIR", "KX_RUNTIME_DIR", "KX_PORT_DIR", "KX_SYSFS_ROOT"};
  void SetUp() override {
    // Bare profile names resolve against this folder, so tests that pass just "ZODAROZ.INI" stay
    // inside it.
    setenv("KX_CONFIG_DIR", folder_.path().c_str(), 1);
    setenv("KX_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
  }
  std::string readRaw(const std::string& name) {
    // Binary mode keeps CR and LF as they are on disk, which the exact comparisons of file
    // contents depend on.
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string get(const char* section, const char* key, const char* def = "", DWORD size = 256,
                  const char* file = "ZODAROZ.INI") {
    // The filler is not NUL, so text the call failed to write would show in the result. The
    // returned count leaves out the closing NUL and alone decides how much is kept.
    std::string buf(size, '\x7f');
    const DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file);
    return buf.substr(0, n);
  }
  kxtest::TempFolder folder_;
};

TEST_F(IniFileTest, RoundTripWithMixedCaseAndCrLf) {
  ASSERT_TRUE(WritePrivateProfileString("Tools", "TEXT1", "&Playback", "ZODAROZ.INI"));
  ASSERT_TRUE(WritePrivateProfileString("tools", "f1", "KIVREL32.EXE -A", "ZODAROZ.INI"));
  ASSERT_TRUE(WritePrivateProfileString("Global", "Device", "KX105NT.DLL", "ZODAROZ.INI"));
  ASSERT_TRUE(WritePrivateProfileString("TOOLS", "Text1", "&Viewer", "zodaroz.ini"));  // replaces

  // The section keeps the spelling of its first write, while the replaced key takes that of the
  // last one, Text1, and stays in its old place before f1. The lower-case file name reached the
  // same file.
  EXPECT_EQ(readRaw("ZODAROZ.INI"), "[Tools]\r\nText1=&Viewer\r\nf1=KIVREL32.EXE -A\r\n[Global]\r\nDevice=KX105NT.DLL\r\n");
  EXPECT_EQ(get("TOOLS", "text1"), "&Viewer");
  EXPECT_EQ(get("tools", "F1"), "KIVREL32.EXE -A");
  EXPECT_EQ(GetPrivateProfileInt("Tools", "AUTOSTART", 7, "ZODAROZ.INI"), 7);
  ASSERT_TRUE(WritePrivateProfileString("Tools", "AUTOSTART", "-12 apples", "ZODAROZ.INI"));
  // The leading number is read and the text after it ignored, so "-12 apples" gives -12. A value
  // with no number, like "none" below, gives the default just as a missing key does.
  EXPECT_EQ(GetPrivateProfileInt("TOOLS", "autostart", 7, "ZODAROZ.INI"), -12);
  ASSERT_TRUE(WritePrivateProfileString("Tools", "AUTOSTART", "none", "ZODAROZ.INI"));
  EXPECT_EQ(GetPrivateProfileInt("TOOLS", "autostart", 7, "ZODAROZ.INI"), 7);
}

TEST_F(IniFileTest, ReadsHandWrittenFilesAndKeepsWhatItDoesNotChange) {
  std::ofstream(folder_ / "setup.ini", std::ios::binary)
      << "; remote devices\n[Global]\n  Port = 5 \nName=\"quoted value\"\nport=6\n\n[Other]\nx=1\n";
  EXPECT_EQ(get("global", "PORT", "", 256, "SETUP.INI"), "5") << "first key wins, blanks trimmed";
  EXPECT_EQ(get("Global", "name", "", 256, "SETUP.INI"), "quoted value");
  EXPECT_EQ(get("Global", "missing", "dflt   ", 256, "SETUP.INI"), "dflt") << "default loses trailing blanks";
  // A null default reads as an empty string.
  EXPECT_EQ(get("Nowhere", "x", nullptr, 256, "SETUP.INI"), "");

  ASSERT_TRUE(WritePrivateProfileString("Global", "New", "1", "SETUP.INI"));
  // The new key goes after the last entry of its section, before the blank line that separates it
  // from the next. Comments, indentation, quotes and the duplicate port line survive; the line
  // ends change from LF to CR LF.
  EXPECT_EQ(readRaw("setup.ini"),
            "; remote devices\r\n[Global]\r\n  Port = 5 \r\nName=\"quoted value\"\r\nport=6\r\nNew=1\r\n\r\n[Other]\r\nx=1\r\n");
}

TEST_F(IniFileTest, ValuesAreCutToTheCallersBuffer) {
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "0123456789", "cut.ini"));
  // Each case holds size, text and returned count. The size includes the closing NUL: size 10
  // leaves room for nine characters, and size 1 for the NUL alone.
  const std::tuple<DWORD, std::string, DWORD> cases[] = {{11, "0123456789", 10}, {10, "012345678", 9}, {4, "012", 3},
                                                         {1, "", 0}};
  for (const auto& [size, expected, count] : cases) {
    // Four extra bytes after the stated size serve as a fence; the first of them must still be '#'
    // afterwards.
    std::string buf(size + 4, '#');
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buf.data(), size, "cut.ini"), count) << size;
    EXPECT_EQ(std::string(buf.c_str()), expected) << size;
    EXPECT_EQ(buf[size], '#') << "nothing written past the buffer, size " << size;
  }
}

TEST_F(IniFileTest, SectionAndKeyListsAndDeletion) {
  WritePrivateProfileString("A", "one", "1", "list.ini");
  WritePrivateProfileString("A", "two", "2", "list.ini");
  WritePrivateProfileString("B", "three", "3", "list.ini");
  char buf[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "list.ini");
  // A null section lists the section names. The count 4 covers "A\0B\0" but not the final NUL, so
  // n + 1 takes that in as well. The expected string needs its explicit length, since it would
  // otherwise end at the first NUL.
  EXPECT_EQ(std::string(buf, n + 1), std::string("A\0B\0\0", 5));
  n = GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, "list.ini");
  EXPECT_EQ(std::string(buf, n + 1), std::string("one\0two\0\0", 9));
  // Size 6 leaves four characters, "one" and its NUL, followed by the two closing NULs at
  // positions 4 and 5.
  n = GetPrivateProfileString("a", nullptr, "", buf, 6, "list.ini");
  EXPECT_EQ(n, 4u) << "a cut list returns size - 2";
  EXPECT_EQ(buf[4], 0);
  EXPECT_EQ(buf[5], 0);

  // A null value deletes the key; a null key, further down, deletes the whole section with its
  // header.
  ASSERT_TRUE(WritePrivateProfileString("A", "one", nullptr, "list.ini"));
  EXPECT_EQ(get("A", "one", "gone", 64, "list.ini"), "gone");
  EXPECT_EQ(get("A", "two", "", 64, "list.ini"), "2");
  ASSERT_TRUE(WritePrivateProfileString("a", nullptr, nullptr, "list.ini"));
  EXPECT_EQ(get("A", "two", "gone", 64, "list.ini"), "gone");
  EXPECT_EQ(readRaw("list.ini"), "[B]\r\nthree=3\r\n");
}

// Every buffer size, also those where a name ends on the last character place: the list is cut
// to size - 2 characters and closed by two NULs, and nothing is written past the buffer.
TEST_F(IniFileTest, NameListsAreCutToEveryBufferSize) {
  WritePrivateProfileString("L", "one", "1", "names.ini");
  WritePrivateProfileString("L", "three", "3", "names.ini");
  WritePrivateProfileString("L", "x", "4", "names.ini");
  const std::string full("one\0three\0x\0\0", 13);
  // The full list takes 13 bytes, so the loop runs from 1 to 15 and covers both sides of the fit.
  // Size 12 keeps ten characters, "one\0three\0", and the two closing NULs.
  for (DWORD size = 1; size <= full.size() + 2; ++size) {
    std::string buf(size + 16, '#');
    const DWORD n = GetPrivateProfileString("L", nullptr, "", buf.data(), size, "names.ini");
    const bool fits = size >= full.size();
    const std::string expected =
        size == 1 ? std::string(1, '\0') : fits ? full : full.substr(0, size - 2) + std::string(2, '\0');
    // A complete list returns 12, its size without the last NUL. Raising size to at least 2 before
    // subtracting keeps the unsigned result at 0 for size 1 instead of wrapping round.
    EXPECT_EQ(n, fits ? full.size() - 1 : std::max<DWORD>(size, 2) - 2) << "size " << size;
    EXPECT_EQ(buf.substr(0, expected.size()), expected) << "size " << size;
    EXPECT_EQ(buf.substr(size), std::string(16, '#')) << "nothing written past the buffer, size " << size;
  }
}

TEST_F(IniFileTest, SeveralValuesInOneRewrite) {
  ASSERT_TRUE(WritePrivateProfileString("S", "old", "x", "many.ini"));
  ASSERT_TRUE(WritePrivateProfileString("T", "keep", "1", "many.ini"));
  ASSERT_TRUE(WritePrivateProfileValues(
      "s", {{"a", "1"}, {"OLD", std::nullopt}, {"b", "2"}, {"a", "3"}, {"missing", std::nullopt}},
      "many.ini"));
  // The changes apply in order: the second value for a replaces the first in place, OLD removes
  // old whatever its case, and removing a key that does not exist is no failure. New keys land in
  // their own section, ahead of [T].
  EXPECT_EQ(readRaw("many.ini"), "[S]\r\na=3\r\nb=2\r\n[T]\r\nkeep=1\r\n");
  ASSERT_TRUE(WritePrivateProfileValues("New", {{"k", "v"}}, "many.ini"));
  EXPECT_EQ(get("New", "k", "", 64, "many.ini"), "v");
  EXPECT_FALSE(WritePrivateProfileValues("S", {{"k", "v"}}, (folder_ / "none/x.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(IniFileTest, NamesWithAFolderStayWhereTheyAre) {
  const std::string path = folder_ / "sub";
  ASSERT_EQ(system(("mkdir -p " + path).c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", (path + "/AUTO.INI").c_str()));
  EXPECT_EQ(readRaw("sub/AUTO.INI"), "[S]\r\nk=v\r\n");
  EXPECT_EQ(ProfilePath("ZODAROZ.INI"), folder_ / "ZODAROZ.INI");
  // A missing folder fails with the path error and leaves nothing behind.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (folder_ / "none/x.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The profile a user keeps elsewhere and links to, readable by the group only: a rewrite stopped
// at any of its steps (N = 1, 2, ...) leaves the old value or the new one, and the next rewrite
// leaves nothing beside the profile; the link stays a link to it and the profile keeps its
// permissions.
TEST_F(IniFileTest, ARewriteStoppedPartWayLeavesTheOldOrTheNewProfile) {
  namespace fs = std::filesystem;
  // The profile gets a folder of its own, so that the link and other files of the fixture do not
  // appear when the folder is listed below.
  const fs::path kept = folder_ / "kept";
  fs::create_directories(kept);
  const std::string profile = kept / "ZODAROZ.INI";
  const std::string link = folder_ / "LINK.INI";
  ASSERT_TRUE(WritePrivateProfileString("Global", "DLLName", "old", profile.c_str()));
  ASSERT_EQ(chmod(profile.c_str(), 0640), 0);
  fs::create_symlink(profile, link);
  const auto value = [&] { return get("Global", "DLLName", "", 64, link.c_str()); };
  bool completed = false;
  // The number of steps a rewrite takes need not be known. If it took four, n = 1 to 4 would stop
  // it and n = 5 would let it finish. The limit of 50 ends the loop if that never happens, and the
  // check after it then fails.
  for (long n = 1; n < 50 && !completed; ++n) {
    SCOPED_TRACE(n);
    {
      ScopedSyscalls stopped(stoppedAtStep(n));
      // The result is ignored because a stop may come before or after the new profile is in place;
      // the value read back decides.
      WritePrivateProfileString("Global", "DLLName", "new", link.c_str());
      // Fewer steps than n means that no call was made to fail, so this rewrite ran to its end.
      completed = gSteps < n;
    }
    // Read after the scope of the stopped calls has closed.
    const std::string after = value();
    EXPECT_TRUE(after == "old" || after == "new") << after;
    EXPECT_TRUE(!completed || after == "new");
    // This has two uses: it must succeed despite whatever the stopped rewrite left behind, and it
    // restores "old" so that the next n starts from the same state.
    ASSERT_TRUE(WritePrivateProfileString("Global", "DLLName", "old", link.c_str()));
    EXPECT_EQ(value(), "old");
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(kept)) beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"ZODAROZ.INI"});
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(stat(profile.c_str(), &st), 0);
    // The mask removes the file type and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_TRUE(completed);
}

// A write replaces one key in a file both processes share. If both read the same contents and then
// wrote, the later one would drop the other's key, so reading and writing must happen as one unit
// across processes.
TEST_F(IniFileTest, WritersInTwoProcessesKeepEachOthersKeys) {
  const std::string file = folder_ / "shared.ini";
  const ProcessRef a = kxtest::startChild("write-keys", {file, "a"});
  const ProcessRef b = kxtest::startChild("write-keys", {file, "b"});
  for (const ProcessRef& child : {a, b}) {
    // Both children must have ended before the profile is checked; exit code 0 says that none of
    // their writes reported failure.
    ASSERT_EQ(WaitForProcess(child, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(GetExitCodeProcess(child), 0u);
  }
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < 30; ++i) {
      const std::string key = prefix + std::to_string(i);
      // The default 0 differs from the written 1, so a lost key shows up under its own name.
      EXPECT_EQ(GetPrivateProfileInt("Shared", key.c_str(), 0, file.c_str()), 1) << key;
    }
}

}  // namespace
}  // namespace plat
