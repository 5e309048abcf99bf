// The device table keeps at most 17 entries; removing an entry closes the gap; the list rows and
// columns follow the entries.
#include "devicemanager/devices/device_table.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

// Checks the device table as a fixed set of slots filled from the front, and the list view texts
// made from an entry. An entry is added in two steps: NextEntry gives the free slot to fill in,
// and TakeEntry then counts it. DeviceCount therefore separates the filled slots from the empty
// ones behind them, which can still be read by index.
TEST(DeviceTableTest, NeverGrowsPastItsCapacity) {
  DeviceTable table;
  int taken = 0;
  for (int i = 0; i < 20; ++i) {
    TMyGlobals* entry = table.NextEntry();
    // The last three of the 20 rounds get a null pointer, because 17 entries are taken by then.
    if (!entry) continue;
    entry->address = i + 1;
    entry->serialNumber = "SN" + std::to_string(i);
    taken += table.TakeEntry() ? 1 : 0;
  }
  EXPECT_EQ(taken, kDeviceTableSize);
  EXPECT_EQ(table.DeviceCount, kDeviceTableSize);
  EXPECT_EQ(table.NextEntry(), nullptr);
  EXPECT_FALSE(table.TakeEntry());
  EXPECT_EQ(table[16].address, 17);
  EXPECT_THROW(table[17], std::out_of_range);
  table.Clear();
  EXPECT_EQ(table.DeviceCount, 0);
  // Clear resets the slots as well as the count, and an index stays readable up to the capacity,
  // not just up to DeviceCount.
  EXPECT_EQ(table[16].address, 0);
}

TEST(DeviceTableTest, RemovingAnEntryMovesTheLaterOnesForward) {
  DeviceTable table;
  for (int i = 0; i < 4; ++i) {
    table.NextEntry()->ipText = "10.0.0." + std::to_string(i);
    table.TakeEntry();
  }
  table.SelectedDevice = 3;
  table.RemoveDeviceEntry(1);
  EXPECT_EQ(table.DeviceCount, 3);
  EXPECT_EQ(table[0].ipText, "10.0.0.0");
  EXPECT_EQ(table[1].ipText, "10.0.0.2");
  EXPECT_EQ(table[2].ipText, "10.0.0.3");
  EXPECT_EQ(table[3].ipText, "");  // no copy of the last entry is left counted or behind
  EXPECT_EQ(table.SelectedDevice, 2);
  table.RemoveDeviceEntry(5);  // not a filled entry: nothing
  EXPECT_EQ(table.DeviceCount, 3);
}

TEST(DeviceTableTest, ListRowsAndColumns) {
  TMyGlobals e;
  e.description = "Boiler room";
  e.modelName = "KX-913-ELS";
  e.status = "Recording";
  e.serialNumber = "A1B2C3D4";
  e.ipText = "192.168.1.10";
  e.tcpPortText = "10001";
  e.firmwareRevision = 2.04;
  DeviceListRow row = DeviceListRowOf(e);
  EXPECT_EQ(row.caption, "Not available");
  EXPECT_EQ(row.subItems, (std::vector<std::string>{"KX-913-ELS", "Recording", "A1B2C3D4", "192.168.1.10", "10001"}));
  e.firmwareRevision = 2.05;
  EXPECT_EQ(DeviceListRowOf(e).caption, "Boiler room");
  // At 2.04 the description is withheld while recording but shown when available. From 2.05 on it
  // is shown during recording too.
  e.firmwareRevision = 2.04;
  e.status = "Available";
  EXPECT_EQ(DeviceListRowOf(e).caption, "Boiler room");

  // The description column gets a quarter of the width, 498 / 4 = 124.5; the other widths are the
  // fixed ones below.
  const auto columns = DeviceListColumns(498);
  ASSERT_EQ(columns.size(), 6u);
  const char* captions[] = {"Description", "Model", "Status", "Serial#", "IP Address", "Port"};
  const int widths[] = {124, 75, 70, 75, 95, 55};  // 124.5 goes to the even 124
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(columns[i].caption, captions[i]);
    EXPECT_EQ(columns[i].width, widths[i]) << captions[i];
  }
}

}  // namespace
}  // namespace kx::dm
