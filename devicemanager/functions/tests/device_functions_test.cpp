// The device functions reached from the main form: the function box opens their dialogs for the
// selected instrument, the service buttons run the flash functions, and an install-mode discovery
// that finds nothing shows the no-devices dialog.
#include "devicemanager/functions/device_functions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "devicemanager/card/status_dialog.h"
#include "devicemanager/firmware/tests/support/generated_hex.h"
#include "devicemanager/firmware/upload_dialog.h"
#include "devicemanager/standalone/digital_setup_dialog.h"
#include "devicemanager/standalone/standalone_setup.h"
#include "devicemanager/desk/tests/support/desk_folders.h"
#include "testing/devicemanager/desk_fixture.h"
#include "platform/ini_file.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"

namespace kx::dm::test {
namespace {

using ui::test::Click;
using ui::test::Script;

// Runs the real main form against a simulated instrument reached over loopback TCP. A test calls
// addRemote, which describes the instrument in the ini file, then create, then Timer1Tick to fill
// the table; only then can choose or a button act on a row. Tests that expect an empty table leave
// addRemote out.
class DeviceFunctionsTest : public DeskFixture {
 protected:
  DeviceFunctionsTest() : queries_(*transport_, table_), desk_(state_, table_, *transport_, queries_) {
    MakeDeskFolders(state_, folder(), {"Firno913e.bin"});
    // A fixed loopback adapter keeps discovery independent of the network cards of the machine
    // running the test.
    desk_.systemAdapters = [] { return std::optional<std::vector<std::string>>({"127.0.0.1"}); };
    state_.SkipRoads = 3;  // the remote road only
    state_.TimeoutMs = 2000;
    functions_.appVersion = "1.54";
  }
  // The form is missing when a test never called create, and its window may already be gone.
  // Otherwise the window is destroyed here, while the desk and functions its handlers refer to
  // still exist.
  ~DeviceFunctionsTest() override {
    if (form_ && ui::IsWindow(form_->window())) ui::DestroyWindow(form_->window());
  }
  // Must run before the form's first tick, which looks for the instruments the ini file names. A
  // failed assertion leaves only this function, not the calling test.
  void addRemote() {
    sim::UnitConfig config;
    config.serialNumber = "00077777";
    config.standAlone = true;
    tcp_ = std::make_unique<TcpUnit>(0, config);
    ASSERT_TRUE(tcp_->ok());
    tcp_->with([](sim::UnitInstrument& i) {
      i.card().present = true;
      // 1048576 bytes are 1024 KB, which the status dialog must show as "1,024.000 KB".
      i.card().freeSpace = 1048576;
    });
    const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
    plat::WritePrivateProfileString("Global", "Timeout", "2000", ini.c_str());  // the remote sections follow it
    plat::WritePrivateProfileValues("DEV1",
                                    {{"IP Address", std::string("127.0.0.1")},
                                     {"TCP Port", std::to_string(tcp_->port())},
                                     {"Model", std::string("KX-913")},
                                     {"Remote", std::string("1")}},
                                    ini.c_str());
  }
  MainForm& create() {
    form_ = std::make_unique<MainForm>(desk_, setup_, StartServices{});
    // The handlers are in place before the window is created, so nothing the form does from then
    // on can meet a missing one.
    InstallDeviceFunctions(*form_, desk_, functions_);
    form_->Create();
    return *form_;
  }
  // Picks a function by its text, as a user would, and passes its position in the current menu; a
  // text the menu lacks fails the test instead of clicking past the end.
  void choose(const std::string& function) {
    const auto& items = form_->menu().items;
    const auto at = std::find(items.begin(), items.end(), function);
    ASSERT_NE(at, items.end()) << function;
    form_->FunctionsClick(static_cast<int>(at - items.begin()));
  }
  std::vector<std::string> shownDialogs() const {
    std::vector<std::string> names;
    for (const auto& d : host_.dialogs()) names.push_back(d.name);
    return names;
  }

