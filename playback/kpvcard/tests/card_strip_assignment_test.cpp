// Strips filled from the keyboard in KPVCARD: the channels typed (=), assigned as a range (:) and
// stepped (Ctrl+Down, Ctrl+Up) are the recording's display channels, so the event-marker channel
// of a card recording never comes onto a strip, also not from the strip channels stored in its
// header; the fourth channel of a recording without one still does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

constexpr int kNone = -1;

class CardStripAssignment : public CardWindowRig {
 protected:
  // The channel each of the four strips shows: its index, or kNone for an empty strip.
  std::vector<int> Shown() {
    const StripLayout& s = p().display.strips;
    std::vector<int> out;
    for (int k = 0; k < 4; ++k) out.push_back(s.slotEmpty(k) ? kNone : s.slotChannel[static_cast<std::size_t>(k)]);
    return out;
  }
  void Keys(const std::string& text) {
    for (char c : text) ui::SendMessage(window, ui::WM_CHAR, static_cast<unsigned char>(c), 0);
    Pump();
  }
  void Command(ui::UINT id) {
    DoMenuCommand(p(), window, id);
    Pump();
  }
};

TEST_F(CardStripAssignment, TheEventMarkerChannelNeverComesOntoAStrip) {
  struct Step {
    const char* what;
    std::string keys;  // typed in the window
    ui::UINT command;  // or chosen (0: none)
    std::vector<int> card;      // N = 4, the fourth the event-marker channel: 3 display channels
    std::vector<int> fourChannels;  // a card recording whose fourth channel is a waveform channel
  };
  // Run in this order on each recording; each step starts from what the one before left.
  const std::vector<Step> steps = {
      {"as opened", "", 0, {0, 1, 2, kNone}, {0, 1, 2, 3}},
      {"range from channel 1 on strip 1", "1:1", 0, {0, 1, 2, 0}, {0, 1, 2, 3}},
      {"channel 4 typed into strip 1", "1=4", 0, {kNone, 1, 2, 0}, {3, 1, 2, 3}},
      {"channel 3 typed into strip 4", "4=3", 0, {kNone, 1, 2, 2}, {3, 1, 2, 2}},
      {"range from channel 2 on strip 1", "1:2", 0, {1, 2, 0, 1}, {1, 2, 3, 0}},
      {"range from channel 3 on strip 2", "2:3", 0, {1, 2, 0, 1}, {1, 2, 3, 0}},
      {"forward range", "", kCmdForwardRange, {2, 0, 1, 2}, {1, 2, 3, 0}},
      {"forward range again", "", kCmdForwardRange, {0, 1, 2, 0}, {1, 2, 3, 0}},
      {"backward range", "", kCmdBackwardRange, {2, 0, 1, 2}, {1, 2, 3, 0}},
  };
  for (const bool card : {true, false}) {
    SCOPED_TRACE(card ? "with the event-marker channel" : "four waveform channels");
    CardFixture f;
    f.channelNumbers = {1, 2, 3, static_cast<std::uint8_t>(card ? 0x49 : 4)};
    f.samples = CardSamples(kN, 400);
    f.stopTime = f.startTime + 400;
    f.waveformChannels = {0, 1, 2, 3};  // as the instrument stores them
    WriteCardFixture("CARD0001.KVD", f);
    Open();
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      if (s.command != 0) Command(s.command);
      else Keys(s.keys);
      EXPECT_EQ(Shown(), card ? s.card : s.fourChannels);
    }
    Close();
  }
}

}  // namespace
}  // namespace kx::pb::card::test
