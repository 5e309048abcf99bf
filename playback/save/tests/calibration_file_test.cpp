// Save Cal into a current header (also stopped part-way) and into the 336-byte calibration file
// (read back here by plain offsets), Transfer Calibration from a calibration file and from a data file with more
// channels, the refusals of other sources, and Restore all EU there and back again.
#include "playback/save/calibration_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "playback/file/data_file_open.h"
#include "platform/syscalls.h"
#include "playback/file/tests/support/failing_writes.h"
#include "playback/save/tests/support/save_test_support.h"
#include "ui/window/messages.h"

namespace kx::pb::test {
namespace {

// Checks saving, transferring and restoring calibrations by comparing raw bytes and records before
// and after each call. SetCalibration and OlderFile prepare the header image in memory, and
// ReadCalFile decodes a saved calibration file independently of the code under test. Tests with a
// current header write a fixture file and open it, while those with an older header work on a
// state that no file stands behind. SaveCalibration returns nonzero on success and 0 on failure,
// the reverse of the file layer's open and rewrite calls.
struct CalEntry {
  std::string tag;
  double slope = 0, intercept = 0;
};

// The calibration file by its layout: 16 tags of 5 bytes, then 16 slopes, then 16 intercepts.
std::vector<CalEntry> ReadCalFile(const std::string& bytes) {
  std::vector<CalEntry> entries(16);
  for (int i = 0; i < 16; ++i) {
    // A tag of five characters fills its field without a terminator, so the length is capped at 5.
    // Entry 1 has its tag at byte 5, its slope at 88 and its intercept at 216; the last intercept
    // ends at 336.
    entries[i].tag = std::string(bytes.c_str() + 5 * i, strnlen(bytes.c_str() + 5 * i, 5));
    std::memcpy(&entries[i].slope, bytes.data() + 80 + 8 * i, 8);
    std::memcpy(&entries[i].intercept, bytes.data() + 208 + 8 * i, 8);
  }
  return entries;
}

// Changes record i in the memory image only; the file and calibrationChanged stay as they are, so
// a test that wants a current header written sets the flag itself. Records are 36 bytes apart from
// byte 110, which puts record 1 at 146. The tag must fit unitTag, and clearing the field first
// keeps the end of a longer old tag from showing.
void SetCalibration(OpenFileState& state, unsigned i, double slope, double intercept, const char* tag) {
  ChannelRecord r = state.record(i);
  r.calSlope = slope;
  r.calIntercept = intercept;
  std::memset(r.unitTag, 0, sizeof r.unitTag);
  std::memcpy(r.unitTag, tag, std::strlen(tag));
  std::memcpy(state.image.data() + 110 + 36 * i, &r, sizeof r);
}

// A file with an older header: N channels with slopes 0.001 x (i + 1), intercepts i.
OpenFileState OlderFile(unsigned channels) {
  // The image is used at the size a new state gives it, so it must reach 110 + 36 x channels
  // bytes: 830 for 20 channels.
  OpenFileState state;
  state.newHeader = false;
  state.N = channels;
  state.R = 29;
  for (unsigned i = 0; i < channels; ++i) SetCalibration(state, i, 0.001 * (i + 1), i, "mV");
  return state;
}

TEST_F(SaveTest, OlderHeaderCalibrationFileHoldsAtMostSixteenEntries) {
  OpenFileState state = OlderFile(20);
  CalibrationState calibration;
  ASSERT_NE(SaveCalibration(state, calibration, "old.CAL", CalibrationView{}), 0);
  const std::string bytes = FileBytes("old.CAL");
  // The size stays 80 + 128 + 128 bytes although the file has 20 channels; channels 16 to 19 have
  // no place in it.
  ASSERT_EQ(bytes.size(), 336u);
  const std::vector<CalEntry> entries = ReadCalFile(bytes);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(entries[i].tag, "mV");
    EXPECT_DOUBLE_EQ(entries[i].slope, 0.001 * (i + 1));
    EXPECT_DOUBLE_EQ(entries[i].intercept, i);
  }
}

TEST_F(SaveTest, AFailedCalibrationWriteKeepsThePreviousFile) {
  OpenFileState state = OlderFile(4);
  CalibrationState calibration;
  ASSERT_NE(SaveCalibration(state, calibration, "old.CAL", CalibrationView{}), 0);
  const std::string before = FileBytes("old.CAL");
  // The calibration differs from the saved one, so a write that got through would show in the
  // comparison with the old bytes.
  SetCalibration(state, 0, 0.25, 1, "kPa");
  plat::Syscalls calls = plat::realSyscalls();
  // Both write calls fail, so the test does not depend on which of them the save uses. The comma
  // expression sets errno and returns -1.
  calls.write = [](int, const void*, size_t) -> long { return errno = ENOSPC, -1; };
  calls.pwrite = [](int, const void*, size_t, int64_t) -> long { return errno = ENOSPC, -1; };
  {
    plat::ScopedSyscalls faults(calls);
    EXPECT_EQ(SaveCalibration(state, calibration, "old.CAL", CalibrationView{}), 0);
  }
  EXPECT_EQ(FileBytes("old.CAL"), before);
  EXPECT_FALSE(Exists("old.CAL.new"));
  EXPECT_EQ(LastBox(), "Cannot write old.CAL.");
}

TEST_F(SaveTest, VisibleChannelsGiveTheSlotsEntriesAndVoltForTheRest) {
  OpenFileState state = OlderFile(4);
  CalibrationState calibration;
  // The entries follow slot order, not channel order: slot 0 shows channel 3, so entry 0 gets
  // 0.001 x 4 = 0.004, and entry 1 gets channel 1's 0.002.
  ASSERT_NE(SaveCalibration(state, calibration, "old.CAL", CalibrationView{true, {3, 1}}), 0);
  const std::vector<CalEntry> entries = ReadCalFile(FileBytes("old.CAL"));
  EXPECT_DOUBLE_EQ(entries[0].slope, 0.004);
  EXPECT_DOUBLE_EQ(entries[1].slope, 0.002);
  for (int i : {2, 3}) {
    EXPECT_EQ(entries[i].tag, "Volt");
    EXPECT_DOUBLE_EQ(entries[i].slope, 0.0006103515625);
    EXPECT_DOUBLE_EQ(entries[i].intercept, 0);
  }
  // The Volt filling stops at the file's channel count of 4; from there on the entry is blank with
  // a zero slope.
  EXPECT_EQ(entries[4].tag, "");
  EXPECT_DOUBLE_EQ(entries[4].slope, 0);
}

TEST_F(SaveTest, SaveCalWritesTheChangedRecordsOfACurrentHeader) {
  Fixture f;
  f.channels = 3;
  f.samples = RampSamples(3, 100);
  const std::string path = WriteFixture("run.KVR", f);
  const std::string before = FileBytes(path);
  OpenFileState state;
  OpenForTest(state, path);
  CalibrationState calibration;
  SetCalibration(state, 1, 0.5, -3, "kPa");
  // The changed flag decides, not a comparison of records: record 1 already differs in memory, yet
  // the save succeeds without writing.
  EXPECT_NE(SaveCalibration(state, calibration, state.calibrationFileName, CalibrationView{}), 0);
  EXPECT_EQ(FileBytes(path), before) << "nothing changed: nothing written";
  calibration.calibrationChanged = true;
  EXPECT_NE(SaveCalibration(state, calibration, state.calibrationFileName, CalibrationView{true, {1}}), 0);
  EXPECT_EQ(FileBytes(path), before) << "not with visible channels only";
  // This save writes only if the visible-channels call before it left the changed flag set.
  ASSERT_NE(SaveCalibration(state, calibration, state.calibrationFileName, CalibrationView{}), 0);
  EXPECT_FALSE(calibration.calibrationChanged);
  EXPECT_EQ(state.accessMode, kModeSharedRead);
  const std::string after = FileBytes(path);
  const acq::test::ReadDataFile read = acq::test::ReadDataFileBytes(after);
  EXPECT_DOUBLE_EQ(read.recordSlopes[1], 0.5);
  EXPECT_EQ(read.unitTags[1], "kPa");
  // Record 1 starts at 110 + 36 = 146 and its calibration is the first 30 bytes, so only bytes 146
  // to 175 may differ; the record's last 6 bytes stay.
  EXPECT_EQ(after.substr(0, 146), before.substr(0, 146));
  EXPECT_EQ(after.substr(146 + 30), before.substr(146 + 30));
  EXPECT_FALSE(Exists(state.calibrationFileName));
}

// Save Cal stopped at any of its writes or syncs (N = 1, 2, ...): the file opens again with every
// channel's calibration as it was before, or every channel's as the user set it.
TEST_F(SaveTest, SaveCalStoppedPartWayLeavesEveryChannelOldOrEveryChannelNew) {
  Fixture f;
  f.channels = 3;
  f.samples = RampSamples(3, 100);
  const auto slopes = [](OpenFileState& state) {
    std::vector<double> s;
    for (unsigned i = 0; i < state.N; ++i) s.push_back(state.record(i).calSlope);
    return s;
  };
  bool completed = false;
  std::vector<double> before;
  const std::vector<double> after = {0.25, 0.5, 0.75};
  // Each pass stops the save one step later, on a freshly written fixture. The bound of 20 ends
  // the loop if the save never completes, and the check after it then fails.
  for (long n = 1; n < 20 && !completed; ++n) {
    SCOPED_TRACE(n);
    const std::string path = WriteFixture("run.KVR", f);
    {
      OpenFileState state;
      OpenForTest(state, path);
      before = slopes(state);
      // If the old and new slopes were equal, the check on the reopened file could not tell the
      // two states apart.
      ASSERT_NE(before, after);
      CalibrationState calibration;
      for (unsigned i = 0; i < 3; ++i) SetCalibration(state, i, after[i], 0, "kPa");
      calibration.calibrationChanged = true;
      WriteFaults plan{n, 0, true};
      {
        plat::ScopedSyscalls killed(FailingWrites(plan));
        SaveCalibration(state, calibration, state.calibrationFileName, CalibrationView{});
      }
      // Fewer steps seen than n means the planned stop was never reached, so the save ran to its
      // end.
      completed = plan.seen < n;
      CloseFileLayer(state);
    }
    OpenFileState reopened;
    OpenForTest(reopened, path);
    const std::vector<double> shown = slopes(reopened);
    EXPECT_TRUE(shown == before || shown == after) << ::testing::PrintToString(shown);
    // Reads as "completed implies new": an uninterrupted save may not leave the old slopes.
    EXPECT_TRUE(!completed || shown == after);
    CloseFileLayer(reopened);
  }
  EXPECT_TRUE(completed);
}

TEST_F(SaveTest, TransferFromACalibrationFileKeepsFiveCharacterTags) {
  OpenFileState state = OlderFile(4);
  CalibrationFileImage image;
  for (unsigned i = 0; i < 16; ++i) {
    // Five characters leave no room for a terminator in the file's tag field, so the transfer has
    // to end the string itself in the record.
    std::memcpy(image.tags[i].data(), "Kelvn", 5);
    image.slopes[i] = 2.0 + i;
    image.intercepts[i] = -1.0;
  }
  const std::vector<std::uint8_t> bytes = image.bytes();
  WriteBytes("source.CAL", std::string(bytes.begin(), bytes.end()));
  CalibrationState calibration;
  calibration.points.resize(5);
  // A low point is entered beforehand to show that the transfer drops it: lowSet() must be false
  // afterwards.
  calibration.points[2].lowCount = 5;
  int refreshed = 0;
  CalibrationHooks hooks;
  hooks.refresh = [&] { ++refreshed; };
  TransferCalibration(state, calibration, "source.CAL", hooks);
  for (unsigned i = 0; i < 16; ++i) {
    const ChannelRecord r = state.record(i);
    EXPECT_EQ(std::string(r.unitTag), "Kelvn");
    EXPECT_DOUBLE_EQ(r.calSlope, 2.0 + i) << "records beyond the 4 channels too";
  }
  EXPECT_FALSE(calibration.points[2].lowSet());
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(BoxTexts().empty());
}

// Both kinds of source: what was taken reaches the file's header through Save Cal, and only
// the calibration bytes of the file's own channels change there.
TEST_F(SaveTest, ATransferredCalibrationIsWrittenBySaveCal) {
  Fixture source;
  source.channels = 2;
  source.samples = RampSamples(2, 10);
  source.channelRecords = {FixtureChannel{0.75, 1}, FixtureChannel{1.25, 2}};
  WriteFixture("two.KVR", source);
  CalibrationFileImage image;
  for (unsigned i = 0; i < 16; ++i) {
    std::memcpy(image.tags[i].data(), "Kelvn", 5);
    // Gives 0.75 and 1.25 for the first two channels, the same slopes as two.KVR, so both sources
    // share the expectations below.
    image.slopes[i] = 0.75 + 0.5 * i;
  }
  const std::vector<std::uint8_t> calBytes = image.bytes();
  WriteBytes("source.CAL", std::string(calBytes.begin(), calBytes.end()));
  for (const char* from : {"source.CAL", "two.KVR"}) {
    SCOPED_TRACE(from);
    Fixture target;
    target.channels = 2;
    target.samples = RampSamples(2, 50);
    const std::string path = WriteFixture("run.KVR", target);
    const std::string before = FileBytes(path);
    OpenFileState state;
    OpenForTest(state, path);
    CalibrationState calibration;
    TransferCalibration(state, calibration, from, CalibrationHooks{});
    // The test never sets calibrationChanged; the transfer has to, or this save would succeed
    // without writing and the slopes below would be the old ones.
    ASSERT_NE(SaveCalibration(state, calibration, state.calibrationFileName, CalibrationView{}), 0);
    const std::string after = FileBytes(path);
    const acq::test::ReadDataFile read = acq::test::ReadDataFileBytes(after);
    EXPECT_DOUBLE_EQ(read.recordSlopes[0], 0.75);
    EXPECT_DOUBLE_EQ(read.recordSlopes[1], 1.25);
    EXPECT_EQ(after.substr(0, 110), before.substr(0, 110));
    // The two records end at 110 + 72 = 182, so only bytes 110 to 181 may differ.
    EXPECT_EQ(after.substr(110 + 2 * 36), before.substr(110 + 2 * 36)) << "samples and trailer as they were";
  }
}

TEST_F(SaveTest, TransferFromAnEightChannelFileChangesFourRecords) {
  Fixture source;
  source.channels = 8;
  source.samples = RampSamples(8, 10);
  for (unsigned i = 0; i < 8; ++i) source.channelRecords.push_back(FixtureChannel{0.25 * (i + 1), static_cast<std::uint8_t>(i + 1)});
  WriteFixture("eight.KVR", source);
  Fixture target;
  target.channels = 4;
  target.samples = RampSamples(4, 10);
  OpenFileState state;
  OpenForTest(state, WriteFixture("four.KVR", target));
  const std::vector<std::uint8_t> before = state.image;
  CalibrationState calibration;
  TransferCalibration(state, calibration, "eight.KVR", CalibrationHooks{});
  EXPECT_TRUE(calibration.calibrationChanged);
  for (unsigned i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(state.record(i).calSlope, 0.25 * (i + 1));
  // A data file as source changes only the target's own 4 channels, so the image from byte 110 +
  // 144 = 254 on is untouched. A calibration file as source fills all 16 records instead.
  EXPECT_TRUE(std::equal(before.begin() + 110 + 4 * 36, before.end(), state.image.begin() + 110 + 4 * 36))
      << "records 4 and later unchanged";
  // Within each changed record, bytes 30 to 35 are not calibration and keep the target's values.
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::equal(before.begin() + 110 + 36 * i + 30, before.begin() + 110 + 36 * (i + 1),
                           state.image.begin() + 110 + 36 * i + 30));
  }
}

