// The Ethernet module manager against simulated modules that answer the locate datagram and take
// the IP-SETUP datagram: the datagram's bytes and destinations, DHCP, an address in use, and the
// moved module found by the next discovery at its new address.
#include "devicemanager/network/module_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <set>
#include <thread>

#include "devicemanager/desk/desk.h"
#include "devicemanager/desk/discovery_run.h"
#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/desk/tests/support/desk_folders.h"
#include "testing/devicemanager/desk_fixture.h"
#include "sim/locate_segment.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::dm {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

constexpr std::uint32_t kLoopback(int last) { return 0x7F000000u | static_cast<std::uint32_t>(last); }

struct Sent {
  std::uint32_t to;
  std::uint16_t port;
  IpSetupMessage message;
};

class ModuleManagerTest : public test::DeskFixture {
 protected:
  ModuleManagerTest() : queries_(*transport_, table_), desk_(state_, table_, *transport_, queries_) {
    test::MakeDeskFolders(state_, folder(), {"Firno913e.bin"});
    desk_.systemAdapters = [] { return std::optional<std::vector<std::string>>({"127.0.0.1"}); };
    desk_.settings.locateAddress = "127.0.0.1";
    desk_.settings.deviceTcpPort = 0;
    // The segment answers over the loopback at once: 20 rounds (0.6 s) of the locate wait are plenty.
    desk_.settings.locateRounds = 20;
    state_.TimeoutMs = 2000;
  }

  // The segment's modules: 127.0.0.2 (MAC ...:AB:CD, DHCP would put it at 127.0.0.20) and
  // 127.0.0.3 (MAC ...:00:03).
  void segment() {
    segment_ = std::make_unique<sim::LocateSegment>(std::vector<sim::LocateModule>{
        {kLoopback(2), {0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD}, 30, false, kLoopback(20)},
        {kLoopback(3), {0x02, 0x00, 0x00, 0x00, 0x00, 0x03}}});
    ASSERT_TRUE(segment_->ok());
    desk_.settings.locatePort = segment_->port();
  }
  void instrumentAt(int last, const std::string& serial) {
    sim::UnitConfig config;
    config.serialNumber = serial;
    units_.push_back(std::make_unique<test::TcpUnit>(sim::ListenAt{kLoopback(last), desk_.settings.deviceTcpPort}, config));
    ASSERT_TRUE(units_.back()->ok());
    desk_.settings.deviceTcpPort = units_.back()->port();
  }
  void discover() {
    if (!desk_.udp.valid()) {
      ASSERT_TRUE(OpenLocateSocket(desk_));
    }
    RunDiscoveryRoads(desk_);
  }
  ModuleManagerContext context(bool inUse = false) {
    ModuleManagerContext c{desk_.locate, table_};
    c.log = &log_;
    c.ping = [this, inUse](std::uint32_t address) {
      pinged_.push_back(address);
      return PingResult{inUse, 0};
    };
    c.send = [this](std::uint32_t to, std::uint16_t port, const IpSetupMessage& m) -> plat::DWORD {
      sent_.push_back({to, port, m});
      if (refused_.count(to)) return kUnreachable;
      return SendBroadcastDatagram(to, port, m);
    };
    c.limitedBroadcast = kLoopback(1);  // the segment's stand-in for the limited broadcast
    c.port = segment_->port();
    c.settleMs = 10;
    c.startDiscoveryTimer = [this] { ++timerStarts_; };
    return c;
  }
  // Module i's address once it is `expected`, or after 5 s: the datagram crosses a socket to the
  // segment's own thread, so the address is awaited rather than read as the dialog closes.
  std::uint32_t moduleAddressOnceAt(std::size_t i, std::uint32_t expected) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (segment_->moduleAddress(i) != expected && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return segment_->moduleAddress(i);
  }
  std::vector<std::string> listedAddresses() const {
    std::vector<std::string> out;
    for (int i = 0; i < table_.DeviceCount; ++i) out.push_back(table_[i].ipText);
    return out;
  }

  DeviceTable table_;
  DeviceQueries queries_;
  Desk desk_;
  std::unique_ptr<sim::LocateSegment> segment_;
  std::vector<std::unique_ptr<test::TcpUnit>> units_;
  std::vector<Sent> sent_;
  std::vector<std::uint32_t> pinged_;
  std::set<std::uint32_t> refused_;  // destinations whose datagram the network refuses
  int timerStarts_ = 0;
  static constexpr plat::DWORD kUnreachable = 10051;
};

TEST_F(ModuleManagerTest, StaticAddressMovesTheModuleAndTheNextDiscoveryFindsItThere) {
  segment();
  instrumentAt(2, "00000002");
  instrumentAt(9, "00000009");  // the module's instrument once it answers at 127.0.0.9
  discover();
  ASSERT_EQ(listedAddresses(), (std::vector<std::string>{"127.0.0.2"}));
  host_.scriptDialog(
      Script(kModuleManagerTemplate, {Pick(kModuleList, 0), Expect(kNewOctet1, "127"), Expect(kNewOctet4, ""),
                                      Type(kNewOctet4, "9"), Click(kSetStatic)}));
  ShowModuleManager(0, context());

  ASSERT_EQ(sent_.size(), 2u);
  const IpSetupMessage expected = BuildIpSetupMessage(0xAB, 0xCD, kLoopback(9));
  EXPECT_EQ(sent_[0].to, 0x7F0000FFu);  // the adapter's network, last octet 255
  EXPECT_EQ(sent_[1].to, kLoopback(1));
  for (const Sent& s : sent_) {
    EXPECT_EQ(s.message, expected);
    EXPECT_EQ(s.port, segment_->port());
  }
  EXPECT_EQ(pinged_, std::vector<std::uint32_t>{kLoopback(9)});
  EXPECT_EQ(timerStarts_, 1);
  EXPECT_EQ(moduleAddressOnceAt(0, kLoopback(9)), kLoopback(9));
  EXPECT_EQ(segment_->moduleAddress(1), kLoopback(3));  // another MAC's module stays

  discover();
  EXPECT_EQ(listedAddresses(), (std::vector<std::string>{"127.0.0.9"}));
  EXPECT_EQ(table_[0].macAddress, "02:00:00:00:AB:CD");
}

