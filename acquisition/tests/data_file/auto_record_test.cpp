// AUTORCRD.INI read back and written beside the parameter file.
#include "acquisition/data_file/auto_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "acquisition/tests/support/program_rig.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

class AutoRecord : public ::testing::Test {
 protected:
  std::string parameterFile() const { return folder_ / "DIZERARO.BIN"; }
  void writeIni(const std::string& bytes) { std::ofstream(folder_ / "AUTORCRD.INI", std::ios::binary) << bytes; }
  std::string readIni() {
    std::ifstream in(folder_ / "AUTORCRD.INI", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  test::MessageRig messages_;
  kxtest::TempFolder folder_;
};

TEST_F(AutoRecord, TheNameIsWrittenWithoutFolderAndReadBackIntoTheParameterFilesFolder) {
  writeIni("an older and much longer name.KVR\r\n");
  ASSERT_TRUE(WriteAutoRecordFile(parameterFile(), "/elsewhere/RUN12.KVR", 0));
  EXPECT_EQ(readIni(), "RUN12.KVR\r\n") << "the file is cut after the new name";
  EXPECT_EQ(ReadAutoRecordName(parameterFile(), 0), folder_ / "RUN12.KVR");
  EXPECT_TRUE(messages_.texts().empty());
}

TEST_F(AutoRecord, ANameWithoutItsCarriageReturnOrAMissingFileIsRefused) {
  const std::string ini = folder_ / "AUTORCRD.INI";
  EXPECT_FALSE(ReadAutoRecordName(parameterFile(), 0));
  writeIni("RUN12.KVR");
  EXPECT_FALSE(ReadAutoRecordName(parameterFile(), 0));
  EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Cannot open " + ini + ".", "Cannot read " + ini + "."}));
}

using kxtest::SaveStop;

// Child: in the folder args[0], writes the name args[1] as the program does when it creates a
// recording, stopped as args[2] says once the file passes args[3] bytes or before the new text is
// put in place (markers in args[4]).
int writeStopped(const std::vector<std::string>& args) {
  test::MessageRig messages;
  kxtest::stopSaveAt(static_cast<SaveStop>(std::stoi(args.at(2))), 2 * std::stoull(args.at(3)), args.at(4));
  return WriteAutoRecordFile(args.at(0) + "DIZERARO.BIN", args.at(0) + args.at(1), 0) ? 0 : 1;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"write-auto-record", writeStopped}});

class StoppedAutoRecordWrite : public AutoRecord, public ::testing::WithParamInterface<SaveStop> {};

// A program stopped while it writes a longer name over a shorter one (the file passes its old
// length part-way through the name, or the new text is written and not yet in place, or held
// there alive): the next reader finds the earlier name or the new one whole, never a name made of
// both, and the next start leaves nothing beside the file.
TEST_P(StoppedAutoRecordWrite, TheNextStartReadsTheEarlierOrTheNewNameAndFindsNothingBeside) {
  (void)kRoles;
  const SaveStop stop = GetParam();
  const std::string earlier = "RUN1.KVR\r\n", later = "RUN12345.KVR";
  writeIni(earlier);
  kxtest::TempFolder markers;
  const plat::ProcessRef writer =
      kxtest::startChild("write-auto-record", {folder_.path(), later, std::to_string(static_cast<int>(stop)),
                                               std::to_string(earlier.size() + 2), markers.path()});
  ASSERT_NO_FATAL_FAILURE(kxtest::awaitSaveStop(writer, stop, markers.path()));
  EXPECT_EQ(ReadAutoRecordName(parameterFile(), 0), folder_ / "RUN1.KVR");
  if (stop == SaveStop::heldBeforeRename) {
    RemoveAutoRecordLeftOver(parameterFile());  // a start meanwhile leaves the live write alone
    EXPECT_EQ(kxtest::releaseHeldSave(writer, markers.path()), 0u);
    EXPECT_EQ(ReadAutoRecordName(parameterFile(), 0), folder_ / later);
  }
  RemoveAutoRecordLeftOver(parameterFile());
  EXPECT_EQ(kxtest::folderEntries(folder_.path()), std::vector<std::string>{"AUTORCRD.INI"});
  EXPECT_TRUE(messages_.texts().empty());
}

std::string StopName(const ::testing::TestParamInfo<SaveStop>& info) { return kxtest::saveStopName(info.param); }

INSTANTIATE_TEST_SUITE_P(Stops, StoppedAutoRecordWrite,
                         ::testing::Values(SaveStop::killedWhileWriting, SaveStop::killedBeforeRename,
                                           SaveStop::heldBeforeRename),
                         StopName);

}  // namespace
}  // namespace kx::acq
