// File Print from the window: the options dialog answered by script, the client area and the
// graphic selection printed on the printer the print dialog chose, copies, the options' fallbacks
// and an invalid zoom factor, and a print without a printer.
#include <gtest/gtest.h>

#include "playback/window/commands.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/view_calls.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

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

TEST_F(PrintCommands, ClientAreaAndSelectionPrintTheScreensPixels) {
  WriteParameterFile();
  WriteFixture("PRINT.KVR", StepFixture(400));
  ASSERT_NE(Start({"PRINT.KVR"}), 0u);
  Pump();
  int w = 0, h = 0;
  ClientPixels(window, w, h);
  ASSERT_GT(w, 20);
  ASSERT_GT(h, 20);

  struct Case { const char* script; bool selection; int copies; };
  const Case cases[] = {
      {"PRINTBOX: 3103, 3108, OK", false, 2},
      {"PRINTBOX: 3104, 3108, OK", true, 1},
  };
  for (const Case& c : cases) {
    const ui::RECT part = c.selection ? ui::RECT{5, 7, 17, 19} : ui::RECT{0, 0, w, h};
    if (c.selection) {
      p().mouse.selection = part;
      p().mouse.selectionShown = true;
    }
    host.scriptDialog(c.script);
    host.answerPrintDialog("Test", PageOf(part.right - part.left, part.bottom - part.top), c.copies);
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, 108);
    EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    // The screen as printed: the selection's inverted frame is taken away before the copy.
    const std::vector<std::uint32_t> screen = ClientPixels(window, w, h);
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
          differing += (page.row32(y - part.top)[x - part.left] & 0xFFFFFF) != (screen[std::size_t(y) * w + x] & 0xFFFFFF);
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
  struct Case { int stored; bool marker; const char* script; int kind; int zoom; const char* lastBox; };
  const Case cases[] = {
      // Continuous without the time marker shows the whole window; no printer chosen: 97.
      {3105, false, "PRINTBOX: OK", 3102, 1, "No printer has been successfully set up."},
      // A selection kind without a selection shows the client area.
      {3104, false, "PRINTBOX: OK", 3103, 1, "No printer has been successfully set up."},
      // Zoom 0 is refused and the dialog stays open; 12 is then taken, the comment asked for.
      {3105, true, "PRINTBOX: 3113=0, OK, 3113=12, OK", 3105, 12, "No printer has been successfully set up."},
  };
  for (const Case& c : cases) {
    p().printOptions = {};
    p().printOptions.kind = c.stored;
    p().timeMarkerOn = c.marker;
    host.scriptDialog(c.script);
    host.scriptDialog("HARDCOPYCOMMENT: 3120=valve test, OK");
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, 108);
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
  host.scriptDialog("PRINTBOX: 3105, 3113=3, OK");
  host.scriptDialog("HARDCOPYCOMMENT: 3120=first run, OK");
  host.answerPrintDialog("Test", ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25), 1);
  const std::size_t boxes = host.boxes().size();
  DoMenuCommand(p(), window, 108);
  EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
  ASSERT_FALSE(host.printers().empty());
  const ui::MemoryPrintSink& printer = *host.printers().back();
  EXPECT_EQ(printer.docsEnded, 1);
  EXPECT_EQ(printer.pages.size(), 2u);
  EXPECT_EQ(printer.docName, "PRINT.KVR");
  EXPECT_TRUE(ui::IsWindowEnabled(window));
  p().timeMarkerOn = false;
}

}  // namespace
}  // namespace kx::pb::test
