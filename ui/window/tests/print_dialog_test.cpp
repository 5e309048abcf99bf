// The print and print-setup dialogs through the scripted host: the setup memory kept between
// calls, the printer context that prints on the chosen printer, Cancel, and the request the
// host sees.
#include <gtest/gtest.h>

#include "ui/window/print_dialog.h"
#include "ui/host/scripted_host.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

class PrintDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }
  ScriptedHost host;
  HWND owner = test::CreateTestWindow({});
  PrinterMetrics letter = PrinterMetrics::sheet(8.5, 11, 300, 0.25);
};

TEST_F(PrintDialogTest, SetupIsKeptAndTheNextPrintDialogPrintsOnThatPrinter) {
  PRINTDLG pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_PRINTSETUP | PD_NOSELECTION | PD_NOPAGENUMS | PD_COLLATE;
  host.answerPrintDialog("Lab LaserJet", letter);
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_TRUE(pd.hDevMode);
  EXPECT_EQ(pd.hDevMode->deviceName, "Lab LaserJet");
  EXPECT_EQ(pd.hDevMode->metrics.horzRes, letter.horzRes);
  EXPECT_FALSE(pd.hDC);  // setup only: no context
  EXPECT_TRUE(host.printers().empty());

  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_COLLATE;
  host.answerPrintDialog("Lab LaserJet", letter, 2);
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_EQ(host.printDialogs().size(), 2u);
  const PrintDialogRequest& second = host.printDialogs()[1].request;
  EXPECT_FALSE(second.setupOnly);
  EXPECT_EQ(second.deviceName, "Lab LaserJet");  // the setup memory came back to the dialog
  EXPECT_FALSE(second.pageNumbers);
  EXPECT_EQ(second.owner, owner);
  EXPECT_EQ(pd.nCopies, 2);
  ASSERT_TRUE(pd.hDC);
  EXPECT_EQ(pd.hDC->job().metrics().horzRes, letter.horzRes);
  PrintJob& job = pd.hDC->job();
  EXPECT_GT(job.StartDoc("Run 7"), 0);
  EXPECT_GT(job.StartPage(), 0);
  EXPECT_GT(job.EndPage(), 0);
  EXPECT_GT(job.EndDoc(), 0);
  ASSERT_EQ(host.printers().size(), 1u);
  EXPECT_EQ(host.printers()[0]->docName, "Run 7");
  EXPECT_EQ(host.printers()[0]->pages.size(), 1u);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(PrintDialogTest, CancelKeepsTheSetupAndGivesNoContext) {
  PRINTDLG pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC;
  host.answerPrintDialog("First", letter);
  ASSERT_TRUE(PrintDlg(&pd));
  auto kept = pd.hDevMode;
  for (bool scripted : {true, false}) {  // an explicit Cancel, and a dialog nobody answers
    if (scripted) host.answerPrintDialog("");
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_FALSE(pd.hDC);
    EXPECT_EQ(pd.hDevMode, kept);
  }
  EXPECT_EQ(host.printers().size(), 1u);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST(PrintDialogHeadlessTest, WithoutAHostThatHasPrintersTheAnswerIsCancel) {
  PRINTDLG pd;
  pd.Flags = PD_RETURNDC | PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_FALSE(pd.hDC);
  EXPECT_FALSE(pd.hDevMode);
}

}  // namespace
}  // namespace ui
