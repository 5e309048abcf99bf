// Printing under the process script host: the print and print-setup dialogs answered in order
// and recorded with the printer they offer, "=" taking the printer chosen last, Cancel after the
// answers; printing to a file writes a PDF whose sheets a PDF rasteriser renders back to the
// printed pixels, and a cancelled document leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/tests/support/child_process.h"
#include "ui/draw/dib.h"
#include "ui/draw/pdf_print_sink.h"
#include "ui/host/process_script_host.h"
#include "ui/host/scripted_host.h"
#include "ui/tests/support/pdf_raster.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/print_dialog.h"

namespace ui {
namespace {

std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ProcessScriptHostPrinting : public ::testing::Test {
 protected:
  void TearDown() override {
    SetHost(nullptr);
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }
  kxtest::TempFolder folder;
  ScriptedHost windowHost_;  // for the owner window; the process host replaces it for the dialogs
};

TEST_F(ProcessScriptHostPrinting, DialogsAreAnsweredInOrderAndPrintingToAFileWritesItsPdf) {
  const std::string record = folder / "record.txt";
  const std::string pdf = folder / "chosen.pdf";
  HWND owner = test::CreateTestWindow({});
  ProcessScriptHost host(record, "", "", "", "", pdf + ";=");
  SetHost(&host);

  PRINTDLG pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_PRINTSETUP;
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_TRUE(pd.hDevMode);
  EXPECT_EQ(pd.hDevMode->deviceName, pdf);
  EXPECT_EQ(pd.hDevMode->portName, "FILE:");
  EXPECT_FALSE(pd.hDC);

  // "=": the file chosen in the setup, offered again; its context prints two pages.
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_TRUE(pd.hDC);
  EXPECT_EQ(pd.hDevMode->deviceName, pdf);
  PrintJob& job = pd.hDC->job();
  const PrinterMetrics m = job.metrics();
  EXPECT_EQ(m.logPixelsX, 300);
  ASSERT_GT(job.StartDoc("two pages"), 0);
  ASSERT_GT(job.StartPage(), 0);
  ASSERT_GT(job.EndPage(), 0);
  ASSERT_GT(job.StartPage(), 0);
  const Rect block{300, 450, 600, 900};  // printable-area pixels
  job.dc().fillRect(block, Brush::solid(RGB(0, 0, 0)));
  ASSERT_GT(job.EndPage(), 0);
  ASSERT_GT(job.EndDoc(), 0);
  pd.hDC.reset();

  // No answer left: Cancel, and the setup stays.
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(pd.hDevMode->deviceName, pdf);
  EXPECT_EQ(Lines(record), (std::vector<std::string>{"PRINTDIALOG|Print Setup|", "PRINTDIALOG|Print|" + pdf,
                                                     "PRINTDIALOG|Print|" + pdf}));

  std::ifstream in(pdf, std::ios::binary);
  std::string start(5, '\0');
  in.read(start.data(), 5);
  EXPECT_EQ(start, "%PDF-");
  if (!test::HaveRasteriser()) GTEST_SKIP() << "pdftoppm is not installed";
  // The second sheet at a tenth of the resolution: the block where the page put it on the sheet.
  const std::optional<Surface> sheet = test::RasterisePdfPage(pdf, 2, m.logPixelsX / 10);
  ASSERT_TRUE(sheet.has_value());
  EXPECT_EQ(sheet->width(), m.physicalWidth / 10);
  EXPECT_EQ(sheet->height(), m.physicalHeight / 10);
  // Dark or light (the rasteriser blends the sheet it shrinks).
  const auto dark = [&](int x, int y) { return (sheet->pixel((m.offsetX + x) / 10, (m.offsetY + y) / 10) & 0xFF) < 0x80; };
  EXPECT_TRUE(dark(450, 675)) << "the block's middle";
  EXPECT_FALSE(dark(450, m.vertRes - 675)) << "nothing where an upside-down page would put it";
  EXPECT_FALSE(dark(100, 100));
}

// The file sink's sheet, rendered back, shows the page's pixels at the printable offset.
TEST_F(ProcessScriptHostPrinting, PdfSheetsRenderBackToThePrintedPixels) {
  if (!test::HaveRasteriser()) GTEST_SKIP() << "pdftoppm is not installed";
  const PrinterMetrics m = PrinterMetrics::sheet(3.0, 2.0, 72, 0.25);  // 216 x 144, page 180 x 108
  const std::string pdf = folder / "sheet.pdf";
  PdfPrintSink sink(pdf);
  PrintJob job(m, sink);
  ASSERT_GT(job.StartDoc("sheet (1)"), 0);
  ASSERT_GT(job.StartPage(), 0);
  job.dc().fillRect({0, 0, 50, 50}, Brush::solid(RGB(0, 0, 0)));
  ASSERT_GT(job.EndPage(), 0);
  const Surface first = job.page();
  ASSERT_GT(job.StartPage(), 0);
  DC& dc = job.dc();
  Surface pattern(16, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) pattern.setPixel(x, y, RGB(x * 16, y * 20, (x + y) * 8));
  StretchDIBits(dc, 10, 10, 64, 48, 0, 0, 16, 12, DibFromBitmap(pattern), DIB_RGB_COLORS, SRCCOPY);
  dc.textOut(80, 10, "KX 42");
  ASSERT_GT(job.EndPage(), 0);
  ASSERT_GT(job.EndDoc(), 0);
  for (const auto& [number, page] : {std::pair<int, const Surface&>{1, first}, {2, job.page()}}) {
    const std::optional<int> different = test::PdfPageDifferences(pdf, number, page, m);
    ASSERT_TRUE(different.has_value()) << number;
    EXPECT_EQ(*different, 0) << "page " << number << ", see " << pdf;
  }
}

TEST_F(ProcessScriptHostPrinting, ACancelledDocumentLeavesNoFile) {
  const std::string pdf = folder / "cancelled.pdf";
  PdfPrintSink sink(pdf);
  PrintJob job(PrinterMetrics::sheet(3.0, 2.0, 72, 0.25), sink);
  ASSERT_GT(job.StartDoc("cancelled"), 0);
  ASSERT_GT(job.StartPage(), 0);
  ASSERT_GT(job.EndPage(), 0);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  job.AbortDoc();
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
}  // namespace ui
