// File Print from the window: the options dialog answered by script, the client area and the
// graphic selection printed on the printer the print dialog chose, copies, the options' fallbacks
// and an invalid zoom factor, and a print without a printer; the continuous hard copy's job (its
// channels with the transform in strip 2, scale texts, annotations, time format) and the view
// state it leaves as it found it.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "platform/folders.h"
#include "playback/display/display_layout.h"
#include "playback/print/print_options.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/file/print_commands.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/program_entry.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/input_state.h"
#include "ui/host/scripted_host.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

class PrintCommands : public WindowRig {};

// A printer whose page is as large as the picture at the same dots per inch: stretching to the
// page copies the picture pixel for pixel.
ui::PrinterMetrics PageOf(int width, int height) {
  ui::PrinterMetrics m;
  m.horzRes = width;
  m.vertRes = height;
  m.logPixelsX = m.logPixelsY = 96;
  return m;
}

// The client area prints as it is shown. A graphic selection dragged with the right button
// prints the pixels under it without its inverted frame, and the frame leaves the screen with
// the selection: the window shows what it showed before the drag.
TEST_F(PrintCommands, ClientAreaAndSelectionPrintTheScreensPixels) {
  WriteParameterFile();
  WriteFixture("PRINT.KVR", StepFixture(400));
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  int w = 0, h = 0;
  const std::vector<std::uint32_t> clean = ClientPixels(window, w, h);
  ASSERT_GT(w, 140);
  ASSERT_GT(h, 60);

  struct Case {
    std::string script;
    bool selection;
    int copies;
  };
  const Case cases[] = {
      {Script("PRINTBOX", {Click(kPrintClientArea), Click(kChoiceStretch), "OK"}), false, 2},
      {Script("PRINTBOX", {Click(kPrintSelection), Click(kChoiceStretch), "OK"}), true, 1},
  };
  for (const Case& c : cases) {
    const ui::RECT part = c.selection ? ui::RECT{100, 20, 140, 50} : ui::RECT{0, 0, w, h};
    if (c.selection) {
      host.mouse(window, ui::WM_RBUTTONDOWN, part.left, part.top);
      host.mouse(window, ui::WM_MOUSEMOVE, part.right, part.bottom, ui::MK_RBUTTON);
      host.mouse(window, ui::WM_RBUTTONUP, part.right, part.bottom);
      Pump();
      ASSERT_TRUE(p().mouse.selectionShown);
      ASSERT_NE(ClientPixels(window, w, h), clean) << "the frame is on the screen";
    }
    host.scriptDialog(c.script);
    host.answerPrintDialog("Test", PageOf(part.right - part.left, part.bottom - part.top), c.copies);
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, kCmdPrint);
    EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    const std::vector<std::uint32_t> screen = ClientPixels(window, w, h);
    EXPECT_EQ(screen, clean) << "no frame stays on the screen";
    ASSERT_FALSE(host.printers().empty());
    const ui::MemoryPrintSink& printer = *host.printers().back();
    EXPECT_EQ(printer.docsStarted, c.copies);
    EXPECT_EQ(printer.docsEnded, c.copies);
    ASSERT_EQ(printer.pages.size(), std::size_t(c.copies));
    EXPECT_EQ(printer.docName, "PRINT.KVR");
    for (const ui::Surface& page : printer.pages) {
      int differing = 0;
      for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x)
          differing += (page.row32(y - part.top)[x - part.left] & 0xFFFFFF) != (clean[std::size_t(y) * w + x] & 0xFFFFFF);
      EXPECT_EQ(differing, 0) << c.script;
    }
    EXPECT_TRUE(ui::IsWindowEnabled(window));
    EXPECT_FALSE(p().mouse.selectionShown);
  }
}

