// Exports into a folder that refuses new names while its files may be written (the user's rights
// on the folder and on the file differ): a new file cannot be staged beside the output, so the
// output is written in place. Each format gives the same bytes as in a folder that may be
// written, an append adds to what the file held, and nothing is left beside the files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/syscalls.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_output.h"
#include "playback/export/export_writers.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/data_file_open.h"
#include "playback/file/file_access.h"

namespace kx::pb::test {
namespace {

// The system calls of a folder whose listing may not be changed: a name is not created.
plat::Syscalls FolderRefusingNewNames() {
  plat::Syscalls table = plat::realSyscalls();
  table.open = [](const char* path, int flags, unsigned mode) {
    if ((flags & O_CREAT) != 0 && ::access(path, F_OK) != 0) {
      errno = EACCES;
      return -1;
    }
    return plat::realSyscalls().open(path, flags, mode);
  };
  return table;
}

// The files' names and sizes, to tell what differs.
std::string Sizes(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += name + " " + std::to_string(bytes.size()) + "; ";
  return text;
}

TEST_F(ExportTest, AnExportIntoAFolderThatRefusesNewNamesWritesTheFileInPlace) {
  constexpr unsigned kChannels = 2, kScans = 3000;
  Fixture f;
  f.channels = kChannels;
  f.samples = RampSamples(kChannels, kScans);
  WriteFixture("run.KVR", f);
  const struct {
    char format;
    const char* name;
  } formats[] = {
      {kFormatAscii, "out.TXT"},     {kFormatBinaryWithHeader, "out.KVR"}, {kFormatBinary, "out.DAT"},
      {kFormatSpreadsheet, "out.CSV"}, {kFormatHardCopy, "out.HCU"},       {kFormatPerChannel, "out.NCD"},
  };
  const auto exported = [&](char format, const char* name, std::int64_t last) {
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    const int result = ConvertDataFile(file, JobFor(format, kChannels, 0, last, name));
    CloseFileLayer(file);
    return result;
  };
  for (const auto& c : formats) {
    SCOPED_TRACE(std::string("format ") + c.format);
    ASSERT_EQ(exported(c.format, c.name, kScans - 1), 0) << LastBox();
    const std::map<std::string, std::string> whole = Outputs();
    ASSERT_EQ(exported(c.format, c.name, 99), 0) << LastBox();  // the earlier files, shorter
    {
      const plat::ScopedSyscalls locked(FolderRefusingNewNames());
      EXPECT_EQ(exported(c.format, c.name, kScans - 1), 0) << LastBox();
    }
    EXPECT_TRUE(Outputs() == whole) << "the same files, whole, and nothing beside them: " << Sizes(Outputs())
                                    << " against " << Sizes(whole);
    for (const auto& [name, bytes] : whole) plat::DeleteFile(name);
  }
}

TEST_F(ExportTest, AnAppendInAFolderThatRefusesNewNamesAddsToTheFile) {
  for (const std::string earlier : {"first row", "first row\r\n", ""}) {
    SCOPED_TRACE("earlier contents '" + earlier + "'");
    { std::FILE* out = std::fopen("rows.TXT", "wb"); std::fwrite(earlier.data(), 1, earlier.size(), out); std::fclose(out); }
    {
      const plat::ScopedSyscalls locked(FolderRefusingNewNames());
      ExportOutput out;
      ASSERT_TRUE(out.Append("rows.TXT"));
      EXPECT_EQ(out.appendedAfter(), earlier.empty() ? -1 : static_cast<unsigned char>(earlier.back()));
      out.Write("next row", 8);
      EXPECT_TRUE(out.Close());
    }
    EXPECT_EQ(ReadAll("rows.TXT"), earlier + "next row");
    EXPECT_EQ(Outputs().size(), 1u) << "nothing beside the file";
    plat::DeleteFile("rows.TXT");
  }
}

}  // namespace
}  // namespace kx::pb::test
