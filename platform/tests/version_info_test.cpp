// Version resources: the record a program states is read back from its file; files without one,
// cut short or missing give nothing and the reason.
#include "platform/version_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/last_error.h"
#include "platform/tests/support/child_process.h"

KX_VERSION_RESOURCE(2, 31, 7, 5);

namespace plat {
namespace {

TEST(VersionInfoTest, ReadsTheRunningProgramsRecord) {
  auto version = GetFileVersion(ProgramFilePath());
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->fileVersionMS, (2u << 16) | 31u);
  EXPECT_EQ(version->fileVersionLS, (7u << 16) | 5u);
}

TEST(VersionInfoTest, FilesWithoutARecordGiveNothing) {
  kxtest::TempFolder folder;
  std::ifstream self(ProgramFilePath(), std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  struct Case {
    const char* name;
    std::string bytes;  // empty: the file is not created
    DWORD error;
  };
  const Case cases[] = {
      {"text", "not a program\n", ERROR_RESOURCE_DATA_NOT_FOUND},
      {"header-only", image.substr(0, 64), ERROR_RESOURCE_DATA_NOT_FOUND},  // section table cut off
      {"missing", "", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) kxtest::writeFile(folder / c.name, c.bytes);
    SetLastError(0);
    EXPECT_FALSE(GetFileVersion(folder / c.name).has_value());
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
}  // namespace plat