TEST_F(PrintCommands, OptionsFallBackAndRefuseAnInvalidZoom) {
  WriteParameterFile();
  WriteFixture("PRINT.KVR", StepFixture(400));
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  struct Case {
    int stored;
    bool marker;
    std::string script;
    int kind;
    int zoom;
    const char* lastBox;
  };
  const Case cases[] = {
      // Continuous without the time marker shows the whole window; no printer chosen: 97.
      {3105, false, Script("PRINTBOX", {"OK"}), 3102, 1, "No printer has been successfully set up."},
      // A selection kind without a selection shows the client area.
      {3104, false, Script("PRINTBOX", {"OK"}), 3103, 1, "No printer has been successfully set up."},
      // Zoom 0 is refused and the dialog stays open; 12 is then taken, the comment asked for.
      {3105, true, Script("PRINTBOX", {Type(kPrintZoom, "0"), "OK", Type(kPrintZoom, "12"), "OK"}), 3105, 12,
       "No printer has been successfully set up."},
  };
  for (const Case& c : cases) {
    p().printOptions = {};
    p().printOptions.kind = c.stored;
    p().timeMarkerOn = c.marker;
    host.scriptDialog(c.script);
    host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "valve test"), "OK"}));
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, kCmdPrint);
    EXPECT_EQ(p().printOptions.kind, c.kind) << c.script;
    EXPECT_EQ(p().printOptions.zoom, c.zoom) << c.script;
    ASSERT_GT(host.boxes().size(), boxes);
    if (c.zoom != 1) {
      EXPECT_EQ(host.boxes()[boxes].request.text, "Value is invalid.");
    }
    EXPECT_EQ(LastBox(), c.lastBox);
  }
  p().timeMarkerOn = false;
  EXPECT_EQ(p().hardCopyComment, "valve test");
}

// From the cursor at the start to the time marker at scan 399 with 3 rows per scan: 1200 rows,
// more than the 1050-row page holds, less than two pages: two pages.
TEST_F(PrintCommands, ContinuousHardCopyFromCursorToMarker) {
  WriteParameterFile();
  WriteFixture("PRINT.KVR", StepFixture(400));
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  GoToSyncPosition(p(), window, 0);
  p().timeMarkerOn = true;
  p().file.view.markerSample = 399 * 2;
  host.scriptDialog(Script("PRINTBOX", {Click(kPrintContinuous), Type(kPrintZoom, "3"), "OK"}));
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "first run"), "OK"}));
  host.answerPrintDialog("Test", ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25), 1);
  const std::size_t boxes = host.boxes().size();
  StepperState& reader = p().stepper->state();
  reader.timeMarkerOn = true;
  const StepperState before = reader;
  DoMenuCommand(p(), window, kCmdPrint);
  EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
  // The print read with the display's stepper and gave its state back, the marker on again.
  EXPECT_TRUE(reader.timeMarkerOn);
  EXPECT_EQ(reader.readerSample, before.readerSample);
  EXPECT_EQ(reader.readerChannel, before.readerChannel);
  EXPECT_EQ(reader.stepperMode, before.stepperMode);
  EXPECT_FALSE(p().busy);
  ASSERT_FALSE(host.printers().empty());
  const ui::MemoryPrintSink& printer = *host.printers().back();
  EXPECT_EQ(printer.docsEnded, 1);
  EXPECT_EQ(printer.pages.size(), 2u);
  EXPECT_EQ(printer.docName, "PRINT.KVR");
  EXPECT_TRUE(ui::IsWindowEnabled(window));
  p().timeMarkerOn = false;
}

