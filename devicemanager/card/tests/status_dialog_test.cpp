// The Status dialog against a simulated instrument: its rows over a serial port and over TCP,
// the query run again from the firmware caption, and a TCP connection that cannot be made.
#include "devicemanager/card/status_dialog.h"

#include <gtest/gtest.h>


#include "devicemanager/card/tests/support/utc_zone.h"
#include "testing/devicemanager/desk_fixture.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;

class StatusDialogTest : public test::DeskFixture {
 protected:
  test::UtcZone utc_;
  static void card(sim::UnitInstrument& i, std::int64_t space, std::uint32_t position, bool recording) {
    i.card().present = true;
    i.card().freeSpace = space;
    i.card().position = position;
    i.card().channels = 2;
    i.card().rateDivider = 0;
    i.card().burstCounter = -1;
    i.card().oldestData = 1600000000;
    i.setRecording(recording);
  }
  std::string value(int row) const {
    return host_.dialogs().back().final.at(kStatusValue + row).text;
  }

};

TEST_F(StatusDialogTest, RowsOverASerialPort) {
  test::SerialUnit& unit = serialUnit();
  unit.with([](sim::UnitInstrument& i) { card(i, 1048576, 0, false); });
  state_.SelectedAddress = test::kComPort;
  transport_->OpenSerialIfClosed(test::kComPort);  // the caller opens a serial instrument's port
  host_.scriptDialog(Script(kStatusTemplate, {Expect(kStatusValue + 1, "Standby"), "OK"}));
  ShowStatusDialog(0, *transport_, TMyGlobals{});
  const std::vector<std::string> expected = {"1,024.000 KB", "Standby", "0", "Circular", "2", "56.250 Hz",
                                             "9/13/2020 12:26:40", "9/13/2020 15:02:00", "100%", "2.07", "No"};
  for (int row = 0; row < kStatusRows; ++row) EXPECT_EQ(value(row), expected[static_cast<size_t>(row)]) << row;
  EXPECT_TRUE(comm_->PortOpen());  // left as the caller opened it
}

// The card's times are UTC: each is shown in the local time in force at that moment, whether
// the present is in daylight time or not, also when the memory fills after the clock changes.
TEST_F(StatusDialogTest, TimesAreShownInTheLocalTimeOfTheirMoment) {
  test::UtcZone eastern("EST5EDT,M3.2.0,M11.1.0");  // UTC-5, in daylight time UTC-4
  test::SerialUnit& unit = serialUnit();
  state_.SelectedAddress = test::kComPort;
  transport_->OpenSerialIfClosed(test::kComPort);
  struct Case { const char* what; std::int64_t oldest, space; const char* oldestText; const char* fullText; };
  // 56.25 samples a second, 2 bytes each: 1048576 bytes last 9320.7 s, 2000000 bytes 17777.8 s.
  for (const Case& c : {Case{"in daylight time", 1600000000, 1048576, "9/13/2020 8:26:40", "9/13/2020 11:02:00"},
                        Case{"in standard time", 1610000000, 1048576, "1/7/2021 1:13:20", "1/7/2021 3:48:40"},
                        // 10/31/2020 11:06:40 PM EDT; full after the change at 2:00 EDT on 11/1.
                        Case{"full after the clock goes back", 1604200000, 2000000, "10/31/2020 23:06:40",
                             "11/1/2020 3:02:57"}}) {
    SCOPED_TRACE(c.what);
    unit.with([&](sim::UnitInstrument& i) {
      card(i, c.space, 0, false);
      i.card().oldestData = c.oldest;
    });
    host_.scriptDialog(Script(kStatusTemplate, {"OK"}));
    ShowStatusDialog(0, *transport_, TMyGlobals{});
    EXPECT_EQ(value(6), c.oldestText);
    EXPECT_EQ(value(7), c.fullText);
  }
}

TEST_F(StatusDialogTest, TcpQueryConnectsForEachRunAndAgainFromTheFirmwareCaption) {
  test::TcpUnit& unit = tcpUnit();
  xport_.Disconnect();
  unit.with([](sim::UnitInstrument& i) { card(i, 2000000, 500000, true); });
  state_.SelectedAddress = 0x7F000001;
  TMyGlobals entry;
  entry.tcpPortText = std::to_string(unit.port());
  host_.scriptDialog(Script(kStatusTemplate, {Click(kStatusCaption + kStatusFirmwareRow), "OK"}));
  ShowStatusDialog(0, *transport_, entry);
  EXPECT_EQ(value(0), "1,464.844 KB");
  EXPECT_EQ(value(1), "Recording");
  EXPECT_EQ(value(8), "25%");
  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return std::count(i.commands().begin(), i.commands().end(), "Z0"); }),
            2);
  EXPECT_FALSE(xport_.Connected());
  EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(StatusDialogTest, TcpConnectionThatFailsIsReportedAndTheRowsStay) {
  state_.SelectedAddress = 0x7F000001;
  state_.TimeoutMs = 500;
  TMyGlobals entry;
  entry.tcpPortText = "1";  // nothing listens there
  host_.scriptDialog(Script(kStatusTemplate, {"OK"}));
  ShowStatusDialog(0, *transport_, entry);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_FALSE(host_.boxes()[0].request.text.empty());
  for (int row = 0; row < kStatusRows; ++row) EXPECT_EQ(value(row), "n/a");
}

}  // namespace
}  // namespace kx::dm
