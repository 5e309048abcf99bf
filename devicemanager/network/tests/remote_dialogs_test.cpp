// The add-remote, change-address and no-devices dialogs on a suite INI file.
#include "devicemanager/network/remote_dialogs.h"

#include <gtest/gtest.h>

#include "testing/devicemanager/desk_fixture.h"
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/file.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

// Each test writes an INI file in the fixture's folder, queues a script on host_, and then calls
// the dialog function. Message boxes are recorded by the host, so a test can compare their texts
// afterwards.
class RemoteDialogsTest : public test::DeskFixture {
 protected:
  std::string ini() const { return folder() + "ZODAROZ.INI"; }
  RemoteDialogContext context() {
    // The values follow the field order of RemoteDialogContext. The table is held by reference, so
    // entries added later are seen, and the callback counts how often the main form's "OK" would
    // be disabled.
    return {table_, ini(), "help.chm", [this] { ++installOkDisabled_; }};
  }
  std::string value(const std::string& section, const char* key) const {
    char text[128];
    plat::GetPrivateProfileString(section.c_str(), key, "", text, sizeof text, ini().c_str());
    return text;
  }
  void section(const std::string& name, const std::string& ip, const std::string& port) {
    plat::WritePrivateProfileValues(name.c_str(), {{"IP Address", ip}, {"TCP Port", port}, {"Remote", std::string("1")}},
                                    ini().c_str());
  }
  // The host collects boxes over the whole test, so tests that loop over cases note the count
  // beforehand and compare only what came after it.
  std::vector<std::string> boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : host_.boxes()) texts.push_back(b.request.text);
    return texts;
  }
  void entry(int i, const std::string& ip, const std::string& port) {
    table_[i].ipText = ip;
    table_[i].tcpPortText = port;
    // The count only grows, up to i + 1; without this tablePairs would not reach the new entry.
    table_.DeviceCount = static_cast<int16_t>(std::max<int>(table_.DeviceCount, i + 1));
  }

  DeviceTable table_;
  int installOkDisabled_ = 0;
};

TEST_F(RemoteDialogsTest, AddRemoteNumbersTheNewSectionAfterTheFile) {
  struct Case { std::vector<std::string> sections; const char* name; };
  for (const Case& c : {Case{{"Global", "DEV2"}, "DEV3"}, Case{{"Global", "DEV2", "DEV3"}, "DEV4"},
                        Case{{"Global"}, "DEV1"}}) {
    SCOPED_TRACE(c.name);
    // Each case needs a file of its own, since sections left by the previous one would change the
    // number of the new section. On the first pass there is nothing to remove.
    std::remove(ini().c_str());
    plat::WritePrivateProfileString("Global", "Timeout", "3000", ini().c_str());
    for (std::size_t i = 1; i < c.sections.size(); ++i) section(c.sections[i], "10.0.0." + std::to_string(i), "10001");
    RemoteIpFields fields;
    // The script is queued before the call because the dialog is modal and would have no input
    // otherwise. Index 3 counts from 0 and picks "KX-918"; the pick also enables "OK".
    host_.scriptDialog(
        Script(kRemoteIpTemplate, {Type(kOctet1, "192"), Type(kOctet2, "168"), Type(kOctet3, "000"),
                                   Type(kOctet4, "010"), Type(kPortField, "10002"), Pick(kModelBox, 3), "OK"}));
    // Answers the question about another device; "No" is what closes the dialog here, as the
    // script ends with "OK".
    host_.answerBox(ui::IDNO);
    ShowAddRemote(0, context(), fields);
    // The typed "000" and "010" are stored as 0 and 10.
    EXPECT_EQ(value(c.name, "IP Address"), "192.168.0.10");
    EXPECT_EQ(value(c.name, "TCP Port"), "10002");
    EXPECT_EQ(value(c.name, "Model"), "KX-918");
    EXPECT_EQ(value(c.name, "Remote"), "1");
    EXPECT_EQ(fields.octets[2], "000");  // the fields keep the last entry
    EXPECT_EQ(fields.port, "10002");
  }
}