TEST_F(SaveTest, SourcesThatAreNeitherAreRefused) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  Fixture noEndMark;
  noEndMark.samples = RampSamples(2, 4);
  std::string broken = FixtureBytes(noEndMark);
  // One changed byte in an otherwise valid data file must give the second message, not the general
  // one that the 100 bytes of text get.
  broken[1154] = 0;
  const std::vector<Case> cases = {
      {std::string(100, 'x'), "This is not a Firno calibration or data file."},
      {broken, "This is not a new header Firno data file."},
  };
  for (const Case& c : cases) {
    OpenFileState state = OlderFile(2);
    const std::vector<std::uint8_t> before = state.image;
    WriteBytes("source.bin", c.bytes);
    CalibrationState calibration;
    TransferCalibration(state, calibration, "source.bin", CalibrationHooks{});
    EXPECT_EQ(LastBox(), c.message);
    // The refusal has to come before anything is copied into the image.
    EXPECT_EQ(state.image, before);
  }
}

TEST_F(SaveTest, RestoreAllEuTwiceGivesBackTheRecords) {
  Fixture f;
  f.channels = 3;
  f.samples = RampSamples(3, 10);
  OpenFileState state;
  OpenForTest(state, WriteFixture("run.KVR", f));
  SetCalibration(state, 0, 0.125, 7, "kPa");
  // Record 2 gets a display scale and offset of its own, so the round trip also has to bring back
  // fields outside the slope, intercept and tag.
  ChannelRecord scaled = state.record(2);
  scaled.displayScale = -2.5f;
  scaled.displayOffset = 0.25f;
  std::memcpy(state.image.data() + 110 + 72, &scaled, sizeof scaled);
  const std::vector<std::uint8_t> before = state.image;
  CalibrationState calibration;
  CalibrationHooks hooks;
  hooks.inputUnits = [](unsigned) { return ChannelInputUnits{10.0 / 8192, 0, "Volt"}; };
  // The answer is queued before the call, because the question is asked inside it.
  host.answerBox(ui::IDYES);
  RestoreEngineeringUnits(state, calibration, hooks);
  EXPECT_EQ(LastBox(), "Do you want to change all Engineering Unit values back to acquisition input units?");
  EXPECT_DOUBLE_EQ(state.record(0).calSlope, 10.0 / 8192);
  EXPECT_EQ(std::string(state.record(0).unitTag), "Volt");
  EXPECT_EQ(state.record(2).displayScale, 1.0f);
  host.answerBox(ui::IDYES);
  // The same function now goes the other way, since the first call left the engineering records
  // saved. The whole image must match, and the saved records are dropped so that a third call
  // would start from engineering units again.
  RestoreEngineeringUnits(state, calibration, hooks);
  EXPECT_EQ(LastBox(), "Do you want to change all acquisition input units back to Engineering Unit values?");
  EXPECT_EQ(state.image, before);
  EXPECT_FALSE(calibration.savedEngineeringRecords);
}

TEST_F(SaveTest, RestoreOfAnOlderHeaderUsesItsFullScale) {
  OpenFileState state = OlderFile(2);
  CalibrationState calibration;
  CalibrationHooks hooks;
  // The hook's 10000 must come out as a slope of 10 / 8192, about 0.00122, with the tag Volt.
  hooks.olderScale = [](unsigned) { return OlderChannelScale{10000, 0}; };
  host.answerBox(ui::IDYES);
  RestoreEngineeringUnits(state, calibration, hooks);
  EXPECT_DOUBLE_EQ(state.record(1).calSlope, 10.0 / 8192);
  EXPECT_EQ(std::string(state.record(1).unitTag), "Volt");
  // Declining the way back must keep the saved records, or the engineering values could no longer
  // be restored.
  host.answerBox(ui::IDNO);
  RestoreEngineeringUnits(state, calibration, hooks);
  EXPECT_TRUE(calibration.savedEngineeringRecords) << "No keeps the input units";
}

}  // namespace
}  // namespace kx::pb::test
