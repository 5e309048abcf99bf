// OSPROBE's version file: the two keys from the version numbers given (NT 4.0 gives 4 and 0,
// 98 gives 4 and 10), written over older values while the rest of the file stays; nothing when
// the numbers are not known. As a process it writes the platform's numbers to the profile folder.
#include "addons/versionprobe/version_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"

namespace kx::probe {
namespace {

// The fallback "none" can't equal a decimal number, so a key that was never written shows up as a
// mismatch in the comparisons.
std::string Value(const std::string& file, const char* section, const char* key) {
  char text[64] = {};
  plat::GetPrivateProfileString(section, key, "none", text, sizeof text, file.c_str());
  return text;
}

// The numbers are captured by value, so the returned provider stays usable after this call has
// ended.
VersionProvider Fixed(plat::DWORD major, plat::DWORD minor) {
  return [major, minor](plat::OSVERSIONINFO* info) {
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwPlatformId = plat::VER_PLATFORM_WIN32_NT;
    return plat::TRUE;
  };
}

TEST(VersionProbe, WritesTheTwoKeysOverOlderValuesAndKeepsTheRest) {
  const kxtest::TempFolder folder;
  const std::string file = folder / "nt_ver.ini";
  ASSERT_TRUE(plat::WritePrivateProfileString("NT", "Ver", "9", file.c_str()));
  // Build shares the section with the two written keys and Other is a section of its own, so a
  // rewrite of either the section or the whole file would show.
  ASSERT_TRUE(plat::WritePrivateProfileString("NT", "Build", "1381", file.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("Other", "Key", "kept", file.c_str()));
  struct Case { plat::DWORD major, minor; const char* ver; const char* minorVer; };
  // The cases share one file, so each writes over the one before: MinorVer goes from absent to 0,
  // 10 and 8, and a digit left over from 10 would show in the last.
  for (const Case& c : {Case{4, 0, "4", "0"}, Case{4, 10, "4", "10"}, Case{6, 8, "6", "8"}}) {
    ASSERT_TRUE(WriteVersionFile(Fixed(c.major, c.minor), file));
    EXPECT_EQ(Value(file, "NT", "Ver"), c.ver);
    EXPECT_EQ(Value(file, "NT", "MinorVer"), c.minorVer);
  }
  EXPECT_EQ(Value(file, "NT", "Build"), "1381");
  EXPECT_EQ(Value(file, "Other", "Key"), "kept");
}

TEST(VersionProbe, UnknownVersionWritesNothing) {
  const kxtest::TempFolder folder;
  const std::string file = folder / "nt_ver.ini";
  EXPECT_FALSE(WriteVersionFile([](plat::OSVERSIONINFO*) { return plat::FALSE; }, file));
  // The file did not exist before, so failing to open it shows that it was not even created.
  EXPECT_FALSE(std::ifstream(file).good());
}

TEST(VersionProbe, TheProgramWritesThePlatformsNumbersToTheProfileFolder) {
  const kxtest::TempFolder folder;
  const char* bin = std::getenv("KX_BIN_DIR");
  plat::SpawnOptions options = kxtest::attachedChild();
  options.workingDir = folder.path();
  const char* before = std::getenv("KX_CONFIG_DIR");
  // Copied before setenv, which may invalidate the pointer from getenv. An unset variable and an
  // empty one both become "", and both end up unset below.
  const std::string saved = before ? before : "";
  ::setenv("KX_CONFIG_DIR", folder.path().c_str(), 1);
  const auto program = plat::SpawnProcess({(bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "OSPROBE"}, options);
  // Restored before the first assertion, since a failing ASSERT returns at once and would leave
  // the changed folder to later tests.
  if (saved.empty()) ::unsetenv("KX_CONFIG_DIR"); else ::setenv("KX_CONFIG_DIR", saved.c_str(), 1);
  ASSERT_TRUE(program);
  // The exit code and the file are final only once the process has ended.
  ASSERT_EQ(plat::WaitForProcess(*program, 60000), plat::WAIT_OBJECT_0);
  plat::OSVERSIONINFO info;
  ASSERT_TRUE(plat::GetVersionEx(&info));
  EXPECT_EQ(plat::GetExitCodeProcess(*program), 0u);
  EXPECT_EQ(Value(folder / "nt_ver.ini", "NT", "Ver"), std::to_string(info.dwMajorVersion));
  EXPECT_EQ(Value(folder / "nt_ver.ini", "NT", "MinorVer"), std::to_string(info.dwMinorVersion));
}

}  // namespace
}  // namespace kx::probe
