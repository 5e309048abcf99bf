// Channel Settings in KPVCARD: a ranged linear channel of a card recording lists the input levels
// of its count range (the full scale narrowed by R / 32768), and Next stops at the last display
// channel: the event-marker channel is not listed.
#include <gtest/gtest.h>

#include <algorithm>

#include "playback/kpvcard/card_program.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/view/settings_dialog.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

constexpr std::uint8_t kRange10V = 0x10;  // byte 33: range code 1 (10000 mV at gain 1)
constexpr std::uint8_t kUnipolar = 0x80;  // byte 33 bit 7

class CardSettings : public CardWindowRig {
 protected:
  // Channels 1-3 with the given gain bytes and count range R for gain 1, the marker channel last.
  void OpenWith(std::vector<std::uint8_t> gainBytes, std::uint16_t countRange) {
    CardFixture f;
    f.channelNumbers = {1, 2, 3, 0x49};
    f.gainBytes = std::move(gainBytes);
    f.gainBytes.push_back(0);
    f.countRangeBlock[36] = countRange;
    f.samples = CardSamples(kN, 400);
    f.stopTime = f.startTime + 400;
    WriteCardFixture("CARD0001.KVD", f);
    Open();
  }
  std::string Row(unsigned channel, const std::string& label) {
    for (const std::string& row : ChannelSettingsRows(ChannelSettingsInputFor(p(), channel))) {
      if (row.rfind(label + "\t", 0) == 0) return row.substr(label.size() + 1);
    }
    return "(no row " + label + ")";
  }
};

TEST_F(CardSettings, TheCountRangeNarrowsTheInputLevelsOfARangedChannel) {
  struct Case {
    const char* what;
    std::uint8_t gainByte;
    std::uint16_t countRange;
    const char* top;
    const char* bottom;
  };
  const std::vector<Case> cases = {
      {"half the full scale", kRange10V, 16384, "5.0000", "-5.0000"},
      {"the whole full scale", kRange10V, 32768, "10.000", "-10.000"},
      {"half, unipolar", kRange10V | kUnipolar, 16384, "5.0000", "0.0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWith({c.gainByte, c.gainByte, c.gainByte}, c.countRange);
    EXPECT_EQ(Row(0, "Input level top"), c.top);
    EXPECT_EQ(Row(0, "Input level bottom"), c.bottom);
    EXPECT_EQ(Row(0, "Input units"), "Volt");
    EXPECT_EQ(Row(0, "Sample rate divisor"), "1");
    Close();
  }
}

TEST_F(CardSettings, NextStopsAtTheLastDisplayChannel) {
  OpenWith({kRange10V, kRange10V, kRange10V}, 16384);
  p().selectedSlot = 0;  // channel 0
  std::vector<bool> nextEnabled;
  const auto look = [&] {
    const ui::HWND d = host.dialogs().back().hwnd;
    nextEnabled.push_back(ui::IsWindowEnabled(ui::GetDlgItem(d, kNextButtonId)) != 0);
  };
  const auto next = [&] { ui::SendMessage(host.dialogs().back().hwnd, ui::WM_COMMAND, kNextButtonId, 0); };
  host.queueAction(look);
  host.queueAction(next);
  host.queueAction(look);
  host.queueAction(next);
  host.queueAction(look);
  host.queueAction(next);  // refused at the last display channel
  host.queueAction(look);
  host.queueAction([&] { ui::SendMessage(host.dialogs().back().hwnd, ui::WM_COMMAND, ui::IDCANCEL, 0); });
  host.scriptDialog("SETTINGSBOX:");
  ui::SendMessage(window, ui::WM_COMMAND, kCmdChannelSettings, 0);
  Pump();
  EXPECT_EQ(nextEnabled, (std::vector<bool>{true, true, false, false}));
  ASSERT_FALSE(host.dialogs().empty());
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

}  // namespace
}  // namespace kx::pb::card::test
