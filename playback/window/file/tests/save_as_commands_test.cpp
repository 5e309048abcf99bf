// Save As, Note and Commented Note from the window: the format the parameter file remembers,
// the range between the data cursor and the time marker, the output read back as what it claims
// to be, the viewed file back in shared reading and the view put back; the hard copy of an older
// file with the display it was made from; the MxMn refusal; the note file asked for once per
// data file, its lines, and its end byte when the file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "acquisition/tests/support/data_file_reader.h"
#include "playback/export/export_job.h"
#include "playback/export/file_name_dialog.h"
#include "playback/file/data_file_open.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SaveAsCommands : public WindowRig {
 protected:
  // The parameter file with the Save As choice (byte 935) and the options byte 951.
  static void WriteParameters(std::uint8_t choice, std::uint8_t byte951 = 0x80, std::uint8_t byte782 = 0) {
    WriteParameterFile(byte951, byte782);
    std::fstream f("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(935);
    f.put(static_cast<char>(choice));
  }
  // Four hundred scans of two channels with the time marker on the first scan; the window opens
  // it with the cursor moved to the last scan, so that the range is the whole file.
  Fixture Recording() {
    Fixture f = StepFixture(400);
    f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker;
    f.markerScan = 0;
    return f;
  }
  void OpenWithCursorAtTheEnd(const std::string& name) {
    ASSERT_NE(Start({name}), 0u);
    GoToSyncPosition(p(), window, 399);
    ASSERT_EQ(CursorScan(p()), 399);
    ASSERT_EQ(p().file.view.markerSample, 0);
  }
};

TEST_F(SaveAsCommands, TheRememberedFormatWritesTheRangeAndTheViewedFileIsGivenBack) {
  struct Case {
    std::uint8_t choice;  // parameter byte 935
    const char* output;
  };
  const Case cases[] = {{0x03, "OUT.BIN"}, {0x02, "COPY.KVR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    WriteParameters(c.choice);
    const Fixture f = Recording();
    WriteFixture("REC.KVR", f);
    ASSERT_NO_FATAL_FAILURE(OpenWithCursorAtTheEnd("REC.KVR"));
    host.answerFileDialog(fs::absolute(c.output).string());
    EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    ASSERT_TRUE(fs::exists(c.output));
    const std::string samples(reinterpret_cast<const char*>(f.samples.data()), f.samples.size() * 2);
    if (c.choice == 0x03) {
      EXPECT_EQ(ReadAll(c.output), samples) << "every word of both channels, nothing else";
    } else {
      OpenFileState copy;
      ASSERT_EQ(OpenFileLayer(copy, c.output), 0) << "the copy opens as a recording";
      EXPECT_EQ(copy.N, 2u);
      EXPECT_EQ(copy.totalScans(), 400u);
      EXPECT_EQ(ReadAll(c.output).substr(copy.dataStart, samples.size()), samples);
      CloseFileLayer(copy);
    }
    EXPECT_EQ(p().file.accessMode, kModeSharedRead) << "the viewed file is back in shared reading";
    EXPECT_FALSE(p().busy) << "the view was put back";
    EXPECT_EQ(CursorScan(p()), 399);
    ui::DestroyWindow(window);
    Pump();
  }
}

// A deferred hard copy ("6") of an older-layout file holds the range and the display it was
// made from: the strip area's height, the screen format and each channel's pixel scale and
// baseline as the window shows them.
TEST_F(SaveAsCommands, AHardCopyOfAnOlderFileDescribesTheDisplayItWasMadeFrom) {
  WriteParameters(0x06);
  WriteBytes("OLD.DAT", OlderHeaderBytes(3, {}, RampSamples(3, 100)));
  ASSERT_NE(Start({"OLD.DAT"}), 0u);
  ASSERT_FALSE(p().file.newHeader);
  GoToSyncPosition(p(), window, 80);
  const std::int64_t cursor = CursorScan(p()) * 3, marker = p().file.view.markerSample;
  ASSERT_NE(cursor, marker);
  host.answerFileDialog(fs::absolute("OLD.HCU").string());
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "for later"), "OK"}));
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  const std::string b = ReadAll("OLD.HCU");
  ASSERT_EQ(b.size(), 615u);
  const auto word = [&](std::size_t at) {
    std::int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
  };
  const auto dword = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  EXPECT_EQ(dword(10), 1156 + 2 * std::min(cursor, marker));
  EXPECT_EQ(dword(14), 1156 + 2 * (std::max(cursor, marker) + 3));
  const DisplayLayout& l = p().display.layout;
  EXPECT_EQ(word(18), p().display.strips.formatIndex + 1);
  EXPECT_EQ(word(20), l.H - 1);
  for (unsigned k = 0; k < 3; ++k) {
    // Within the word, the sign kept.
    EXPECT_EQ(word(22 + 2 * k), std::clamp<long>(std::lround((l.H - 1) * double{p().file.record(k).displayScale}), -32768, 32767)) << k;
    EXPECT_EQ(word(54 + 2 * k), p().display.scales.baselineOffset[k]) << k;
  }
  EXPECT_EQ(b.substr(454, 9), "for later");
}

