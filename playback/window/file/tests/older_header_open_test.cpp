// Opening files with the older 1156-byte header: the rate word's two forms, the display scales
// and screen format from the parameter block, the calibration from the ".CAL" file or derived
// from the input ranges and gains, and the refusals (a rate word of 0 without a divisor, a short
// ".CAL" file). A save afterwards stores the rate the file was recorded at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/parameter_file/parameter_patch.h"
#include "playback/calibration/two_point_calibration.h"
#include "playback/display/raster_modes.h"
#include "playback/file/file_access.h"
#include "playback/marks/event_list.h"
#include "playback/window/calibration/calibration_dialogs.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/view/event_dialog.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

constexpr unsigned kChannels = 3;
constexpr unsigned kScans = 100;

// An older file of three channels and 100 scans: channel 0 recorded at gain 10 on the 10 V range,
// channel 1 without a gain text on the 5 V range, channel 2 at gain 2 on the 2.048 V range. (A
// file with an unset range is not taken as an older file: it is offered for conversion.)
std::string OlderFile(std::uint16_t word0, std::uint16_t rateWord) {
  std::string b = OlderHeaderBytes(kChannels, {}, RampSamples(kChannels, kScans));
  PutLe<std::uint16_t>(b, 0, word0);
  PutLe<std::uint16_t>(b, 2, rateWord);
  std::memcpy(&b[1028], "   10 ", 6);
  std::memcpy(&b[1028 + 12], "  2   ", 6);
  PutLe<std::int16_t>(b, 1124, 10000);
  PutLe<std::int16_t>(b, 1124 + 2, 5000);
  PutLe<std::int16_t>(b, 1124 + 4, 2048);
  return b;
}

class OlderHeaderOpen : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    WriteParameterFile();
    // Board kind 1 (full scale 200.0), board setting 5 (v = 4), gain words 10, channel 1's offset
    // word a quarter of full scale.
    std::vector<std::uint8_t> gains;
    for (int i = 0; i < 8; ++i) gains.insert(gains.end(), {10, 0});
    ASSERT_EQ(writeParameterPatches("DIZERARO.BIN", {{38, {1}}, {78, {5}}, {81, gains}, {99, {0x00, 0x20}}}),
              ParameterFileError::none);
  }

  int Open(const std::string& bytes) {
    if (window == 0) {
      WriteFixture("STEP.KVR", StepFixture());
      EXPECT_NE(Start({"STEP.KVR"}), 0u);
    }
    WriteBytes("OLD.DAT", bytes);
    CloseDataFile(p());
    return OpenDataFile(p(), "OLD.DAT");
  }
};

