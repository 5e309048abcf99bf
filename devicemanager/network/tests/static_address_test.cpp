// "Set Static" of the Ethernet module manager: the address tested for being in use is the one the
// module is given, whether or not the user kept the adapter's network in the first three fields.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "devicemanager/network/address_entry.h"
#include "devicemanager/network/module_manager.h"
#include "platform/error_text.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"
#include "testing/devicemanager/desk_fixture.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::dm {
namespace {

using ui::test::Click;
using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

class StaticAddressTest : public test::DeskFixture {
 protected:
  StaticAddressTest() {
    lists_.responders = {"192.168.1.20"};
    lists_.adapterOf = {"192.168.1.5"};
    lists_.macOf = {"02:00:00:00:AB:CD"};
  }
  ModuleManagerContext context(std::uint32_t inUse) {
    ModuleManagerContext c{lists_, table_};
    c.ping = [this, inUse](std::uint32_t address) {
      pinged_.push_back(address);
      return address == notTestable_ ? PingResult{false, plat::ERROR_ACCESS_DENIED} : PingResult{address == inUse, 0};
    };
    c.send = [this](std::uint32_t, std::uint16_t, const IpSetupMessage& m) -> plat::DWORD {
      sent_.push_back(m);
      return 0;
    };
    c.settleMs = 0;
    return c;
  }

  LocateLists lists_;
  DeviceTable table_;
  std::vector<std::uint32_t> pinged_;
  std::vector<IpSetupMessage> sent_;
  std::uint32_t notTestable_ = 0;  // an address no echo request can be sent to
};

TEST_F(StaticAddressTest, TheAddressTestedIsTheAddressSent) {
  struct Case {
    const char* what;
    std::vector<const char*> firstThree;  // typed over the adapter's network; empty: kept
    const char* inUse;                    // the address that answers a ping
    const char* given;                    // the address the module is given; empty: nothing sent
  };
  const std::vector<Case> cases = {
      {"adapter's network kept, address free", {}, "192.168.1.99", "192.168.1.44"},
      {"adapter's network kept, address in use", {}, "192.168.1.44", ""},
      {"another network typed, address free there", {"10", "0", "0"}, "192.168.1.44", "10.0.0.44"},
      {"another network typed, address in use there", {"10", "0", "0"}, "10.0.0.44", ""},
      {"no echo request could be sent", {"10", "0", "1"}, "192.168.1.44", ""},
  };
  notTestable_ = *ParseIpv4("10.0.1.44");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pinged_.clear();
    sent_.clear();
    std::vector<std::string> steps = {Pick(kModuleList, 0)};
    for (std::size_t i = 0; i < c.firstThree.size(); ++i)
      steps.push_back(Type(kNewOctet1 + static_cast<int>(i), c.firstThree[i]));
    steps.push_back(Type(kNewOctet4, "44"));
    steps.push_back(Click(kSetStatic));
    if (!*c.given) steps.push_back("Cancel");
    host_.scriptDialog(Script(kModuleManagerTemplate, steps));
    ShowModuleManager(0, context(*ParseIpv4(c.inUse)));
    if (*c.given) {
      ASSERT_EQ(sent_.size(), 2u);  // the adapter's network broadcast and the limited broadcast
      EXPECT_EQ(sent_[0], BuildIpSetupMessage(0xAB, 0xCD, *ParseIpv4(c.given)));
      EXPECT_EQ(pinged_, std::vector<std::uint32_t>{*ParseIpv4(c.given)});
    } else {
      EXPECT_TRUE(sent_.empty());
      EXPECT_EQ(host_.boxes().back().request.text,
                *ParseIpv4(c.inUse) == pinged_.at(0)
                    ? std::string(kAddressInUse)
                    : std::string(kAddressNotTested) + plat::SystemErrorText(plat::ERROR_ACCESS_DENIED));
    }
  }
}

// The system's echo request: a computer that does not let this program send one (no ICMP socket
// may be opened) has not found the address free.
TEST(SystemPing, AnAddressThatCouldNotBePingedIsNotFree) {
  plat::Syscalls table = plat::realSyscalls();
  table.socket = [](int, int, int) {
    errno = EPERM;
    return -1;
  };
  PingResult result;
  {
    plat::ScopedSyscalls denied(table);
    result = PingAddress(0x7F000001u);
  }
  EXPECT_FALSE(result.replied);
  EXPECT_EQ(result.notSent, plat::ERROR_ACCESS_DENIED);
  const PingResult loopback = PingAddress(0x7F000001u);
  if (loopback.notSent == 0) {
    EXPECT_TRUE(loopback.replied) << "the loopback answers where echo requests may be sent";
  }
}

}  // namespace
}  // namespace kx::dm
