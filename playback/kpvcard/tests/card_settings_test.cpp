// Channel Settings in KPVCARD: a ranged linear channel of a card recording lists the input levels
// of its count range (the full scale narrowed by R / 32768), and Next stops at the last display
// channel: the event-marker channel is not listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

// The count range follows the channel's gain class (words 36-39 of the block) unless the block
// holds a word of the channel's own; the levels listed are the range's volts at that gain scaled
// by R / 32768, and so are the calibration dialogs' input units (the same routine).
TEST_F(CardSettings, EachChannelsLevelsFollowItsGainClassOrItsOwnCountRange) {
  struct Case {
    const char* what;
    std::uint8_t gainCode;  // byte 33 bits 0-3
    bool ownWord;           // the block holds channel 1's own count range (16384)
    double top;             // volts
  };
  const std::vector<Case> cases = {
      {"gain 1, class 0", 0, false, 10.0},
      {"gain 5, class 0", 2, false, 2.0},
      {"gain 2, class 1", 1, false, 10.0 / 2 * 0.5},
      {"gain 10, class 1", 3, false, 10.0 / 10 * 0.5},
      {"gain 4, class 2", 8, false, 10.0 / 4 * 0.25},
      {"gain 100, class 2", 5, false, 10.0 / 100 * 0.25},
      {"gain 8, class 3", 9, false, 10.0 / 8 * 0.125},
      {"gain 1000, class 3", 7, false, 10.0 / 1000 * 0.125},
      {"gain 8, own word", 9, true, 10.0 / 8 * 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f;
    f.channelNumbers = {1, 2, 3, 0x49};
    const std::uint8_t gain = static_cast<std::uint8_t>(kRange10V | c.gainCode);
    f.gainBytes = {gain, gain, gain, 0};
    f.countRangeBlock[36] = 0x8000;
    f.countRangeBlock[37] = 16384;
    f.countRangeBlock[38] = 8192;
    f.countRangeBlock[39] = 4096;
    if (c.ownWord) {
      f.countRangeBlock[0] = 1;  // channel 1 has a word of its own: word 1
      f.countRangeBlock[1] = 16384;
    }
    f.samples = CardSamples(kN, 400);
    f.stopTime = f.startTime + 400;
    WriteCardFixture("CARD0001.KVD", f);
    Open();
    EXPECT_NEAR(std::stod(Row(0, "Input level top")), c.top, c.top * 1e-3);
    EXPECT_NEAR(std::stod(Row(0, "Input level bottom")), -c.top, c.top * 1e-3);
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