// "Visible channels only" ticked in the Save As dialog: the copy holds the strips' channels in
// strip order over the range between the cursor and the time marker at the view's compression,
// and an independent reader finds a sound file whose time axis is the source's.
TEST_F(SaveAsCommands, AVisibleChannelsCopyFromTheDialogReadsAsTheStripsShowIt) {
  const struct {
    const char* what;
    std::vector<int> strips;  // the channel each strip shows (2: none)
    std::int32_t compression;
    int marker, cursor, scans;
  } cases[] = {
      {"the second channel alone, whole file", {1}, 1, 0, 399, 400},
      {"both channels swapped, from the middle", {1, 0}, 1, 100, 250, 400},
      {"an empty strip between, to the end", {1, 2, 0}, 1, 250, 399, 400},
      {"compressed by 3", {1, 0}, 3, 301, 1700, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameters(0x02);
    Fixture f = StepFixture(c.scans);
    f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker;
    f.annotations = {"first", "second"};
    WriteFixture("REC.KVR", f);
    ASSERT_NE(Start({"REC.KVR"}), 0u);
    if (c.compression != 1) {
      host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, std::to_string(c.compression)), "OK"}));
      DoMenuCommand(p(), window, kCmdCompression);
    }
    ASSERT_EQ(p().display.layout.K, c.compression);
    StripLayout& strips = p().display.strips;
    strips.slots = static_cast<int>(c.strips.size());
    for (std::size_t k = 0; k < c.strips.size(); ++k) strips.slotChannel[k] = c.strips[k];
    GoToSyncPosition(p(), window, c.marker);
    p().file.view.markerSample = std::int64_t{CursorScan(p())} * 2;
    GoToSyncPosition(p(), window, c.cursor);
    const std::int64_t first = p().file.view.markerSample / 2, last = CursorScan(p());
    fs::remove("COPY.KVR");
    host.answerFileDialogWith([](const ui::FileDialogRequest& r) {
      ui::UserClick(ui::GetDlgItem(r.hookDialog, kVisibleOnlyBox));
      return ui::FileDialogResult{true, fs::absolute("COPY.KVR").string(), 2};
    });
    EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    std::vector<unsigned> shown;
    for (int ch : c.strips)
      if (ch < 2) shown.push_back(static_cast<unsigned>(ch));
    const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("COPY.KVR");
    ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
    ASSERT_EQ(copy.channels, shown.size());
    const std::size_t rows = static_cast<std::size_t>((last - first) / c.compression + 1);
    ASSERT_EQ(copy.scans.size(), rows);
    EXPECT_DOUBLE_EQ(copy.sampleInterval, f.sampleInterval * c.compression);
    EXPECT_EQ(copy.startTime, f.startTime + static_cast<std::uint32_t>(first * f.sampleInterval + 1e-9));
    std::vector<unsigned> physical;
    std::vector<std::string> annotations;
    for (unsigned ch : shown) physical.push_back(ch + 1), annotations.push_back(f.annotations[ch]);
    EXPECT_EQ(copy.physicalChannels, physical);
    EXPECT_EQ(copy.annotations, annotations);
    for (std::size_t j : {std::size_t{0}, rows - 1})
      for (std::size_t k = 0; k < shown.size() && c.compression == 1; ++k)
        EXPECT_EQ(copy.scans[j][k] & ~3, f.samples[(first + j) * 2 + shown[k]] & ~3) << j;
    OpenFileState reopened;
    ASSERT_EQ(OpenFileLayer(reopened, "COPY.KVR"), 0) << LastBox();
    EXPECT_EQ(reopened.totalScans(), rows);
    CloseFileLayer(reopened);
    ui::DestroyWindow(window);
    Pump();
  }
}

