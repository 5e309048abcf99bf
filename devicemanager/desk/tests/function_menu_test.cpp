// The function menu of an entry, and the add-on tools of [UDTools].
#include <gtest/gtest.h>

#include "devicemanager/desk/addon_tools.h"
#include "devicemanager/desk/function_menu.h"
#include "platform/ini_file.h"
#include "sim/testing/port_folder.h"

namespace kx::dm {
namespace {

// Checks the function menu by building entries by hand and comparing the whole item list, in
// order, with the one expected for that model, port type, status and firmware. The last test
// follows add-on tools from the INI section through LoadAddOnTools into BuildFunctionMenu, then
// uses DispatchCode to turn an item's text back into its code. A menu's codes run parallel to its
// items, so both must keep the same length and order.
TMyGlobals entry(int model, int16_t portType, const char* status, bool standAlone, double firmware = 2.07) {
  TMyGlobals e;
  e.modelCode = static_cast<int16_t>(model);
  e.portType = portType;
  e.status = status;
  e.standAlone = standAlone ? 1 : 0;
  e.firmwareRevision = firmware;
  // The trailing spaces matter: the box text is expected to carry the description untrimmed.
  e.description = "Bench logger    ";
  e.serialNumber = "00012345";
  return e;
}

TEST(FunctionMenuTest, OffersTheFunctionsTheEntrySupports) {
  // Named rather than built inside the table because entry() leaves the remote flag alone, and the
  // entry is used again after the loop.
  TMyGlobals remote = entry(913, 2, "Unavailable", false);
  remote.remote = 1;
  const struct {
    const char* name;
    TMyGlobals e;
    // On a USB 913 this adds "Update Firmware" at revision 2.07 but not at 1.025.
    bool loader;
    std::vector<std::string> items;
    bool start;
  } cases[] = {
      {"USB 913 stand-alone", entry(913, 1, "Available", true), false,
       {"Status", "Change Description", "Stand-alone Setup", "Digital I/O Setup", "Format SD Card", "Change Baud Rate",
        "Static IP"},
       true},
      {"USB 913 with the loader", entry(913, 1, "Available", true), true,
       {"Status", "Change Description", "Stand-alone Setup", "Digital I/O Setup", "Format SD Card", "Update Firmware",
        "Change Baud Rate", "Static IP"},
       true},
      {"old firmware, loader", entry(913, 1, "Available", false, 1.025), true,
       {"Status", "Change Description", "Digital I/O Setup", "Change Baud Rate", "Static IP"}, true},
      {"Ethernet 918 recording", entry(918, 2, "Recording", true), false,
       {"Remove Remote Device", "Stop Recording to SD Memory", "Status", "Static IP"}, false},
      {"Ethernet 913 stand-alone", entry(913, 2, "Available", true), false,
       {"Remove Remote Device", "Start Recording to SD Memory", "Status", "Change Description", "Stand-alone Setup",
        "Digital I/O Setup", "Upload Data", "Format SD Card", "Static IP"},
       true},
      {"USB 4070", entry(4070, 1, "Available", false), false, {"Static IP"}, true},
      {"USB 4180", entry(4180, 1, "Available", false), false, {"Change Baud Rate", "Static IP"}, true},
      {"unreachable remote", remote, false, {"Remove Remote Device", "Change IP/Port", "Static IP"}, false},
  };
  for (const auto& c : cases) {
    const FunctionMenu menu = BuildFunctionMenu(&c.e, c.loader, {});
    EXPECT_EQ(menu.items, c.items) << c.name;
    EXPECT_EQ(menu.startEnabled, c.start) << c.name;
    // Stops the test here on a mismatch, since the loop below indexes codes by the positions of
    // items.
    ASSERT_EQ(menu.codes.size(), menu.items.size());
    // With no add-on texts passed in, each code must be a fixed function; at() throws for one that
    // is not.
    for (size_t i = 0; i < menu.items.size(); ++i) EXPECT_EQ(kFixedFunctions.at(menu.codes[i]), menu.items[i]);
  }
  EXPECT_TRUE(BuildFunctionMenu(&remote, false, {}).removeIpEnabled);
}

TEST(FunctionMenuTest, BoxTextNamesTheInstrumentAndNoSelectionOffersStaticIpOnly) {
  const FunctionMenu none = BuildFunctionMenu(nullptr, true, {"Tool"});
  EXPECT_EQ(none.boxText, "Select a device");
  EXPECT_EQ(none.items, std::vector<std::string>{"Static IP"});
  EXPECT_FALSE(none.startEnabled);
  // The cast gives the temporary entry an address to pass; it lives until the end of the full
  // expression. Revision 2.04 is titled by serial number, 2.05 by description.
  EXPECT_EQ(BuildFunctionMenu(&static_cast<const TMyGlobals&>(entry(913, 2, "Recording", true, 2.04)), false, {}).boxText,
            "Settings for 00012345");
  EXPECT_EQ(BuildFunctionMenu(&static_cast<const TMyGlobals&>(entry(913, 2, "Recording", true, 2.05)), false, {}).boxText,
            "Settings for Bench logger    ");
}

TEST(AddOnToolsTest, ToolsEndAtTheFirstMissingProgramAndComeBeforeStaticIp) {
  sim::PortFolder folder;
  DeskState state;
  state.windowsFolder = folder.path().string();
  const std::string ini = SuiteIniPath(state);
  AddOnTools tools;
  EXPECT_EQ(LoadAddOnTools(state, tools), 0) << "no [UDTools] section";

  // F1 has no Text1 and F3 is absent, so loading yields two tools, the first with an empty text,
  // and F4 is not reached.
  plat::WritePrivateProfileValues("UDTools",
                                  {{"F1", std::string("/opt/tools/scope")},
                                   {"F2", std::string("/opt/tools/meter")},
                                   {"Text2", std::string("Meter")},
                                   {"F4", std::string("/opt/tools/never")}},
                                  ini.c_str());
  ASSERT_EQ(LoadAddOnTools(state, tools), 2);
  EXPECT_EQ(tools.texts, (std::vector<std::string>{"", "Meter"}));
  // A USB 4070 has "Static IP" as its sole fixed item, which leaves the tools' position plain.
  const TMyGlobals e = entry(4070, 1, "Available", false);
  const FunctionMenu menu = BuildFunctionMenu(&e, false, tools.texts);
  EXPECT_EQ(menu.items, (std::vector<std::string>{"", "Meter", "Static IP"}));
  // Tool codes start at 14 by position, so the untitled first tool still takes 14 and "Meter" gets
  // 15.
  EXPECT_EQ(menu.codes, (std::vector<int>{14, 15, kStaticIp}));
  EXPECT_EQ(DispatchCode("Meter", tools.texts), 15);
  // A fixed function resolves even though this menu does not offer it; an unknown text gives -1.
  EXPECT_EQ(DispatchCode("Change Network Card", tools.texts), kChangeNetworkCard);
  EXPECT_EQ(DispatchCode("Nothing", tools.texts), -1);
}

}  // namespace
}  // namespace kx::dm
