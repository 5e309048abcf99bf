// System names to disk names, case-insensitive lookup and the path helpers.
#include <gtest/gtest.h>

#include "platform/tests/support/child_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/filenames.h"
#include "platform/folders.h"

namespace fs = std::filesystem;
using namespace plat;

// Extension matching ignores case while the rest of the name keeps its own: kx105nt.dll becomes
// kx105nt.so, and KxCom105.Exe loses its ending. Other names pass unchanged, and so does
// dir.EXE/file, where the dot belongs to a folder.
TEST(DiskNameFor, MapsSystemExtensions) {
  const std::pair<const char*, const char*> cases[] = {
      {"KX105NT.DLL", "KX105NT.so"},   {"kx105nt.dll", "kx105nt.so"},
      {"KXCOM105.EXE", "KXCOM105"},    {"KxCom105.Exe", "KxCom105"},
      {"/opt/kx/KX640NT.DLL", "/opt/kx/KX640NT.so"},
      {"DIZERARO.BIN", "DIZERARO.BIN"}, {"KXSCN100", "KXSCN100"},
      {"dir.EXE/file", "dir.EXE/file"},
  };
  for (const auto& [system, disk] : cases) EXPECT_EQ(DiskNameFor(system), disk) << system;
}

TEST(PathHelpers, SplitJoinAndExtensions) {
  EXPECT_EQ(SplitPath("/a/b/c.KVR").folder, "/a/b/");
  EXPECT_EQ(SplitPath("/a/b/c.KVR").fileName, "c.KVR");
  EXPECT_EQ(SplitPath("c.KVR").folder, "");
  EXPECT_EQ(SplitPath("/a/b/").fileName, "");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  // An extension is looked for after the last slash, and a dot that starts the file name does not
  // count, so /a/.hidden has none.
  EXPECT_EQ(ExtensionPart("/a.d/b"), "");
  EXPECT_EQ(ExtensionPart("/a/.hidden"), "");
  EXPECT_EQ(ExtensionPart("/a/b.c.KVR"), ".KVR");
  EXPECT_EQ(ReplaceExtension("/a/b.KVR", ".KVE"), "/a/b.KVE");
  // With no extension to replace, the new one is appended; the dot in a.x stays untouched.
  EXPECT_EQ(ReplaceExtension("/a.x/b", ".KVE"), "/a.x/b.KVE");
}

class FolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kx-filenames-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // The temporary stream closes at the end of the statement, so the file exists before the next
  // lookup.
  void touch(const std::string& name) { std::ofstream(root_ / name) << "x"; }
  fs::path root_;
};

TEST_F(FolderFixture, FindFileNoCasePrefersExactMatch) {
  touch("KX105NT.so");
  EXPECT_EQ(FindFileNoCase(root_.string(), "kx105nt.SO"), (root_ / "KX105NT.so").string());
  EXPECT_EQ(FindFileNoCase(root_.string(), "KX106NT.so"), "");
  // This needs a file system that tells case apart: two files now differ by case alone, and the
  // exact spelling must win.
  touch("kx105nt.so");
  EXPECT_EQ(FindFileNoCase(root_.string(), "kx105nt.so"), (root_ / "kx105nt.so").string());
}

TEST_F(FolderFixture, ResolveProgramSearchesSystemFolder) {
  touch("KXCOM105");
  touch("kx105nt.so");
  ::setenv("KX_SYSTEM_DIR", root_.c_str(), 1);
  EXPECT_EQ(ResolveProgram("KXCOM105.EXE"), (root_ / "KXCOM105").string());
  // Two steps meet here: the name maps to KX105NT.so, which then matches kx105nt.so without regard
  // to case.
  EXPECT_EQ(ResolveProgram("KX105NT.DLL"), (root_ / "kx105nt.so").string());
  EXPECT_EQ(ResolveProgram((root_ / "KX105NT.DLL").string()), (root_ / "kx105nt.so").string());
  EXPECT_EQ(ResolveProgram("KXCMP105.EXE"), "");
  ::unsetenv("KX_SYSTEM_DIR");
}

TEST(Folders, EndInSlashAndRuntimeIsPrivate) {
  for (const std::string& folder : {ProgramFolder(), SystemFolder(), TempFolder()}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
  }
  fs::path runtime = fs::temp_directory_path() / ("kx-runtime-" + std::to_string(::getpid()));
  const kxtest::EnvironmentGuard environment{"KX_RUNTIME_DIR"};
  ::setenv("KX_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(RuntimeFolder(), runtime.string() + "/");
  // Nothing above creates the folder, so RuntimeFolder must have done it. The mode has to be
  // exactly 0700, with group, other and special bits clear.
  EXPECT_EQ(fs::status(runtime).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove_all(runtime);
}