TEST_F(SaveAsCommands, TheDadispDialogsAnnotationChoiceNamesTheSeriesOfThatExport) {
  WriteParameters(0x07);
  WriteFixture("REC.KVR", Recording());
  ASSERT_NO_FATAL_FAILURE(OpenWithCursorAtTheEnd("REC.KVR"));
  struct Case {
    std::string script;  // the User Annotation box clicked: on, then off again
    const char* units;
  };
  const Case cases[] = {
      {Script("DADISPBOX", {Click(kUserAnnotation), Type(kCommentEdit, "run 5"), "OK"}), "VERT_UNITS Volt,Volt\r\n"},
      {Script("DADISPBOX", {Click(kUserAnnotation), Type(kCommentEdit, "run 6"), "OK"}), "VERT_UNITS Volt Volt\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host.answerFileDialog(fs::absolute("OUT.DAT").string());
    host.scriptDialog(c.script);
    DoMenuCommand(p(), window, kCmdSaveAs);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    const std::string text = ReadAll("OUT.DAT");
    EXPECT_NE(text.find(c.units), std::string::npos) << text.substr(0, 120);
    fs::remove("OUT.DAT");
  }
}

// The spreadsheet's Relative Time column tells each line's time from the range's first scan in
// the unit its heading names, finely enough to tell the lines apart, under every display time
// setting: milliseconds while the display shows them, seconds beside minutes and seconds.
TEST_F(SaveAsCommands, TheSpreadsheetsTimeColumnTellsEachLinesTimeInTheUnitItNames) {
  Fixture f = Recording();
  f.sampleInterval = 0.004;  // 250 scans a second
  WriteFixture("REC.KVR", f);
  const struct {
    std::uint8_t byte782;
    const char* unit;
  } cases[] = {{0x00, "sec"}, {0x04, "msec"}, {0x10, "sec"}, {0x14, "sec"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 782 " << int(c.byte782));
    WriteParameters(0x05, 0x80, c.byte782);
    ASSERT_NO_FATAL_FAILURE(OpenWithCursorAtTheEnd("REC.KVR"));
    p().parameters.exportOptions = kSheetRelativeTime | kSheetUnits;
    host.answerFileDialog(fs::absolute("OUT.CSV").string());
    host.scriptDialog(Script("LOTUSBOX", {"OK"}));
    DoMenuCommand(p(), window, kCmdSaveAs);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    std::vector<std::string> lines;
    std::stringstream text(ReadAll("OUT.CSV"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u + 400u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find(',')), std::string("\"") + c.unit + "\"");
    const double unit = std::string(c.unit) == "msec" ? 1000.0 : 1.0;
    for (int j = 0; j < 400; ++j) {
      const double seconds = std::stod(lines[std::size_t(j) + 1]) / unit;
      ASSERT_NEAR(seconds, j * 0.004, 0.002) << "line " << j << ": " << lines[std::size_t(j) + 1];
    }
    ui::DestroyWindow(window);
    Pump();
    fs::remove("OUT.CSV");
  }
}

// While a range is converted a progress bar (child 2) spans the status line with the export's
// rows as its range; it is gone afterwards. Seen while the truncation warning of an EASYEST file
// of 16-bit points (at most 65536 of them) is shown, that is while the file is being written.
TEST_F(SaveAsCommands, AProgressBarOverTheStatusLineCountsTheExportsRows) {
  WriteParameters(0x09);  // EASYEST
  Fixture f = StepFixture(70000);
  f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker;
  f.markerScan = 0;
  WriteFixture("REC.KVR", f);
  ASSERT_NE(Start({"REC.KVR"}), 0u);
  GoToSyncPosition(p(), window, 69999);
  ASSERT_EQ(CursorScan(p()), 69999);
  host.answerFileDialog(fs::absolute("OUT.DAT").string());
  host.scriptDialog(Script("ASYSTBOX", {Click(2305), "OK"}));  // Integer
  bool seen = false;
  host.answerBoxWith([&](const ui::MessageBoxRequest&) {
    const ui::HWND bar = ui::GetDlgItem(window, 2);
    EXPECT_NE(bar, 0u) << "no progress bar while the file is written";
    if (bar) {
      seen = true;
      EXPECT_EQ(ui::GetClassName(bar), ui::PROGRESS_CLASS);
      EXPECT_EQ(ui::SendMessage(bar, ui::PBM_GETRANGE, 0, 0), 70000);
      EXPECT_TRUE(ui::IsWindowVisible(bar));
    }
    return ui::IDOK;
  });
  DoMenuCommand(p(), window, kCmdSaveAs);
  ASSERT_EQ(host.boxes().size(), 1u);
  EXPECT_EQ(LastBox().rfind("Output file truncated to", 0), 0u) << LastBox();
  EXPECT_TRUE(seen);
  EXPECT_EQ(ui::GetDlgItem(window, 2), 0u) << "the bar is destroyed after the export";
  EXPECT_TRUE(fs::exists("OUT.DAT"));
}

TEST_F(SaveAsCommands, ACompressedViewOfMxMnColumnsIsRefusedBeforeAnyDialog) {
  WriteParameters(0x03);
  Fixture f = StepFixture(8000);
  f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker;
  f.compression = 2;
  f.displayOptions2 = 0x30;  // compressed columns drawn as MxMn
  WriteFixture("REC.KVR", f);
  ASSERT_NE(Start({"REC.KVR"}), 0u);
  ASSERT_EQ(p().display.layout.K, 2);
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
  EXPECT_EQ(LastBox(), "Edit Compression Compressed Data Display must not be MxMn for compressed save.");
  EXPECT_TRUE(host.fileDialogs().empty());
}

TEST_F(SaveAsCommands, NotesGoToTheFileChosenOnceAndItEndsWithByte26WhenTheDataFileIsLeft) {
  WriteParameters(0x02, 0x81);  // byte 951 bit 0: byte 26 at the close of the note file
  WriteFixture("REC.KVR", Recording());
  WriteFixture("NEXT.KVR", Recording());
  ASSERT_NE(Start({"REC.KVR"}), 0u);
  host.answerFileDialog(fs::absolute("NOTES.TXT").string());
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "valve open"), "OK"}));
  DoMenuCommand(p(), window, kCmdNote);
  DoMenuCommand(p(), window, kCmdCommentedNote);
  DoMenuCommand(p(), window, kCmdNote);
  EXPECT_EQ(host.fileDialogs().size(), 1u) << "the note file is asked for once";
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  std::string text = ReadAll("NOTES.TXT");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 4u) << text;
  // Time, marker time and two channels, each 11 characters with a comma between them.
  EXPECT_EQ(lines[0].size(), 4u * 12 - 1);
  EXPECT_EQ(lines[0], lines[3]) << "nothing moved between the notes";
  EXPECT_EQ(lines[1].size(), lines[0].size() + 1) << "the closing quote stands one column further";
  EXPECT_EQ(lines[1].rfind("\"valve open ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].back(), '"');
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 3);

  host.answerFileDialog("NEXT.KVR");
  ASSERT_EQ(DoMenuCommand(p(), window, kCmdNoSaveOpenNext), 1);  // No Save, Open Next
  text = ReadAll("NOTES.TXT");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\x1A') << "leaving the data file closes its note file";
  EXPECT_FALSE(p().note.open);
}

