// Save As over files an earlier export left, by a playback program that is killed part-way (in the
// middle of writing, or with the new output written and not yet in place) or held before putting
// it in place: the earlier files stay whole until the new ones are whole, an export killed while
// writing leaves nothing beside them, and the next Save As to the same name puts its output in
// place with nothing left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "playback/export/convert_driver.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/data_file_open.h"
#include "playback/file/file_access.h"
#include "platform/tests/support/child_process.h"

namespace kx::pb::test {
namespace {

using kxtest::SaveStop;

constexpr unsigned kChannels = 3, kScans = 20000;

ExportJob WholeJob(char format, const std::string& name) { return JobFor(format, kChannels, 0, kScans - 1, name); }

// Child: in the folder args[0], exports run.KVR whole as format args[1] to args[2], stopped as
// args[3] says when its output passes args[4] / 2 bytes or before it is put in place (markers
// in the folder args[5]).
int exportStopped(const std::vector<std::string>& args) {
  std::filesystem::current_path(args.at(0));
  OpenFileState file;
  if (OpenFileLayer(file, "run.KVR") != 0) return 2;
  kxtest::stopSaveAt(static_cast<SaveStop>(std::stoi(args.at(3))), std::stoull(args.at(4)), args.at(5));
  return ConvertDataFile(file, WholeJob(args.at(1).at(0), args.at(2))) == 0 ? 0 : 1;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"export-stopped", exportStopped}});

class StoppedExport : public ExportTest, public ::testing::WithParamInterface<std::tuple<SaveStop, char>> {
 protected:
  // What an export of scans [0, last] leaves in the folder, written in this process.
  std::map<std::string, std::string> Exported(char format, const std::string& name, std::int64_t last) {
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    EXPECT_EQ(ConvertDataFile(file, JobFor(format, kChannels, 0, last, name)), 0) << LastBox();
    CloseFileLayer(file);
    return Outputs();
  }
};

// The files of `earlier` as they are now.
std::map<std::string, std::string> Now(const std::map<std::string, std::string>& earlier) {
  std::map<std::string, std::string> now;
  for (const auto& [name, bytes] : Outputs())
    if (earlier.count(name)) now[name] = bytes;
  return now;
}

TEST_P(StoppedExport, TheEarlierOutputStaysWholeUntilTheNewOneIsWholeAndNothingIsLeftBeside) {
  (void)kRoles;
  const auto [stop, format] = GetParam();
  const std::string name = "out.OUT";
  Fixture f;
  f.channels = kChannels;
  f.samples = RampSamples(kChannels, kScans);
  f.annotations = {"a", "b", "c"};
  f.entries = {100, 7, -2500};
  WriteFixture("run.KVR", f);
  const std::map<std::string, std::string> whole = Exported(format, name, kScans - 1);
  const std::map<std::string, std::string> earlier = Exported(format, name, 99);
  ASSERT_EQ(earlier.size(), whole.size());
  std::size_t smallest = SIZE_MAX;
  for (const auto& [file, bytes] : whole) smallest = std::min(smallest, bytes.size());

  const std::string here = std::filesystem::current_path().string() + "/";
  kxtest::TempFolder markers;
  const plat::ProcessRef saver =
      kxtest::startChild("export-stopped", {here, std::string(1, format), name, std::to_string(static_cast<int>(stop)),
                                            std::to_string(smallest), markers.path()});
  ASSERT_NO_FATAL_FAILURE(kxtest::awaitSaveStop(saver, stop, markers.path()));
  EXPECT_TRUE(Now(earlier) == earlier) << "the earlier output is whole while the new one is not in place";
  if (stop == SaveStop::killedWhileWriting) {
    // The new output had no name while it was written: nothing is left beside the earlier one.
    EXPECT_EQ(Outputs().size(), earlier.size()) << "left beside the user's file";
  }
  if (stop == SaveStop::heldBeforeRename) {
    EXPECT_EQ(kxtest::releaseHeldSave(saver, markers.path()), 0u);
    EXPECT_TRUE(Outputs() == whole) << "the held export put its output in place whole";
  } else {
    EXPECT_TRUE(Exported(format, name, kScans - 1) == whole) << "the next Save As puts its output in place, nothing beside";
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<SaveStop, char>>& info) {
  const char format = std::get<1>(info.param);
  const char* kind = format == kFormatSpreadsheet        ? "Spreadsheet"
                     : format == kFormatBinaryWithHeader ? "DataFileCopy"
                                                         : "OneFilePerChannel";
  return std::string(kxtest::saveStopName(std::get<0>(info.param))) + kind;
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedExport,
                         ::testing::Combine(::testing::Values(SaveStop::killedWhileWriting, SaveStop::killedBeforeRename,
                                                              SaveStop::heldBeforeRename),
                                            ::testing::Values(kFormatSpreadsheet, kFormatBinaryWithHeader,
                                                              kFormatPerChannel)),
                         CaseName);

}  // namespace
}  // namespace kx::pb::test
