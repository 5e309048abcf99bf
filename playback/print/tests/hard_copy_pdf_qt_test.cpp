// A continuous hard copy printed through the Qt host's PDF sink opens as a PDF of as many pages
// as the job printed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "playback/print/hard_copy.h"
#include "playback/print/printer_errors.h"
#include "ui/qt/qt_print.h"

namespace kx::pb {
namespace {

// Prints a generated ramp to a PDF in a temporary directory named after the process id, then
// compares the page count PrintHardCopy reports with the one pdfinfo reads from the file. PdfPages
// returns -1 when the command cannot be started or prints no page line, so an unreadable PDF fails
// the comparison.
int PdfPages(const std::string& pdf) {
  FILE* out = ::popen(("/usr/bin/pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r");
  if (!out) return -1;
  char line[512];
  int pages = -1;
  while (std::fgets(line, sizeof line, out))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  ::pclose(out);
  return pages;
}

TEST(HardCopyPdf, OpensWithThePrintedPageCount) {
  if (!std::filesystem::exists("/usr/bin/pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  int argc = 1;
  char arg0[] = "hard_copy_pdf_test";
  char* argv[] = {arg0, nullptr};
  // QGuiApplication keeps references to argc and argv, so both are locals that outlive it.
  QGuiApplication app(argc, argv);
  const auto dir = std::filesystem::temp_directory_path() / ("kx_hard_copy_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string pdf = (dir / "hard.pdf").string();

  HardCopyJob job;
  job.layout.channelsPerScan = 1;
  job.layout.zoom = 2;
  HardCopyChannel ch;
  ch.displayScale = 4.0;
  ch.unit = "mV";
  job.channels = {ch};
  job.fileName = "RAMP.KVR";
  job.totalWords = 1200;  // 2400 printed rows: more than two pages of 1050 rows
  job.timePerWord = 0.01;
  job.extents = [](std::int64_t group, std::vector<std::pair<int, int>>& e) {
    // Minimum and maximum are equal, so each group is a single point. The value climbs from -8000
    // at group 0 to 7960 at group 399 and starts again at group 400, three ramps over the 1200
    // groups.
    e[0] = {int(group % 400) * 40 - 8000, int(group % 400) * 40 - 8000};
  };
  ui::PrinterSetup setup;
  setup.metrics = ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25);
  auto printer = std::make_shared<ui::PrinterDC>(setup, std::shared_ptr<ui::PrintSink>(ui::QtPrintSink::toPdfFile(pdf)));
  PrintProgress progress;
  int pages = 0;
  ASSERT_EQ(PrintHardCopy(printer.get(), job, "RAMP.KVR", progress, &pages), kPrintOk);
  EXPECT_GE(pages, 3);
  EXPECT_EQ(PdfPages(pdf), pages);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kx::pb