// The session's end closes the note file as leaving the data file does: while a refused end lets
// the session go on the note file stays open without an end; when the session ends it ends with
// byte 26.
TEST_F(SaveAsCommands, TheNoteFileEndsWithByte26WhenTheSessionEnds) {
  WriteParameters(0x02, 0x81);  // byte 951 bit 0: byte 26 at the close of the note file
  WriteFixture("REC.KVR", Recording());
  ASSERT_NE(Start({"REC.KVR"}), 0u);
  host.answerFileDialog(fs::absolute("NOTES.TXT").string());
  DoMenuCommand(p(), window, kCmdNote);
  for (const bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "the session ends" : "the session goes on");
    ASSERT_NE(ui::SendMessage(window, ui::WM_QUERYENDSESSION, 0, ui::ENDSESSION_LOGOFF), 0) << LastBox();
    ui::SendMessage(window, ui::WM_ENDSESSION, ends ? ui::TRUE : ui::FALSE, ui::ENDSESSION_LOGOFF);
    const std::string text = ReadAll("NOTES.TXT");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back() == '\x1A', ends) << "the note file's end";
    EXPECT_EQ(p().note.open, !ends);
  }
}

// A note holds every displayed channel's value at the cursor in channel order, however many strips
// show which channels, and its times in the units the status line shows them in: the time option
// (byte 782 bit 2) chooses milliseconds, but the cursor's time from the start stays in seconds
// while minutes and seconds are shown (bit 4); the time from the marker follows bit 2 alone. Each
// keeps the decimals of its own unit.
TEST_F(SaveAsCommands, ANoteHoldsEveryChannelInChannelOrderAndItsTimesInTheChosenUnit) {
  Fixture f;
  f.channels = 3;
  f.strips = 1;
  f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker;  // the values at the cursor, not the strips' centre lines
  f.markerScan = 0;
  for (int scan = 0; scan < 400; ++scan)
    for (int c = 0; c < 3; ++c) f.samples.push_back(static_cast<std::int16_t>(4 * 400 * (c + 1)));
  WriteFixture("THREE.KVR", f);
  const struct {
    const char* what;
    std::uint8_t byte782;
    std::vector<int> slots;  // the channels the waveform slots show
    int scan;                // the cursor's
    double cursorTime;       // the first field
    double markerTime;       // the second
  } cases[] = {
      {"one strip, seconds", 0x00, {0}, 250, 25.0, 25.0},
      {"slots 3, 3, 1, milliseconds", 0x04, {2, 2, 0}, 250, 25000.0, 25000.0},
      {"milliseconds, minutes and seconds shown", 0x14, {0}, 250, 25.0, 25000.0},
      {"the same between whole seconds", 0x14, {0}, 251, 25.1, 25100.0},
      {"seconds between whole seconds", 0x00, {0}, 251, 25.1, 25.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile(0x80, c.byte782);
    ASSERT_NE(Start({"THREE.KVR"}), 0u);
    StripLayout& strips = p().display.strips;
    strips.slots = static_cast<int>(c.slots.size());
    for (std::size_t k = 0; k < c.slots.size(); ++k) strips.slotChannel[k] = c.slots[k];
    GoToSyncPosition(p(), window, c.scan);
    ASSERT_EQ(CursorScan(p()), c.scan);
    host.answerFileDialog(fs::absolute("NOTES.TXT").string());
    DoMenuCommand(p(), window, kCmdNote);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    const std::string text = ReadAll("NOTES.TXT");
    std::vector<double> fields;
    std::stringstream line(text.substr(0, text.find("\r\n")));
    for (std::string cell; std::getline(line, cell, ',');) fields.push_back(std::stod(cell));
    ASSERT_EQ(fields.size(), 2u + 3u) << text;
    EXPECT_DOUBLE_EQ(fields[0], c.cursorTime);
    EXPECT_DOUBLE_EQ(fields[1], c.markerTime);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(fields[2 + ch], 400.0 * (ch + 1) * 20 / 32768, 1e-4) << ch;
    ui::DestroyWindow(window);
    Pump();
    fs::remove("NOTES.TXT");
  }
}

// Command 120 (no menu item): a note with an information beep, none while the last note's "NOTE"
// is still shown; the note timer's tick ends that.
TEST_F(SaveAsCommands, TheQuickNoteBeepsAndWaitsUntilTheLastNoteIsNoLongerShown) {
  WriteParameters(0x02);
  WriteFixture("REC.KVR", Recording());
  ASSERT_NE(Start({"REC.KVR"}), 0u);
  host.answerFileDialog(fs::absolute("QUICK.TXT").string());
  ui::ClearRecordedSounds();
  const auto lines = [] {
    const std::string text = ReadAll("QUICK.TXT");
    return std::count(text.begin(), text.end(), '\n');
  };
  DoMenuCommand(p(), window, kCmdQuickNote);
  EXPECT_EQ(lines(), 1);
  ASSERT_EQ(ui::RecordedSounds().size(), 1u);
  EXPECT_EQ(ui::RecordedSounds()[0].type, static_cast<ui::UINT>(ui::MB_ICONINFORMATION));
  DoMenuCommand(p(), window, kCmdQuickNote);
  EXPECT_EQ(lines(), 1) << "ignored while the note is shown";
  EXPECT_EQ(ui::RecordedSounds().size(), 1u);
  ui::SendMessage(window, ui::WM_TIMER, 1, 0);  // the note timer
  DoMenuCommand(p(), window, kCmdQuickNote);
  EXPECT_EQ(lines(), 2);
  EXPECT_EQ(ui::RecordedSounds().size(), 2u);
}

}  // namespace
}  // namespace kx::pb::test
