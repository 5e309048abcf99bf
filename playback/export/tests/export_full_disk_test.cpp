// Save As onto a disk that fills up: the Nth write (or sync) of the output fails (N = 1, 2, ...
// until the export gets through) for every format, over the files an earlier export left at the
// output's name. Each failure is told and reported as a failure, leaves those earlier files whole
// and nothing beside them, and leaves the viewed file as it was: its bytes unchanged, open for
// shared reading (so that the acquisition program may write on), and a later export of it whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/syscalls.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_writers.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/data_file_open.h"
#include "playback/file/file_access.h"
#include "playback/file/tests/support/failing_writes.h"

namespace kx::pb::test {
namespace {

TEST_F(ExportTest, AnExportOntoAFullDiskLeavesTheEarlierOutputWholeAndTheViewedFileAsItWas) {
  constexpr unsigned kChannels = 3, kScans = 30000;  // several 32 KB blocks of output
  Fixture f;
  f.channels = kChannels;
  f.samples = RampSamples(kChannels, kScans);
  f.annotations = {"a", "b", "c"};
  f.entries = {100, 7, -2500, static_cast<std::int32_t>(0x80000000u + 6)};
  f.pool = std::string("late\0", 5);
  WriteFixture("run.KVR", f);
  const std::string source = ReadAll("run.KVR");
  const struct {
    char format;
    const char* name;
  } formats[] = {
      {kFormatAscii, "out.TXT"},      {kFormatBinaryWithHeader, "out.KVR"}, {kFormatBinary, "out.DAT"},
      {kFormatAsyst, "out.ASY"},      {kFormatSpreadsheet, "out.CSV"},      {kFormatHardCopy, "out.HCU"},
      {kFormatDadisp, "out.DAT"},     {kFormatEasyest, "out.EAS"},          {kFormatPerChannel, "out.NCD"},
  };
  // What an export of scans [0, last] leaves in the folder, written without faults.
  const auto exported = [&](char format, const char* name, std::int64_t last) {
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    EXPECT_EQ(ConvertDataFile(file, JobFor(format, kChannels, 0, last, name)), 0) << LastBox();
    CloseFileLayer(file);
    return Outputs();
  };
  for (const auto& c : formats) {
    const std::map<std::string, std::string> whole = exported(c.format, c.name, kScans - 1);
    const std::map<std::string, std::string> earlier = exported(c.format, c.name, 99);
    ASSERT_FALSE(earlier.empty());
    bool through = false;
    for (long n = 1; n < 200 && !through; ++n) {
      SCOPED_TRACE(std::string("format ") + c.format + ", write " + std::to_string(n));
      OpenFileState file;
      OpenForExport(file, "run.KVR");
      const std::size_t boxes = host.boxes().size();
      WriteFaults plan{n};
      int result = 0;
      {
        plat::ScopedSyscalls faults(FailingWrites(plan));
        result = ConvertDataFile(file, JobFor(c.format, kChannels, 0, kScans - 1, c.name));
      }
      through = plan.seen < n;
      if (through) {
        EXPECT_EQ(result, 0) << LastBox();
        EXPECT_TRUE(Outputs() == whole) << "the new output whole in place of the earlier one, nothing beside";
        for (const auto& [name, bytes] : Outputs()) std::filesystem::remove(name);
      } else {
        EXPECT_NE(result, 0) << "a failed write is never reported as success";
        EXPECT_GT(host.boxes().size(), boxes) << "and the user is told";
        EXPECT_TRUE(Outputs() == earlier) << "the earlier output whole, no partial output beside it";
      }
      EXPECT_EQ(file.accessMode, kModeSharedRead) << "shared reading, the recorder may write on";
      EXPECT_EQ(ReadAll("run.KVR"), source);
      CloseFileLayer(file);
    }
    EXPECT_TRUE(through);
  }
}

}  // namespace
}  // namespace kx::pb::test
