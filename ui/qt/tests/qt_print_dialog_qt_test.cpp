// The print dialog through the Qt host offscreen: the person chooses to print to a file in
// QPrintDialog; the printer context from the dialog writes that PDF file. Cancel gives no
// context.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/tests/support/child_process.h"
#include "ui/window/print_dialog.h"
#include "ui/qt/qt_host.h"

namespace ui {
namespace {

QPrintDialog* OpenPrintDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QPrintDialog*>(w);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

class QtPrintDialogTest : public ::testing::Test {
 protected:
  QtHost host;
  kxtest::TempFolder folder;
};

TEST_F(QtPrintDialogTest, PrintingToAFileChosenInTheDialogWritesThatPdf) {
  std::string pdf = folder / "chosen.pdf";
  bool seen = false;
  host.setIdleHook([&](HWND) {
    if (QPrintDialog* d = OpenPrintDialog()) {
      seen = true;
      // The person picks "Print to File" (the last entry, the only one without printer
      // queues) and types the file's name.
      if (auto* printers = d->findChild<QComboBox*>("printers")) printers->setCurrentIndex(printers->count() - 1);
      if (auto* name = d->findChild<QLineEdit*>("filename")) name->setText(QString::fromStdString(pdf));
      d->accept();
    }
  });
  PRINTDLG pd;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
  ASSERT_TRUE(PrintDlg(&pd));
  host.setIdleHook({});
  EXPECT_TRUE(seen);
  ASSERT_TRUE(pd.hDevMode);
  EXPECT_EQ(pd.hDevMode->portName, "FILE:");
  EXPECT_EQ(pd.hDevMode->deviceName, pdf);
  EXPECT_EQ(pd.hDevMode->metrics.logPixelsX, 300);
  EXPECT_GT(pd.hDevMode->metrics.horzRes, 1500);  // a sheet some inches wide
  ASSERT_TRUE(pd.hDC);
  PrintJob& job = pd.hDC->job();
  EXPECT_GT(job.StartDoc("Qt print dialog"), 0);
  EXPECT_GT(job.StartPage(), 0);
  EXPECT_GT(job.EndPage(), 0);
  EXPECT_GT(job.EndDoc(), 0);
  pd.hDC.reset();
  QFile file(QString::fromStdString(pdf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

// The file printed to last, chosen in Print Setup or in Print, is what the next Print offers:
// accepted as offered, the context writes that file again.
TEST_F(QtPrintDialogTest, TheFileChosenLastIsOfferedByTheNextPrintDialog) {
  for (const DWORD first : {DWORD{PD_PRINTSETUP}, DWORD{PD_RETURNDC}}) {
    SCOPED_TRACE(first);
    const std::string pdf = folder / (first == PD_PRINTSETUP ? "setup.pdf" : "last.pdf");
    PRINTDLG pd;
    pd.Flags = first | PD_NOSELECTION | PD_NOPAGENUMS;
    host.setIdleHook([&](HWND) {
      if (QPrintDialog* d = OpenPrintDialog()) {
        if (auto* printers = d->findChild<QComboBox*>("printers")) printers->setCurrentIndex(printers->count() - 1);
        if (auto* name = d->findChild<QLineEdit*>("filename")) name->setText(QString::fromStdString(pdf));
        d->accept();
      }
    });
    ASSERT_TRUE(PrintDlg(&pd));
    pd.hDC.reset();
    std::filesystem::remove(pdf);
    ASSERT_TRUE(pd.hDevMode);
    ASSERT_EQ(pd.hDevMode->deviceName, pdf);

    QString offered;
    host.setIdleHook([&](HWND) {
      if (QPrintDialog* d = OpenPrintDialog()) {
        offered = d->printer()->outputFileName();
        d->accept();
      }
    });
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    host.setIdleHook({});
    EXPECT_EQ(offered.toStdString(), pdf);
    ASSERT_TRUE(pd.hDevMode);
    EXPECT_EQ(pd.hDevMode->portName, "FILE:");
    EXPECT_EQ(pd.hDevMode->deviceName, pdf);
    ASSERT_TRUE(pd.hDC);
    PrintJob& job = pd.hDC->job();
    EXPECT_GT(job.StartDoc("offered again"), 0);
    EXPECT_GT(job.StartPage(), 0);
    EXPECT_GT(job.EndPage(), 0);
    EXPECT_GT(job.EndDoc(), 0);
    pd.hDC.reset();
    EXPECT_TRUE(std::filesystem::exists(pdf));
  }
}

// With no printer chosen before and no printer queue on the system, the dialog offers the file
// the program names: accepted as offered, the context writes that file.
TEST_F(QtPrintDialogTest, TheFirstPrintOffersTheProgramsFile) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer queue is offered first";
  const std::string pdf = folder / "RUN.pdf";
  QString offered;
  host.setIdleHook([&](HWND) {
    if (QPrintDialog* d = OpenPrintDialog()) {
      offered = d->printer()->outputFileName();
      d->accept();
    }
  });
  PRINTDLG pd;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
  pd.outputFile = pdf;
  ASSERT_TRUE(PrintDlg(&pd));
  host.setIdleHook({});
  EXPECT_EQ(offered.toStdString(), pdf);
  ASSERT_TRUE(pd.hDevMode);
  EXPECT_EQ(pd.hDevMode->portName, "FILE:");
  EXPECT_EQ(pd.hDevMode->deviceName, pdf);
  ASSERT_TRUE(pd.hDC);
  PrintJob& job = pd.hDC->job();
  EXPECT_GT(job.StartDoc("first print"), 0);
  EXPECT_GT(job.StartPage(), 0);
  EXPECT_GT(job.EndPage(), 0);
  EXPECT_GT(job.EndDoc(), 0);
  pd.hDC.reset();
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(QtPrintDialogTest, RejectedDialogGivesNoContext) {
  host.setIdleHook([&](HWND) {
    if (QPrintDialog* d = OpenPrintDialog()) d->reject();
  });
  PRINTDLG pd;
  pd.Flags = PD_RETURNDC;
  EXPECT_FALSE(PrintDlg(&pd));
  host.setIdleHook({});
  EXPECT_FALSE(pd.hDC);
}

}  // namespace
}  // namespace ui