TEST_F(OlderHeaderOpen, TheRateWordGivesTheSampleInterval) {
  const struct {
    const char* what;
    std::uint16_t word0, rateWord;
    double interval;
    std::uint32_t rateValue;
    bool decade;
  } cases[] = {
      {"decade code 20: 300 samples/s", 3, 20, 3.0 / 300, 300, true},
      {"codes above 34 count as 34: 8000 samples/s", 3, 50, 3.0 / 8000, 8000, true},
      {"divisor 4 over the rate word", 3 | (4 << 5), 1000, 3.0 * 4 / 1000, 1000, false},
      {"bit 15 adds 65536 to the rate word", 3 | (2 << 5) | 0x8000, 0, 3.0 * 2 / 65536, 65536, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Open(OlderFile(c.word0, c.rateWord)), 0) << c.what << ": " << LastBox();
    EXPECT_EQ(p().file.N, kChannels) << c.what;
    EXPECT_EQ(p().file.totalScans(), kScans) << c.what;
    EXPECT_DOUBLE_EQ(p().file.sampleInterval(), c.interval) << c.what;
    EXPECT_EQ(p().olderRate.rateValue, c.rateValue) << c.what;
    EXPECT_EQ(p().olderRate.fromDecadeCode, c.decade) << c.what;
    EXPECT_EQ(p().file.field<std::uint32_t>(40) - p().file.startTime(),
              static_cast<std::uint32_t>(std::trunc(kScans * c.interval)))
        << c.what;
  }
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(OlderHeaderOpen, TheProgramShowsAnOlderFileOnItsFirstScreen) {
  WriteBytes("OLD.DAT", OlderFile(3, 20));
  ASSERT_NE(Start({"OLD.DAT"}), 0u);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  ASSERT_TRUE(p().fileOpen);
  EXPECT_EQ(ui::GetWindowText(window), "KIVREL - OLD.DAT");
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = ClientPixels(window, width, height);
  const std::uint32_t background = IndexColour(p().display.modes.background) & 0xFFFFFF;
  const DisplayLayout& l = p().display.layout;
  const Strip& strip0 = p().display.strips.strip[0];
  int traced = 0;
  for (int y = strip0.top + 1; y < strip0.bottom; ++y)
    for (int x = l.readoutWidth; x < l.readoutWidth + l.V && x < width; ++x)
      if ((pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF) != background) ++traced;
  EXPECT_GT(traced, 50) << "channel 0's samples are drawn in its strip";
}

// An older file without samples (1156 bytes, or 1157 with its odd byte left out) opens and is
// shown with nothing to draw.
TEST_F(OlderHeaderOpen, AnOlderFileWithoutSamplesOpensAndShows) {
  for (const std::size_t size : {1156u, 1157u}) {
    std::string bytes = OlderFile(3, 20).substr(0, 1156);
    bytes.resize(size, '\x11');
    ASSERT_EQ(Open(bytes), 0) << size << ": " << LastBox();
    EXPECT_TRUE(p().fileOpen) << size;
    EXPECT_EQ(p().file.endOfData, 1156u) << size;
    AfterOpen(p(), window);  // placed, sized and painted as after the Open command
    ui::InvalidateRect(window, nullptr, true);
    Pump();
    EXPECT_TRUE(p().fileOpen) << size;
  }
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(OlderHeaderOpen, ScalesFormatAndDerivedCalibrationFillTheRecords) {
  ASSERT_EQ(Open(OlderFile(3, 20)), 0) << LastBox();
  const std::vector<ChannelRecord> records = p().records();
  ASSERT_EQ(records.size(), 29u);
  // 2^(4 div 4 - 10 + 15) / 200
  EXPECT_FLOAT_EQ(records[0].displayScale, 64.0f / 200);
  EXPECT_FLOAT_EQ(records[1].displayOffset, 0.25f);
  EXPECT_FLOAT_EQ(records[0].displayOffset, 0.0f);
  // Board setting 4 takes format entry 2: one waveform per strip, byte 26 = 2.
  EXPECT_EQ(p().file.image[24], 1);
  EXPECT_EQ(p().file.image[25] & 0x03, 1);
  EXPECT_EQ(p().file.image[26], 2);
  // Range (millivolts) x 0.001 / (gain, 1 when none) / 8192.
  EXPECT_DOUBLE_EQ(records[0].calSlope, 10.0 / 10 / 8192);
  EXPECT_DOUBLE_EQ(records[1].calSlope, 5.0 / 8192);
  EXPECT_DOUBLE_EQ(records[2].calSlope, 2.048 / 2 / 8192);
  EXPECT_STREQ(records[0].unitTag, "Volt");
  EXPECT_DOUBLE_EQ(records[0].calIntercept, 0);
}

TEST_F(OlderHeaderOpen, TheCalibrationFileGivesUnitsSlopesAndIntercepts) {
  std::string cal(336, '\0');
  std::memcpy(&cal[0], "psi  ", 5);
  std::memcpy(&cal[5], "Amps!", 5);
  PutLe<double>(cal, 80, 0.5);
  PutLe<double>(cal, 88, 0.25);
  PutLe<double>(cal, 208, 2.0);
  WriteBytes("OLD.CAL", cal);
  ASSERT_EQ(Open(OlderFile(3, 20)), 0) << LastBox();
  const std::vector<ChannelRecord> records = p().records();
  EXPECT_STREQ(records[0].unitTag, "psi ");
  EXPECT_EQ(std::string(records[1].unitTag, 6), std::string("Amps!\0", 6)) << "all five characters and a NUL";
  EXPECT_DOUBLE_EQ(records[0].calSlope, 0.5);
  EXPECT_DOUBLE_EQ(records[1].calSlope, 0.25);
  EXPECT_DOUBLE_EQ(records[0].calIntercept, 2.0);
}

// The unit a user types for a channel of an older file is kept in its ".CAL" file by Save Cal and
// comes back whole when the file is opened again, as a transfer from that file brings it.
TEST_F(OlderHeaderOpen, ATypedUnitComesBackFromTheCalibrationFile) {
  for (const char* unit : {"V", "psi", "Volt", "l/min"}) {
    SCOPED_TRACE(unit);
    std::remove("OLD.CAL");
    ASSERT_EQ(Open(OlderFile(3, 20)), 0) << LastBox();
    p().selectedSlot = 0;  // the first strip, channel 1
    host.scriptDialog(ui::test::Script("FIXEDCALBOX", {ui::test::Type(kFixedHighValue, "100"),
                                                       ui::test::Type(kFixedLowValue, "-100"),
                                                       ui::test::Type(kFixedTag, unit), "OK"}));
    DoMenuCommand(p(), window, kCmdFixedCalibration);
    ASSERT_NE(SaveViewedCalibration(p()), 0) << LastBox();
    ASSERT_EQ(Open(OlderFile(3, 20)), 0) << LastBox();
    const ChannelRecord shown = p().records()[0];
    EXPECT_EQ(ShownUnitTag(shown), unit);
    EXPECT_DOUBLE_EQ(shown.calSlope, 200.0 / 16384);
  }
}

// Save As of an older file's range writes the changed calibration into a ".CAL" file beside the
// copy; the viewed file's own calibration is still unsaved afterwards: Save Cal, Open Next and the
// save question's Save Calibration write it into OLD.CAL.
TEST_F(OlderHeaderOpen, ACalibrationSavedWithACopyIsStillSavedIntoTheFilesOwnCalibrationFile) {
  const auto calibrationSlope = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    double slope = 0;
    in.seekg(80);  // channel 1's slope after the 16 unit tags
    in.read(reinterpret_cast<char*>(&slope), sizeof slope);
    return in ? slope : 0.0;
  };
  ASSERT_EQ(writeParameterPatches("DIZERARO.BIN", {{935, {0x02}}}), ParameterFileError::none);  // Save As format 2
  for (const bool next : {true, false}) {
    SCOPED_TRACE(next ? "Save Cal, Open Next" : "Open, Save Calibration");
    std::remove("OLD.CAL");
    std::remove("COPY.CAL");
    std::remove("COPY.DAT");
    ASSERT_EQ(Open(OlderFile(3, 20)), 0) << LastBox();
    p().selectedSlot = 0;  // channel 1
    host.scriptDialog(ui::test::Script("FIXEDCALBOX", {ui::test::Type(kFixedHighValue, "100"),
                                                       ui::test::Type(kFixedLowValue, "-100"), "OK"}));
    DoMenuCommand(p(), window, kCmdFixedCalibration);
    host.answerFileDialog(std::filesystem::absolute("COPY.DAT").string());
    DoMenuCommand(p(), window, kCmdSaveAs);
    ASSERT_EQ(calibrationSlope("COPY.CAL"), 200.0 / 16384) << "the copy's calibration file";
    if (next) {
      host.answerFileDialog("");  // OLD.DAT has no number to advance: the Open dialog, cancelled
      DoMenuCommand(p(), window, kCmdSaveCalOpenNext);
    } else {
      host.scriptDialog(ui::test::Script("SWFILEBOX", {ui::test::Click(kSaveCalibration), "Cancel"}));
      host.answerFileDialog("");
      DoMenuCommand(p(), window, kCmdOpen);
    }
    EXPECT_EQ(calibrationSlope("OLD.CAL"), 200.0 / 16384) << "the viewed file's calibration file";
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
  }
}

TEST_F(OlderHeaderOpen, MalformedFilesAreRefusedWithTheirMessage) {
  const struct {
    const char* what;
    std::string cal;  // the ".CAL" file, none when empty
    std::uint16_t word0, rateWord;
    int result;
    std::string message;
  } cases[] = {
      {"a rate word of 0 without bit 15", "", 3 | (1 << 5), 0, 13,
       "Illegal header value 2 bytes from start of file."},
      {"bit 15 without a divisor", "", 3 | 0x8000, 100, 13, "Illegal header value 0 bytes from start of file."},
      {"a short calibration file", std::string(100, 'x'), 3, 20, 2, "Cannot read "},
  };
  for (const auto& c : cases) {
    std::remove("OLD.CAL");
    if (!c.cal.empty()) WriteBytes("OLD.CAL", c.cal);
    const std::size_t before = host.boxes().size();
    EXPECT_EQ(Open(OlderFile(c.word0, c.rateWord)), c.result) << c.what;
    ASSERT_EQ(host.boxes().size(), before + 1) << c.what;
    EXPECT_EQ(LastBox().rfind(c.message, 0), 0u) << c.what << ": " << LastBox();
    EXPECT_FALSE(p().fileOpen) << c.what;
  }
}

// The converted header also keeps the times the older file was counted at (from its modification
// time, 30 days back here), though the save itself changes that time.
TEST_F(OlderHeaderOpen, SavingConvertsTheHeaderWithTheRateItWasRecordedAt) {
  ASSERT_EQ(Open(OlderFile(3 | (4 << 5), 1000)), 0) << LastBox();
  std::filesystem::last_write_time("OLD.DAT", std::chrono::floor<std::chrono::seconds>(
                                                  std::filesystem::file_time_type::clock::now()) -
                                                  std::chrono::hours(30 * 24));
  CloseDataFile(p());
  ASSERT_EQ(OpenDataFile(p(), "OLD.DAT"), 0) << LastBox();
  const std::uint32_t start = p().file.startTime(), stop = p().file.field<std::uint32_t>(40);
  ASSERT_EQ(SaveViewedFile(p()), 0) << LastBox();
  CloseDataFile(p());
  ASSERT_EQ(OpenDataFile(p(), "OLD.DAT"), 0) << LastBox();
  EXPECT_TRUE(p().file.newHeader);
  EXPECT_EQ(p().file.totalScans(), kScans);
  EXPECT_DOUBLE_EQ(p().file.sampleInterval(), 3.0 * 4 / 1000);
  EXPECT_EQ(p().file.startTime(), start);
  EXPECT_NEAR(p().file.field<std::uint32_t>(40), stop, 1.0);
}

// An older file of two channels and 300 scans at 300 samples per second (1/150 s a scan): channel
// 0 at gain 2 on the 10 V range, channel 1 at gain 10 on the 2.5 V range, channel 2's texts (gain
// 7, 5 V range) outside the file's channels; its mark table holds the file offsets `marks`.
std::string OlderTableFile(const std::vector<std::uint32_t>& marks) {
  std::string b = OlderHeaderBytes(2, marks, RampSamples(2, 300));
  PutLe<std::uint16_t>(b, 2, 20);
  std::memcpy(&b[1028], "2     ", 6);
  std::memcpy(&b[1028 + 6], "   10 ", 6);
  std::memcpy(&b[1028 + 12], "7     ", 6);
  PutLe<std::int16_t>(b, 1124, 10000);
  PutLe<std::int16_t>(b, 1124 + 2, 2500);
  PutLe<std::int16_t>(b, 1124 + 4, 5000);
  return b;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The older layout as the program reads and writes it: each case starts the program on an older
// file of 300 scans whose mark table holds the marks given (file offsets: 1156 + 4 x scan) and
// checks one reading, through the commands a user gives.
TEST_F(OlderHeaderOpen, TheOlderLayoutIsReadAndWrittenAsItsHeaderSays) {
  using ui::test::Click;
  using ui::test::Pick;
  using ui::test::Script;
  // Save As remembers format 2, the data file with its header.
  ASSERT_EQ(writeParameterPatches("DIZERARO.BIN", {{935, {0x02}}}), ParameterFileError::none);
  // The scans of the marks the file has after a save and a new open.
  const auto savedAndReopenedMarks = [&] {
    EXPECT_EQ(SaveViewedFile(p()), 0) << LastBox();
    CloseDataFile(p());
    EXPECT_EQ(OpenDataFile(p(), "OLD.DAT"), 0) << LastBox();
    EXPECT_TRUE(p().file.newHeader);
    EventMarkLists lists;
    EXPECT_EQ(CollectEventMarkers(p().file, *p().positions, lists, 0), 0);
    return lists.markScan;
  };
  struct Case {
    const char* what;
    std::vector<std::uint32_t> marks;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"the Event Markers list shows each mark of the table, and OK goes to the one chosen",
       {1196, 1356, 1636},
       [&] {
         host.scriptDialog(Script("EVENTBOX", {Click(kEventToClipboard), Pick(kEventList, 1), "OK"}));
         DoMenuCommand(p(), window, kCmdEventMarkers);
         EXPECT_EQ(CursorScan(p()), 50);
         ASSERT_TRUE(ui::OpenClipboard(window));
         const auto copied = ui::GetClipboardData(ui::CF_OEMTEXT);
         ui::CloseClipboard();
         ASSERT_TRUE(copied);
         // Scans 10, 50 and 120: from the start (with the decimals of every time readout of
         // this recording), no time-marker column value, % of the file.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied->bytes.data())),
                   "    1     0.0667     **       3.3\r\n"
                   "    2     0.3333     **      16.7\r\n"
                   "    3     0.8000     **      40.0\r\n");
       }},
      {"the time marker starts in the middle of the data, and Save As exports from it",
       {},
       [&] {
         EXPECT_EQ(p().file.view.markerSample, 300);
         // With the cursor on the last scan the range runs from the marker to the end.
         GoToSyncPosition(p(), window, 299);
         ASSERT_EQ(CursorScan(p()), 299);
         host.answerFileDialog(std::filesystem::absolute("OUT.DAT").string());
         EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
         EXPECT_TRUE(host.boxes().empty()) << LastBox();
         const std::string out = ReadAll("OUT.DAT");
         ASSERT_EQ(out.size(), 1156u + 4u * 150u) << "scans 150 to 299 of both channels";
         EXPECT_EQ(out.substr(1156), ReadAll("OLD.DAT").substr(1156 + 4 * 150));
       }},
      {"the gain codes come from the input ranges and gain texts, and Reset EU gives the volts back",
       {},
       [&] {
         const std::vector<ChannelRecord> records = p().records();
         EXPECT_EQ(records[0].physicalChannel, 1);
         EXPECT_EQ(records[0].gainRange, 0x11) << "range 10000 mV (1), gain 2 (1)";
         EXPECT_EQ(records[1].physicalChannel, 2);
         EXPECT_EQ(records[1].gainRange, 0x23) << "range 2500 mV (2), gain 10 (3)";
         for (unsigned ch = 0; ch < 2; ++ch) {
           SCOPED_TRACE(ch);
           const double opened = p().file.record(ch).calSlope;
           EXPECT_DOUBLE_EQ(opened, ch == 0 ? 10.0 / 2 / 8192 : 2.5 / 10 / 8192);
           p().selectedSlot = static_cast<int>(ch);
           host.answerBox(ui::IDYES);
           DoMenuCommand(p(), window, kCmdResetEu);
           EXPECT_DOUBLE_EQ(p().file.record(ch).calSlope, opened);
           EXPECT_EQ(std::string(p().file.record(ch).unitTag), "Volt");
         }
       }},
      {"File Save keeps a sole mark at scan 0",
       {1156},
       [&] { EXPECT_EQ(savedAndReopenedMarks(), (std::vector<std::int64_t>{0})); }},
      {"File Save keeps a mark at scan 0 beside another",
       {1156, 1356},
       [&] { EXPECT_EQ(savedAndReopenedMarks(), (std::vector<std::int64_t>{0, 50})); }},
      {"File Save keeps three marks",
       {1196, 1356, 1636},
       [&] { EXPECT_EQ(savedAndReopenedMarks(), (std::vector<std::int64_t>{10, 50, 120})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("OUT.DAT");
    WriteBytes("OLD.DAT", OlderTableFile(c.marks));
    ASSERT_NE(Start({"OLD.DAT"}), 0u);
    ASSERT_TRUE(p().fileOpen) << LastBox();
    ASSERT_FALSE(p().file.newHeader);
    c.check();
    ui::DestroyWindow(window);
    Pump();
    window = 0;
  }
}

// An older file stores no times: the program counts them back from the file's modification time.
// Each edit that writes into such a file without converting it leaves the times where they were:
// after the edit, the window closed and the file opened again, its start and stop times are those
// it showed first. The file carries a mark in the flags of both channels at scan 20.
TEST_F(OlderHeaderOpen, EditsWrittenIntoAnOlderFileKeepItsTimeAxis) {
  namespace fs = std::filesystem;
  const fs::file_time_type recorded =
      std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) - std::chrono::hours(30 * 24);
  std::string original = OlderTableFile({});
  for (unsigned ch = 0; ch < 2; ++ch) original[1156 + 2 * (20 * 2 + ch)] |= 3;
  struct Case {
    const char* what;
    std::int64_t cursorScan;
    std::function<void()> edit;
  };
  const Case cases[] = {
      {"Insert Mark", 30, [&] { DoMenuCommand(p(), window, kCmdInsertMark); }},
      {"Clear Marks to TM", 10, [&] {
         host.answerBox(ui::IDOK);
         DoMenuCommand(p(), window, kCmdClearMarksToTm);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("OLD.DAT", original);
    fs::last_write_time("OLD.DAT", recorded);
    ASSERT_NE(Start({"OLD.DAT"}), 0u);
    ASSERT_TRUE(p().fileOpen) << LastBox();
    ASSERT_FALSE(p().file.newHeader);
    const std::uint32_t start = p().file.startTime(), stop = p().file.field<std::uint32_t>(40);
    if (!(p().file.field<std::uint8_t>(64) & 0x80)) DoMenuCommand(p(), window, kCmdEventMarks);
    p().selectedSlot = 1;
    GoToSyncPosition(p(), window, c.cursorScan);
    Pump();
    c.edit();
    Pump();
    EXPECT_TRUE(ReadAll("OLD.DAT") != original) << "the edit reached the file; " << LastBox();
    ui::DestroyWindow(window);
    Pump();
    window = 0;
    ASSERT_NE(Start({"OLD.DAT"}), 0u);
    ASSERT_TRUE(p().fileOpen) << LastBox();
    EXPECT_EQ(p().file.startTime(), start);
    EXPECT_EQ(p().file.field<std::uint32_t>(40), stop);
    ui::DestroyWindow(window);
    Pump();
    window = 0;
  }
}

}  // namespace
}  // namespace kx::pb::test