TEST_F(ModuleManagerTest, DhcpGoesToTheBroadcastOnlyWithAddressZero) {
  segment();
  discover();
  host_.scriptDialog(Script(kModuleManagerTemplate, {Pick(kModuleList, 0), Click(kSetDhcp)}));
  ShowModuleManager(0, context());
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].to, kLoopback(1));
  EXPECT_EQ(MessageBytesText(sent_[0].message), "00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 AB CD 00 00 00 00");
  EXPECT_TRUE(pinged_.empty());
  EXPECT_EQ(moduleAddressOnceAt(0, kLoopback(20)), kLoopback(20));
}

TEST_F(ModuleManagerTest, AnAddressInUseSendsNothing) {
  segment();
  discover();
  host_.scriptDialog(
      Script(kModuleManagerTemplate, {Pick(kModuleList, 1), Type(kNewOctet4, "44"), Click(kSetStatic), "Cancel"}));
  ShowModuleManager(0, context(true));
  EXPECT_TRUE(sent_.empty());
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text,
            "This IP Address is currently in use.  Please select a different IP Address.");
  EXPECT_EQ(segment_->setups(), 0);
}

// The module restarts only on a datagram it received: when none went out the user is told why,
// the dialog stays open without the settle wait, and the install log names only datagrams sent.
TEST_F(ModuleManagerTest, ADatagramTheNetworkRefusedIsToldAndOnlyTheOneSentIsLogged) {
  const std::string installLog = folder() + "Install913.log";
  struct Case {
    const char* name;
    int button;
    std::set<std::uint32_t> refused;
    bool told;
    std::uint32_t moduleAfter;
    std::vector<std::string> logged;
  };
  const std::string bytes = MessageBytesText(BuildIpSetupMessage(0xAB, 0xCD, kLoopback(9)));
  const Case cases[] = {
      {"the adapter's network refuses, the broadcast goes", kSetStatic, {0x7F0000FFu}, false, kLoopback(9),
       {"UDP broadcast: " + bytes}},
      {"both refused", kSetStatic, {0x7F0000FFu, kLoopback(1)}, true, kLoopback(2), {}},
      {"DHCP refused", kSetDhcp, {kLoopback(1)}, true, kLoopback(2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    segment();
    discover();
    std::filesystem::remove(installLog);
    log_.Close();
    log_.Open(2, folder());
    refused_ = c.refused;
    timerStarts_ = 0;
    host_.scriptDialog(Script(kModuleManagerTemplate, {Pick(kModuleList, 0), Type(kNewOctet4, "9"), Click(c.button),
                                                       "Cancel"}));
    const std::size_t boxesBefore = host_.boxes().size();
    ShowModuleManager(0, context());
    if (c.told) {
      ASSERT_EQ(host_.boxes().size(), boxesBefore + 1);
      EXPECT_EQ(host_.boxes().back().request.text,
                "The new address could not be sent to the module. "
                "A socket operation was attempted to an unreachable network.");
    } else {
      EXPECT_EQ(host_.boxes().size(), boxesBefore);
    }
    EXPECT_EQ(timerStarts_, c.told ? 0 : 1) << "the settle and the next discovery follow a datagram sent";
    EXPECT_EQ(moduleAddressOnceAt(0, c.moduleAfter), c.moduleAfter);
    std::vector<std::string> logged;
    std::ifstream in(installLog);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("UDP", 0) == 0) logged.push_back(line.substr(0, line.find_last_not_of("\r") + 1));
    EXPECT_EQ(logged, c.logged);
  }
}

TEST_F(ModuleManagerTest, FourthOctetRuleAndInstallModeRows) {
  segment();
  discover();
  ASSERT_EQ(desk_.locate.responders.size(), 2u);
  struct Case { const char* octet; bool enabled; };
  for (const Case& c : {Case{"0", false}, Case{"255", false}, Case{"254", true}, Case{"1", true}}) {
    SCOPED_TRACE(c.octet);
    host_.scriptDialog(Script(kModuleManagerTemplate, {Pick(kModuleList, 0), Type(kNewOctet4, c.octet), "Cancel"}));
    ShowModuleManager(0, context());
    EXPECT_EQ(host_.dialogs().back().final.at(kSetStatic).enabled, c.enabled);
  }
  // In install mode a module whose instrument is listed is left out: row 0 is then 127.0.0.3.
  table_[0].ipText = desk_.locate.responders[0];
  ModuleManagerContext install = context();
  install.installMode = true;
  host_.scriptDialog(Script(kModuleManagerTemplate, {Pick(kModuleList, 0), Click(kSetDhcp)}));
  ShowModuleManager(0, install);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].message[15], desk_.locate.responders[0] == "127.0.0.2" ? 0x03 : 0xCD);
}

}  // namespace
}  // namespace kx::dm
