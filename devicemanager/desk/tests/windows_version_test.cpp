// The system version's names by platform id, major and minor version.
#include "devicemanager/desk/windows_version.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

// A version with no name gives an empty string on platforms 1 and 2, as 4.3 and 10.0 show, while
// platform 3 gives "Failed" even with the 5.0 that platform 2 knows. The minor number matters:
// 4.0, 4.10 and 4.90 are three different names.
TEST(WindowsVersionName, ByPlatformMajorAndMinor) {
  struct Case { plat::DWORD platform, major, minor; const char* name; };
  for (const Case& c : {Case{0, 3, 1, "Windows 3.1"}, Case{1, 4, 0, "Windows 95"}, Case{1, 4, 10, "Windows 98"},
                        Case{1, 4, 90, "Windows Millenium"}, Case{1, 4, 3, ""}, Case{2, 3, 51, "Windows NT 3.51"},
                        Case{2, 4, 0, "Windows NT 4.0"}, Case{2, 5, 0, "Windows 2000"}, Case{2, 5, 1, "Windows XP"},
                        Case{2, 6, 1, "Windows XP"}, Case{2, 10, 0, ""}, Case{3, 5, 0, "Failed"}}) {
    EXPECT_EQ(WindowsVersionName(c.platform, c.major, c.minor), c.name)
        << c.platform << " " << c.major << " " << c.minor;
  }
}

}  // namespace
}  // namespace kx::dm