// A close that arrives while the hard copy prints (the window is disabled, but a close can still
// be posted to it) waits for the print's end: the document is printed whole, the window is still
// there when the print returns, and then the close runs and the program's loop gets its quit.
TEST_F(PrintCommands, ACloseDuringAPrintClosesTheProgramAfterThePrint) {
  WriteParameterFile();
  WriteFixture("PRINT.KVR", StepFixture(400));
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  GoToSyncPosition(p(), window, 0);
  p().timeMarkerOn = true;
  p().file.view.markerSample = 399 * 2;
  // Posts the close once the printer has its document, from inside the print.
  struct CloseWhilePrinting : ColumnSource {
    ColumnSource* inner;
    ui::HWND target;
    const ui::ScriptedHost& host;
    bool posted = false;
    CloseWhilePrinting(ColumnSource* i, ui::HWND t, const ui::ScriptedHost& h) : inner(i), target(t), host(h) {}
    bool ReadColumn(std::int64_t first, int scans, std::span<std::int16_t> max, std::span<std::int16_t> min) override {
      if (!posted && !host.printers().empty() && host.printers().back()->docsStarted > 0) {
        posted = ui::PostMessage(target, ui::WM_CLOSE, 0, 0) != 0;
      }
      return inner->ReadColumn(first, scans, max, min);
    }
  } source(p().display.source, window, host);
  p().display.source = &source;
  host.scriptDialog(Script("PRINTBOX", {Click(kPrintContinuous), Type(kPrintZoom, "3"), "OK"}));
  host.scriptDialog(Script("COMMENTBOX", {"OK"}));
  host.answerPrintDialog("Test", ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25), 1);
  DoMenuCommand(p(), window, kCmdPrint);
  p().display.source = source.inner;
  ASSERT_TRUE(source.posted);
  ASSERT_TRUE(ui::IsWindow(window)) << "the close did not run inside the print";
  const ui::MemoryPrintSink& printer = *host.printers().back();
  EXPECT_EQ(printer.docsEnded, 1);
  EXPECT_EQ(printer.pages.size(), 2u);
  EXPECT_FALSE(printer.aborted);
  EXPECT_TRUE(ui::IsWindowEnabled(window));
  p().timeMarkerOn = false;
  EXPECT_EQ(RunPlaybackLoop(p(), window, 0), 0) << "the program ends";
  EXPECT_FALSE(ui::IsWindow(window));
  window = 0;
}