TEST_F(RemoteDialogsTest, AddRemoteChecksAddressPortAndDuplicates) {
  plat::WritePrivateProfileString("Global", "Timeout", "3000", ini().c_str());
  section("DEV1", "10.0.0.7", "10001");
  entry(0, "10.0.0.8", "10001");
  struct Case { const char* what; const char* octet4; const char* port; std::vector<std::string> boxes; };
  const std::vector<Case> cases = {
      {"octet 256 and a port too large", "256", "70000", {"This is an invalid IP Address.", "This is an invalid Port number."}},
      {"empty octet", "", "10001", {"This is an invalid IP Address."}},
      {"port not a number", "9", "1x", {"\"1x\" is not a valid whole number."}},
      {"an instrument of the device table", "8", "10001", {"This is a duplicate IP Address."}},
      {"a remote section", "7", "10001", {"This is a duplicate IP Address."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = host_.boxes().size();
    RemoteIpFields fields;
    // A refused entry leaves the dialog open, so the script needs "Cancel" after "OK" to end it.
    host_.scriptDialog(
        Script(kRemoteIpTemplate, {Type(kOctet1, "10"), Type(kOctet2, "0"), Type(kOctet3, "0"), Type(kOctet4, c.octet4),
                                   Type(kPortField, c.port), Pick(kModelBox, 1), "OK", "Cancel"}));
    ShowAddRemote(0, context(), fields);
    const std::vector<std::string> all = boxes();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.boxes);
    // The file holds "Global" and "DEV1", so a stored entry would have been named "DEV2"; an empty
    // value there shows that nothing was added.
    EXPECT_EQ(value("DEV2", "IP Address"), "");
  }
  EXPECT_EQ(installOkDisabled_, 5);  // after every "OK", failures included
}

TEST_F(RemoteDialogsTest, AddRemoteOkNeedsAModel) {
  RemoteIpFields fields;
  host_.scriptDialog(Script(kRemoteIpTemplate, {Expect(kModelBox, "Select"), "Cancel"}));
  ShowAddRemote(0, context(), fields);
  // The recorded final state of the dialog shows "OK" still disabled, since no model was picked
  // before "Cancel".
  EXPECT_FALSE(host_.dialogs().back().final.at(ui::IDOK).enabled);
}

TEST_F(RemoteDialogsTest, ChangeAddressRewritesTheInstrumentsSection) {
  plat::WritePrivateProfileString("Global", "Timeout", "3000", ini().c_str());
  // Two sections share one address, so only the port can tell which belongs to the client on
  // 10002.
  section("DEV1", "10.0.0.7", "10001");
  section("DEV2", "10.0.0.7", "10002");
  entry(0, "10.0.0.7", "10002");
  entry(1, "10.0.0.9", "10003");
  TcpClient xport;
  xport.Host = "10.0.0.7";
  xport.Port = 10002;
  struct Case { const char* what; const char* octet4; const char* port; std::vector<std::string> boxes; };
  const std::vector<Case> refused = {
      {"unchanged is the instrument itself", "7", "10002", {"This is a duplicate IP Address."}},
      {"another instrument's pair", "9", "10003", {"This is a duplicate IP Address."}},
      {"bad address and port", "300", "99999", {"This is an invalid IP Address.", "This is an invalid Port number."}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const std::size_t before = host_.boxes().size();
    // The Expect steps check that the fields were filled from the client before the script types
    // over them. Only the fourth octet and the port are typed; the first three octets keep their
    // values.
    host_.scriptDialog(Script(kIpAddressTemplate, {Expect(kOctet1, "10"), Expect(kPortField, "10002"),
                                                   Type(kOctet4, c.octet4), Type(kPortField, c.port), "OK", "Cancel"}));
    ShowChangeAddress(0, context(), xport);
    const std::vector<std::string> all = boxes();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.boxes);
  }
  // One instrument's address with another's port is no duplicate: the pair decides.
  host_.scriptDialog(Script(kIpAddressTemplate, {Type(kOctet4, "9"), Type(kPortField, "10002"), "OK"}));
  ShowChangeAddress(0, context(), xport);
  EXPECT_EQ(value("DEV2", "IP Address"), "10.0.0.9");
  EXPECT_EQ(value("DEV2", "TCP Port"), "10002");
  EXPECT_EQ(value("DEV1", "IP Address"), "10.0.0.7");  // the other port's section stays
}

// The section of a listed remote instrument is found whatever its port text: one written with a
// leading zero, or one without the key (the discovery reaches it at port 10000).
TEST_F(RemoteDialogsTest, ChangeAddressFindsTheSectionTheInstrumentWasListedFrom) {
  struct Case { const char* what; std::optional<std::string> portText; std::uint16_t listedPort; };
  // "08080" matches the listed port 8080 as a number, not as text. Without the key the port is
  // read as 10000, which is the port the client has in that case.
  for (const Case& c : {Case{"a leading zero", "08080", 8080}, Case{"no port key", std::nullopt, 10000}}) {
    SCOPED_TRACE(c.what);
    std::remove(ini().c_str());
    plat::WritePrivateProfileString("Global", "Timeout", "3000", ini().c_str());
    // The empty optional leaves the section without a "TCP Port" key.
    plat::WritePrivateProfileValues("DEV1", {{"IP Address", std::string("10.0.0.7")}, {"TCP Port", c.portText},
                                             {"Remote", std::string("1")}},
                                    ini().c_str());
    TcpClient xport;
    xport.Host = "10.0.0.7";
    xport.Port = c.listedPort;
    host_.scriptDialog(Script(kIpAddressTemplate, {Type(kOctet4, "9"), Type(kPortField, "10005"), "OK"}));
    ShowChangeAddress(0, context(), xport);
    EXPECT_EQ(value("DEV1", "IP Address"), "10.0.0.9");
    // The port is written even where the section had no such key before.
    EXPECT_EQ(value("DEV1", "TCP Port"), "10005");
  }
}

// A suite INI file that cannot be rewritten: the entry is reported as not stored and the dialog
// stays open with it, and nothing claims it was kept.
TEST_F(RemoteDialogsTest, AnEntryTheFileCannotTakeIsReportedAndKeptOpen) {
  plat::WritePrivateProfileString("Global", "Timeout", "3000", ini().c_str());
  section("DEV1", "10.0.0.7", "10002");
  // A folder where the rewrite puts its new copy of the file makes every rewrite fail.
  const std::string blocker = plat::ProfilePath(ini()) + ".new";
  // Asserted, because without the blocking folder the writes would succeed and the cases below
  // would test nothing.
  ASSERT_TRUE(plat::CreateDirectory(blocker));
  const std::string cannotWrite = "Cannot write " + plat::ProfilePath(ini()) + ".";
  struct Case { const char* what; std::function<void()> run; };
  TcpClient xport;
  xport.Host = "10.0.0.7";
  xport.Port = 10002;
  RemoteIpFields fields;
  const std::vector<Case> cases = {
      {"add remote",
       [&] {
         // The Expect after "OK" can only pass while the dialog is still open, and it checks that
         // the typed octet is still there. No answer is queued for the question about another
         // device, as a failed write must not reach it.
         host_.scriptDialog(Script(kRemoteIpTemplate, {Type(kOctet1, "10"), Type(kOctet2, "0"), Type(kOctet3, "0"),
                                                       Type(kOctet4, "9"), Type(kPortField, "10004"), Pick(kModelBox, 1),
                                                       "OK", Expect(kOctet4, "9"), "Cancel"}));
         ShowAddRemote(0, context(), fields);
       }},
      {"change address",
       [&] {
         // The table is empty here, so no duplicate can stop the entry before it reaches the
         // write.
         host_.scriptDialog(Script(kIpAddressTemplate, {Type(kOctet4, "8"), Type(kPortField, "10005"), "OK",
                                                        Expect(kOctet4, "8"), "Cancel"}));
         ShowChangeAddress(0, context(), xport);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = host_.boxes().size();
    c.run();
    const std::vector<std::string> all = boxes();
    // Exactly one box per case: the write failure is reported once and no other message joins it.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              std::vector<std::string>{cannotWrite});
  }
  std::filesystem::remove(blocker);
  // Both the values and the list of sections are checked, as a failed change must keep the old
  // address and a failed addition must leave no new section.
  EXPECT_EQ(value("DEV1", "IP Address"), "10.0.0.7");
  EXPECT_EQ(SectionNames(ini()), (std::vector<std::string>{"Global", "DEV1"}));
}

// A hand-edited file may begin with the instrument's section: the new address is written there.
TEST_F(RemoteDialogsTest, ChangeAddressRewritesASectionThatStandsFirst) {
  // Written before "Global", so that "DEV1" becomes the first section of the file, unlike in the
  // other tests.
  section("DEV1", "10.0.0.7", "10002");
  plat::WritePrivateProfileString("Global", "Timeout", "3000", ini().c_str());
  TcpClient xport;
  xport.Host = "10.0.0.7";
  xport.Port = 10002;
  host_.scriptDialog(Script(kIpAddressTemplate, {Type(kOctet4, "8"), Type(kPortField, "10005"), "OK"}));
  ShowChangeAddress(0, context(), xport);
  // An accepted change shows no message at all.
  EXPECT_EQ(boxes(), std::vector<std::string>{});
  EXPECT_EQ(value("DEV1", "IP Address"), "10.0.0.8");
  EXPECT_EQ(value("DEV1", "TCP Port"), "10005");
}

TEST_F(RemoteDialogsTest, NoDevicesLeadsToTheModuleManagerOrRetries) {
  int managers = 0;
  host_.scriptDialog(Script(kNoDevicesTemplate, {Click(kAddIpButton)}));
  ShowNoDevices(0, "help.chm", [&] { ++managers; });
  EXPECT_EQ(managers, 1);
  host_.scriptDialog(Script(kNoDevicesTemplate, {Click(kRetryButton)}));
  ShowNoDevices(0, "help.chm", [&] { ++managers; });
  // The count is still 1 from the first dialog: "Retry" closes without calling the manager.
  EXPECT_EQ(managers, 1);
}

}  // namespace
}  // namespace kx::dm