  // The order matters: queries_ is built on table_, and desk_ on both. form_ comes last, so it is
  // destroyed first, before what its handlers refer to.
  DeviceTable table_;
  DeviceQueries queries_;
  Desk desk_;
  StandaloneSetup setup_;
  DeviceFunctionsState functions_;
  std::unique_ptr<MainForm> form_;
};

TEST_F(DeviceFunctionsTest, FunctionBoxOpensTheDialogsOfTheSelectedInstrument) {
  addRemote();
  create().Timer1Tick();
  ASSERT_EQ(table_.DeviceCount, 1);
  // The answers are queued before the function is chosen, because the dialog opens and closes
  // inside that call.
  host_.scriptDialog(Script(kStatusTemplate, {"OK"}));
  choose("Status");
  EXPECT_EQ(host_.dialogs().back().final.at(kStatusValue).text, "1,024.000 KB");
  host_.scriptDialog("frmFileList: Cancel");
  choose("Upload Data");
  EXPECT_EQ(shownDialogs(), (std::vector<std::string>{"frmStatus", "frmFileList"}));
  EXPECT_FALSE(xport_.Connected());  // each function's connection is released
}

// Each flash button shows the hourglass and disables both buttons up to its finish message, and
// gives them back afterwards.
TEST_F(DeviceFunctionsTest, FlashButtonsWorkOnTheSelectedInstrumentWithBothButtonsDisabled) {
  addRemote();
  MainForm& form = create();
  form.Timer1Tick();
  const ui::HWND save = ui::GetDlgItem(form.window(), kSaveFlash);
  const ui::HWND restore = ui::GetDlgItem(form.window(), kRestoreFlash);
  // Save comes first because the restore needs the file it writes; the other order would find no
  // file in the folder.
  for (const ui::HWND button : {save, restore}) {
    std::string atFinish;
    // Runs while the finish message is up, which is the last moment the buttons must still be
    // disabled. A look after the click would only see them enabled again.
    host_.answerBoxWith([&](const ui::MessageBoxRequest&) {
      atFinish = ui::CursorName(ui::GetCursor()) + " " + std::to_string(ui::IsWindowEnabled(save)) +
                 std::to_string(ui::IsWindowEnabled(restore));
      return 0;
    });
    ui::UserClick(button);
    // The cursor's name, then one digit for each button: 00 means that neither Save nor Restore
    // can be pressed.
    EXPECT_EQ(atFinish, "wait 00");
    EXPECT_TRUE(ui::IsWindowEnabled(save) && ui::IsWindowEnabled(restore));
    EXPECT_NE(ui::CursorName(ui::GetCursor()), "wait");
  }
  // One mark byte and the 52 bytes of the image, in a file named after the selected instrument's
  // serial number.
  EXPECT_EQ(std::filesystem::file_size(state_.programFolder + "/00077777.bin"), 53u);
  ASSERT_EQ(host_.boxes().size(), 2u);
  EXPECT_EQ(host_.boxes()[0].request.text, "Save Flash Finished.");
  EXPECT_EQ(host_.boxes()[1].request.text, "Restore Flash Finished.");
}

// A USB instrument unplugged after the list was made: its port cannot be opened any more. Every
// function that talks to it over that port tells the user so, and the program goes on.
TEST_F(DeviceFunctionsTest, AFunctionOnAPortThatVanishedTellsTheUserAndTheProgramGoesOn) {
  addRemote();
  state_.LoaderMode = true;
  MainForm& form = create();
  form.Timer1Tick();
  ASSERT_EQ(table_.DeviceCount, 1);
  // A reference into the table, so these edits turn the row discovery found into a serial
  // instrument, and the handlers see the changed entry.
  TMyGlobals& e = table_[0];
  e.portType = PORT_SERIAL;
  e.address = 9;  // no instrument and no port there any more
  e.addressText = "9";
  e.ipText = "N/A";
  e.tcpPortText = "9";
  const std::string hexFile = folder() + "LOGGERU.hex";
  // The stream is a temporary, closed at the end of this statement, so the whole hex file is on
  // disk before the upload dialog opens it.
  std::ofstream(hexFile, std::ios::binary) << JoinedLines(GeneratedHexLines(3));
  struct Case {
    const char* function;
    std::function<void()> script;
  };
  // Each script is a function so that its dialog is queued just before its own case runs, and not
  // while this table is built.
  const Case cases[] = {
      {"Status", [&] { host_.scriptDialog(Script(kStatusTemplate, {"OK"})); }},
      {"Stand-alone Setup", [&] { host_.scriptDialog(Script(kConfigFormTemplate, {"Cancel"})); }},
      {"Digital I/O Setup", [&] { host_.scriptDialog(Script(kDigitalSetupTemplate, {"Cancel"})); }},
      {"Update Firmware",
       [&] { host_.scriptDialog(Script(kUploadTemplate, {ui::test::Type(kUploadFileName, hexFile), Click(kUploadNow)})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    form.SelectRow(0);
    c.script();
    // Boxes pile up over the cases; the count taken here is the index of the first box this case
    // raises.
    const size_t shown = host_.boxes().size();
    EXPECT_NO_THROW(choose(c.function));
    // Stops the test before the next line would index a box that was never shown.
    ASSERT_GT(host_.boxes().size(), shown);
    EXPECT_NE(host_.boxes()[shown].request.text.find("cannot open"), std::string::npos)
        << host_.boxes()[shown].request.text;
    EXPECT_TRUE(ui::IsWindow(form.window()));
  }
}

// No instrument is set up, so the first tick finds nothing. The expected list has exactly one
// name, so a second dialog of any kind after the retry click would fail the test.
TEST_F(DeviceFunctionsTest, InstallModeDiscoveryWithoutInstrumentsShowsTheNoDevicesDialog) {
  state_.InstallMode = true;
  MainForm& form = create();
  host_.scriptDialog(Script(kNoDevicesTemplate, {Click(kRetryButton)}));
  form.Timer1Tick();
  EXPECT_EQ(shownDialogs(), std::vector<std::string>{"frmNoDevices"});
}

}  // namespace
}  // namespace kx::dm::test