// The print dialog is handed the file a print to a file would first write: the data file's name
// as a PDF in its folder, or in the temporary folder when the data file's folder is read-only.
TEST_F(PrintCommands, ThePrintDialogIsOfferedAFileNamedAfterTheDataFile) {
  WriteParameterFile();
  std::filesystem::create_directory("locked");
  WriteFixture("locked/RUN.KVR", StepFixture(400));
  WriteFixture("PRINT.KVR", StepFixture(400));
  std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  struct Case {
    const char* file;
    std::filesystem::path offered;
  };
  const Case cases[] = {
      {"PRINT.KVR", std::filesystem::absolute("PRINT.pdf")},
      {"locked/RUN.KVR", std::filesystem::path(plat::TempFolder()) / "RUN.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NE(Start({std::filesystem::absolute(c.file).string()}), 0u);
    Pump();
    host.scriptDialog(Script("PRINTBOX", {Click(kPrintClientArea), "OK"}));
    host.answerPrintDialog("");
    DoMenuCommand(p(), window, kCmdPrint);
    ASSERT_FALSE(host.printDialogs().empty());
    EXPECT_EQ(std::filesystem::path(host.printDialogs().back().request.outputFile).lexically_normal(),
              c.offered.lexically_normal());
    ui::DestroyWindow(window);
    Pump();
    window = 0;
  }
  std::filesystem::permissions("locked", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// The channels of the strips with their header fields; the time labels in the display's format.
// The hard copy's comment is asked for in the comment dialog, where Ctrl+Q types the date and
// time of the cursor's sample.
TEST_F(PrintCommands, CtrlQTypesTheCursorsDateAndTimeIntoTheHardCopyComment) {
  setenv("TZ", "UTC", 1);
  tzset();
  WriteParameterFile();
  WriteFixture("PRINT.KVR", StepFixture(400));
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  GoToSyncPosition(p(), window, 100);  // 10 s after the start, 09-13-20 12:26:40
  p().timeMarkerOn = true;
  p().file.view.markerSample = 399 * 2;
  host.scriptDialog(Script("PRINTBOX", {Click(kPrintContinuous), "OK"}));
  host.scriptDialog(Script("COMMENTBOX", std::vector<std::string>{}));
  host.queueAction([&] {
    host.keyDown(ui::VK_CONTROL);
    host.pressKey('Q');
    host.keyUp(ui::VK_CONTROL);
    host.pressKey(ui::VK_RETURN);
  });
  DoMenuCommand(p(), window, kCmdPrint);
  const auto shown = std::find_if(host.dialogs().begin(), host.dialogs().end(),
                                  [](const ui::ShownDialog& d) { return d.name == "COMMENTBOX"; });
  ASSERT_NE(shown, host.dialogs().end());
  EXPECT_EQ(shown->initial.at(kCommentPrompt).text, "Hard Copy Comment =");
  EXPECT_EQ(p().hardCopyComment, "09-13-20 12:26:50");
}

TEST_F(PrintCommands, HardCopyJobTakesTheStripsChannelsAndTheTimeFormat) {
  WriteParameterFile();
  Fixture f = StepFixture(400);
  f.annotations = {"inlet pressure", "valve"};
  WriteFixture("PRINT.KVR", f);
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  GoToSyncPosition(p(), window, 0);
  p().file.view.markerSample = 99 * 2;
  HardCopyJob job = BuildHardCopyJob(p());
  ASSERT_EQ(job.channels.size(), 2u);
  const HardCopyChannel& first = job.channels[0];
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(job.channels[1].number, 2);
  // 20 / 32768 volts per count at display scale 2: +-5 volts over the strip, 4 decimals.
  EXPECT_EQ(first.bottom, "-5.0000      ");
  EXPECT_EQ(first.baseline, "0.0000   ");
  EXPECT_EQ(first.top, "5.0000      ");
  EXPECT_EQ(first.annotation.substr(0, 14), "inlet pressure");
  EXPECT_EQ(job.totalWords, 100 * 2);
  // Channel 0 steps from 0 to 4000 counts at scan 200: the first groups read 0.
  std::vector<std::pair<int, int>> words(2);
  job.extents(5, words);
  EXPECT_EQ(words[0].second & ~3, 0);
  EXPECT_EQ(words[1].second & ~3, (5 * 8 - 1600) * 4);

  struct Case { std::uint8_t options; bool minutes; double perWord; };
  const Case cases[] = {
      {0x00, false, 0.05},   // 0.1 s per scan of two words
      {0x04, false, 50.0},   // milliseconds
      {0x14, true, 0.05},    // minutes win over milliseconds
  };
  for (const Case& c : cases) {
    p().file.parameterDisplayOptions = c.options;
    job = BuildHardCopyJob(p());
    EXPECT_EQ(job.minutes, c.minutes) << int(c.options);
    EXPECT_DOUBLE_EQ(job.timePerWord, c.perWord) << int(c.options);
  }
}

// The hard copy prints, group after group from the display column of the earlier of the cursor
// and the time marker, the extremes of the scans each group stands for, up to the group that
// holds the later one: at every compression, in either order, with the marker inside a column,
// and with the last group cut short by the data's end.
TEST_F(PrintCommands, EachPrintedGroupHoldsTheExtremesOfItsScans) {
  constexpr int kScans = 3001;
  const auto sample = [](int s, int c) { return c == 0 ? ((s * 37) % 200 - 100) * 4 : (s % 500) * 4 + 1; };
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  for (int s = 0; s < kScans; ++s)
    for (int c = 0; c < 2; ++c) f.samples.push_back(static_cast<std::int16_t>(sample(s, c)));
  WriteParameterFile();
  WriteFixture("GROUPS.KVR", f);
  ASSERT_NE(Start({"GROUPS.KVR"}), 0u);
  Pump();
  struct Case {
    int K;
    std::int64_t cursorScan, markerScan;
  } const cases[] = {{1, 100, 400}, {3, 1000, 117}, {4, 2000, kScans - 1}, {0, kScans - 1, 2500}};  // 0: whole file
  for (Case c : cases) {
    if (c.K == 0) c.K = static_cast<int>(CountScreens(p().display.layout));
    SCOPED_TRACE(::testing::Message() << "K " << c.K << " cursor " << c.cursorScan << " marker " << c.markerScan);
    SetViewCompression(p(), window, c.K, 1);
    GoToSyncPosition(p(), window, c.cursorScan);
    Pump();
    ASSERT_EQ(p().display.layout.K, c.K);
    const std::int64_t cursor = ComputeCursorOffset(p().display) / 2;  // the cursor column's first scan
    ASSERT_LE(cursor, c.cursorScan);
    ASSERT_GT(cursor + c.K, c.cursorScan);
    p().file.view.markerSample = c.markerScan * 2;
    const HardCopyJob job = BuildHardCopyJob(p());
    const std::int64_t markerColumn = c.markerScan / c.K * c.K;
    const std::int64_t first = std::min(cursor, markerColumn), last = std::max(cursor, c.markerScan);
    EXPECT_EQ(job.startWord, first * 2);
    ASSERT_EQ(job.totalWords % 2, 0);
    const std::int64_t groups = job.totalWords / 2;
    EXPECT_LE(first + (groups - 1) * c.K, last) << "no group after the later position's";
    EXPECT_GT(first + groups * c.K, last) << "the group that holds it is printed";
    std::vector<std::pair<int, int>> words(2);
    for (std::int64_t g = 0; g < groups; ++g) {
      job.extents(g, words);
      for (int ch = 0; ch < 2; ++ch) {
        int lo = 0x7FFF, hi = -0x8000;
        for (std::int64_t s = first + g * c.K; s < std::min<std::int64_t>(first + (g + 1) * c.K, kScans); ++s) {
          lo = std::min(lo, sample(int(s), ch) & ~3);
          hi = std::max(hi, sample(int(s), ch) & ~3);
        }
        ASSERT_EQ(words[std::size_t(ch)].first & ~3, lo) << "group " << g << " channel " << ch;
        ASSERT_EQ(words[std::size_t(ch)].second & ~3, hi) << "group " << g << " channel " << ch;
      }
    }
  }
}

// With the inverse transform in strip 2 the hard copy prints it as channel 0 in the second band,
// its words the transform's: within a few counts of the channel it came from.
TEST_F(PrintCommands, HardCopyPrintsTheTransformInStrip2AsChannelZero) {
  WriteParameterFile();
  WriteFixture("PRINT.KVR", StepFixture(600));
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  p().display.cursor.leftLimit = 0;
  p().display.cursor.rightLimit = 255;
  DoMenuCommand(p(), window, kCmdDft);  // DFT
  Pump();
  ASSERT_TRUE(SpectrumShown(p()));
  DoMenuCommand(p(), window, kCmdInverseTransform);  // inverse into strip 2
  Pump();
  ASSERT_TRUE(p().display.strips.transformInSlot1) << LastBox();
  // The marker on the transform's last column: the hard copy spans the transformed columns.
  p().file.view.markerSample = p().display.cursor.cursorSample + 255 * 2;
  const HardCopyJob job = BuildHardCopyJob(p());
  ASSERT_EQ(job.channels.size(), 2u);
  EXPECT_EQ(job.channels[0].number, 1);
  EXPECT_EQ(job.channels[1].number, 0);
  EXPECT_EQ(job.channels[1].unit, job.channels[0].unit);
  std::vector<std::pair<int, int>> words(2);
  for (int group : {10, 100, 250}) {
    job.extents(group, words);
    EXPECT_NEAR(words[1].second, words[0].second, 64) << group;
  }
}

}  // namespace
}  // namespace kx::pb::test
