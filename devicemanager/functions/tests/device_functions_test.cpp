// The device functions reached from the main form: the function box opens their dialogs for the
// selected instrument, the service buttons run the flash functions, and an install-mode discovery
// that finds nothing shows the no-devices dialog.
#include "devicemanager/functions/device_functions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "devicemanager/card/status_dialog.h"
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

class DeviceFunctionsTest : public DeskFixture {
 protected:
  DeviceFunctionsTest() : queries_(*transport_, table_), desk_(state_, table_, *transport_, queries_) {
    MakeDeskFolders(state_, folder(), {"Firno913e.bin"});
    desk_.systemAdapters = [] { return std::optional<std::vector<std::string>>({"127.0.0.1"}); };
    state_.SkipRoads = 3;  // the remote road only
    state_.TimeoutMs = 2000;
    functions_.appVersion = "1.54";
  }
  ~DeviceFunctionsTest() override {
    if (form_ && ui::IsWindow(form_->window())) ui::DestroyWindow(form_->window());
  }
  void addRemote() {
    sim::UnitConfig config;
    config.serialNumber = "00077777";
    config.standAlone = true;
    tcp_ = std::make_unique<TcpUnit>(0, config);
    ASSERT_TRUE(tcp_->ok());
    tcp_->with([](sim::UnitInstrument& i) {
      i.card().present = true;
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
    InstallDeviceFunctions(*form_, desk_, functions_);
    form_->Create();
    return *form_;
  }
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
  for (const ui::HWND button : {save, restore}) {
    std::string atFinish;
    host_.answerBoxWith([&](const ui::MessageBoxRequest&) {
      atFinish = ui::CursorName(ui::GetCursor()) + " " + std::to_string(ui::IsWindowEnabled(save)) +
                 std::to_string(ui::IsWindowEnabled(restore));
      return 0;
    });
    ui::UserClick(button);
    EXPECT_EQ(atFinish, "wait 00");
    EXPECT_TRUE(ui::IsWindowEnabled(save) && ui::IsWindowEnabled(restore));
    EXPECT_NE(ui::CursorName(ui::GetCursor()), "wait");
  }
  EXPECT_EQ(std::filesystem::file_size(state_.programFolder + "/00077777.bin"), 53u);
  ASSERT_EQ(host_.boxes().size(), 2u);
  EXPECT_EQ(host_.boxes()[0].request.text, "Save Flash Finished.");
  EXPECT_EQ(host_.boxes()[1].request.text, "Restore Flash Finished.");
}

TEST_F(DeviceFunctionsTest, InstallModeDiscoveryWithoutInstrumentsShowsTheNoDevicesDialog) {
  state_.InstallMode = true;
  MainForm& form = create();
  host_.scriptDialog(Script(kNoDevicesTemplate, {Click(kRetryButton)}));
  form.Timer1Tick();
  EXPECT_EQ(shownDialogs(), std::vector<std::string>{"frmNoDevices"});
}

}  // namespace
}  // namespace kx::dm::test
