// The adapter list: chained records with every address of an adapter, the size asked for when
// the buffer is too small, and the system's own list without the loopback interface.
#include "platform/adapters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/error_text.h"

namespace plat {
namespace {

// Checks how a list of adapters is laid out as chained IP_ADAPTER_INFO records in a caller's
// buffer, and what the live system list contains. The layout tests build made-up adapters with
// sample(), pass them to FillAdaptersInfo and follow the Next pointers; the last test reads the
// machine's real interfaces, so its data varies.
std::vector<NetworkAdapter> sample(size_t count) {
  std::vector<NetworkAdapter> list;
  for (size_t i = 0; i < count; ++i) {
    NetworkAdapter a;
    a.name = "eth" + std::to_string(i);
    a.index = static_cast<DWORD>(i + 2);
    a.hardwareAddress = {0x00, 0x20, 0x4A, 0x01, 0x02, static_cast<BYTE>(i)};
    // Addresses are numbers with the first octet on top: for i = 0, 0xC0A80100 + 10 is 0xC0A8010A,
    // or 192.168.1.10.
    a.addresses.push_back({0xC0A80100u + static_cast<uint32_t>(i) + 10, 0xFFFFFF00u});
    list.push_back(a);
  }
  return list;
}

TEST(AdaptersTest, ChainsOneRecordPerAdapterWithAllItsAddresses) {
  std::vector<NetworkAdapter> list = sample(2);
  list[1].addresses.push_back({0x0A000001u, 0xFF000000u});
  std::vector<unsigned char> buffer(8192);
  DWORD size = static_cast<DWORD>(buffer.size());
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  ASSERT_EQ(FillAdaptersInfo(list, first, &size), ERROR_SUCCESS);

  EXPECT_STREQ(first->AdapterName, "eth0");
  EXPECT_STREQ(first->IpAddressList.IpAddress, "192.168.1.10");
  EXPECT_STREQ(first->IpAddressList.IpMask, "255.255.255.0");
  EXPECT_EQ(first->IpAddressList.Next, nullptr);
  EXPECT_EQ(first->AddressLength, 6u);
  EXPECT_EQ(first->Type, MIB_IF_TYPE_ETHERNET);
  const IP_ADAPTER_INFO* second = first->Next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Next, nullptr);
  EXPECT_EQ(second->Index, 3u);
  EXPECT_STREQ(second->IpAddressList.IpAddress, "192.168.1.11");
  ASSERT_NE(second->IpAddressList.Next, nullptr);
  EXPECT_STREQ(second->IpAddressList.Next->IpAddress, "10.0.0.1");
  EXPECT_STREQ(second->IpAddressList.Next->IpMask, "255.0.0.0");
}

TEST(AdaptersTest, ASmallBufferTellsTheSizeNeeded) {
  // One record more than 5120 bytes can hold: were a record 700 bytes, 7 would fit, count would be
  // 8 and the size needed 5600.
  const size_t count = 5120 / sizeof(IP_ADAPTER_INFO) + 1;
  const std::vector<NetworkAdapter> list = sample(count);
  std::vector<unsigned char> buffer(5120);
  DWORD size = static_cast<DWORD>(buffer.size());
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  ASSERT_EQ(FillAdaptersInfo(list, first, &size), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, count * sizeof(IP_ADAPTER_INFO));
  buffer.resize(size);
  // Resizing may move the buffer, so the pointer is taken again.
  first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  ASSERT_EQ(FillAdaptersInfo(list, first, &size), ERROR_SUCCESS);
  size_t chained = 0;
  for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) ++chained;
  EXPECT_EQ(chained, count);

  // An empty list is reported as such even though the buffer has room.
  DWORD empty = 5120;
  EXPECT_EQ(FillAdaptersInfo({}, first, &empty), ERROR_NO_DATA);
  EXPECT_EQ(FillAdaptersInfo(list, first, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(AdaptersTest, SystemListHasNoLoopbackAndAnAddressForEveryAdapter) {
  // A machine with no adapter but loopback gives no turns of this loop, and the test passes.
  for (const NetworkAdapter& a : ListNetworkAdapters()) {
    SCOPED_TRACE(a.name);
    ASSERT_FALSE(a.addresses.empty());
    // The top octet 127 marks loopback: 0x7F000001 >> 24 is 127.
    for (const auto& address : a.addresses) EXPECT_NE(address.ip >> 24, 127u);
  }
}

}  // namespace
}  // namespace plat
