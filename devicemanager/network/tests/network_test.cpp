// Address entry, remote sections, the module list and the IP-SETUP datagram.
#include <gtest/gtest.h>

#include <set>

#include "devicemanager/network/address_entry.h"
#include "devicemanager/network/ip_setup.h"
#include "devicemanager/network/module_list.h"
#include "devicemanager/network/remote_sections.h"

namespace kx::dm {
namespace {

TEST(AddressEntry, FieldsJoinParseAndNormalise) {
  // Joining trims the spaces around each field but keeps leading zeros; those go only when the
  // parsed address is turned back into text.
  EXPECT_EQ(AddressText({" 192", "168 ", "001", " 010 "}), "192.168.001.010");
  struct Case { const char* text; std::optional<std::uint32_t> address; const char* normalised; };
  // The first octet is the highest byte: C0, A8, 01 and 0A are 192, 168, 1 and 10. The address 0
  // is a valid result, which is why failure is an empty optional and not zero.
  for (const Case& c : {Case{"192.168.001.010", 0xC0A8010A, "192.168.1.10"}, Case{"0.0.0.0", 0, "0.0.0.0"},
                        Case{"255.255.255.255", 0xFFFFFFFF, "255.255.255.255"},
                        Case{"256.1.1.1", {}, ""}, Case{"1.2.3", {}, ""}, Case{"1.2.3.4.5", {}, ""},
                        Case{"1..3.4", {}, ""}, Case{"", {}, ""}, Case{"1.2.3.x", {}, ""},
                        Case{"1234.1.1.1", {}, ""}, Case{"1.2.3.4.", {}, ""}, Case{"1.2.3.-4", {}, ""},
                        Case{"1.2. 3.4", {}, ""}}) {
    SCOPED_TRACE(c.text);
    const auto address = ParseIpv4(c.text);
    EXPECT_EQ(address, c.address);
    // Refused texts have no address to normalise, so the third column of those cases is never
    // compared.
    if (address) {
      EXPECT_EQ(NormalisedIpv4(*address), c.normalised);
    }
  }
  EXPECT_EQ(OctetTexts(0xC0A8010A), (std::array<std::string, 4>{"192", "168", "1", "10"}));
}

TEST(AddressEntry, PortChecks) {
  struct Case { const char* text; PortCheck check; };
  // "-1" is a whole number and so fails by range, while 99999999999 already fails as a number.
  // Spaces are not trimmed, which makes "1001 " invalid.
  for (const Case& c : {Case{"10001", PortCheck::Valid}, Case{"0", PortCheck::Valid}, Case{"65535", PortCheck::Valid},
                        Case{"65536", PortCheck::OutOfRange}, Case{"-1", PortCheck::OutOfRange},
                        Case{"", PortCheck::NotANumber}, Case{"100 1", PortCheck::NotANumber},
                        Case{"1001 ", PortCheck::NotANumber}, Case{"abc", PortCheck::NotANumber},
                        Case{"$10", PortCheck::NotANumber}, Case{"99999999999", PortCheck::NotANumber}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CheckPort(c.text), c.check);
  }
}

TEST(RemoteSections, NumberingAfterTheSectionsOfTheFile) {
  struct Case { std::set<std::string> sections; const char* name; };
  // The set's size is the starting number. Two sections start at "DEV2", which is taken, so "DEV3"
  // follows; in the last case three sections start at a free "DEV3", and the unused "DEV2" is
  // passed over.
  for (const Case& c : {Case{{"Global", "DEV2"}, "DEV3"}, Case{{"Global", "DEV2", "DEV3"}, "DEV4"},
                        Case{{"Global"}, "DEV1"}, Case{{"Global", "DEV1", "DEV5"}, "DEV3"}}) {
    SCOPED_TRACE(c.name);
    const auto exists = [&](const std::string& name) { return c.sections.count(name) > 0; };
    EXPECT_EQ(NextRemoteSectionName(static_cast<int>(c.sections.size()), exists), c.name);
  }
}

TEST(RemoteSections, DuplicateIsTheAddressAndPortPair) {
  const std::vector<AddressPort> known = {{"192.168.1.10", "10001"}, {"192.168.1.11", "10002"}};
  EXPECT_TRUE(IsDuplicateAddress(known, "192.168.1.10", "10001"));
  // The same address on another port is a different instrument, so both halves of the pair must
  // match.
  EXPECT_FALSE(IsDuplicateAddress(known, "192.168.1.10", "10002"));
  EXPECT_FALSE(IsDuplicateAddress(known, "192.168.1.12", "10001"));
  // The dialog tests pick models by index, so the order of the list matters as well as its
  // content.
  EXPECT_EQ(RemoteModelChoices().front(), "KX-436");
  EXPECT_EQ(RemoteModelChoices().back(), "KX-918Bx");
}

TEST(IpSetup, DatagramBytes) {
  const auto mac = MacTailBytes("02:00:00:00:AB:CD");
  ASSERT_TRUE(mac.has_value());
  const IpSetupMessage m = BuildIpSetupMessage(mac->first, mac->second, 0xC0A8014D);
  // The MAC tail AB CD stands directly before the address, whose bytes go highest first:
  // 0xC0A8014D ends the datagram as C0 A8 01 4D.
  EXPECT_EQ(MessageBytesText(m), "00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 AB CD C0 A8 01 4D");
  // An address of 0 is the request for DHCP and leaves four zero bytes at the end.
  const IpSetupMessage dhcp = BuildIpSetupMessage(0x12, 0x34, 0);
  EXPECT_EQ(MessageBytesText(dhcp), "00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 12 34 00 00 00 00");
  EXPECT_EQ(DEVICE_CONFIG_UDP_PORT, 30718);
  EXPECT_EQ(AdapterBroadcast(0xC0A80114), 0xC0A801FFu);
}

TEST(IpSetup, MacTailFromTheMacText) {
  struct Case { const char* mac; std::optional<std::pair<std::uint8_t, std::uint8_t>> bytes; };
  // The bytes are the fifth and sixth groups, in either letter case. Too few groups, a non-hex
  // digit or a space within a group yields nothing, not a partial result.
  for (const Case& c : {Case{"02:00:00:00:AB:CD", std::make_pair(0xAB, 0xCD)},
                        Case{"00:20:4a:12:0f:e1", std::make_pair(0x0F, 0xE1)},
                        Case{"02:00:00:00:AB", {}}, Case{"02:00:00:00:AB:XY", {}}, Case{"", {}},
                        Case{"02:00:00:00: B:CD", {}}}) {
    SCOPED_TRACE(c.mac);
    EXPECT_EQ(MacTailBytes(c.mac), c.bytes);
  }
}

TEST(ModuleList, RowsLeaveOutListedInstrumentsInInstallModeOnly) {
  LocateLists lists;
  lists.responders = {"10.0.0.5", "192.168.1.7", "10.0.0.9"};
  lists.adapterOf = {"10.0.0.1", "192.168.1.1", "10.0.0.1"};
  lists.macOf = {"02:00:00:00:00:01", "02:00:00:00:00:02", "02:00:00:00:00:03"};
  lists.macs = lists.macOf;
  // Rows are indices into the lists, not addresses. Leaving out the listed module at index 1 keeps
  // 0 and 2, so each row still leads to the right adapter and MAC address.
  EXPECT_EQ(ModuleRows(lists, {"192.168.1.7"}, true), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(ModuleRows(lists, {"192.168.1.7"}, false), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(AdapterForMac(lists, "02:00:00:00:00:02"), "192.168.1.1");
  EXPECT_FALSE(AdapterForMac(lists, "02:00:00:00:00:09").has_value());
  // With two responders against three adapters and MAC addresses, rows exist only for the first
  // two, so no row points past the shortest list.
  LocateLists shortLists = lists;
  shortLists.responders.pop_back();
  EXPECT_EQ(ModuleRows(shortLists, {}, false).size(), 2u);
}

TEST(ModuleList, FourthOctetRange) {
  struct Case { const char* text; bool usable; };
  // The ends of the byte range are refused: in a network with a 24-bit mask, 0 names the network
  // itself and 255 is its broadcast address.
  for (const Case& c : {Case{"1", true}, Case{"254", true}, Case{"77", true}, Case{"0", false},
                        Case{"255", false}, Case{"", false}, Case{"12a", false}, Case{"1000", false},
                        Case{"-3", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FourthOctetUsable(c.text), c.usable);
  }
}

}  // namespace
}  // namespace kx::dm
