// The memory-card edition's menu states: the items that follow the selected strip over the
// strip's channel (a waveform channel, the event-marker channel, none, the transform channel of
// strip 2) with Invert's check mark, the engineering-unit dialog and the time marker, with no
// input-type block on calibration; Calculate by the recording state; Low, High and Fixed
// Calibration off the menu after the first refresh.
#include <gtest/gtest.h>

#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/kpvcard/card_program.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "ui/window/menu.h"

namespace kx::pb::card::test {
namespace {

class CardMenuState : public CardWindowRig {
 protected:
  bool Grayed(ui::UINT id) {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0;
  }
  bool Checked(ui::UINT id) {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  }
};

TEST_F(CardMenuState, ItemsFollowTheSelectedStripTheDialogAndTheTimeMarker) {
  // Input-type words that would block calibration in the playback program.
  Write({.state = 0x00, .writePosition = 400, .channelModes = {0x0004, 0x0004, 0x0004, 0x0004}});
  Open();
  EXPECT_EQ(p().display.strips.slotChannel[0], 0);
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(window), 202, ui::MF_BYCOMMAND), ui::kMenuFailed);
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(window), 204, ui::MF_BYCOMMAND), ui::kMenuFailed);
  constexpr int kTransform = -2;  // strip 2 shows the transform channel
  struct Case {
    const char* what;
    int slot;
    int channel;  // shown in the slot: 0 a waveform channel, 3 the event-marker channel, -1 none
    bool dialogOpen, markerOn;
    bool strip, scaling, calibration, marks, statistics, clearToMarker;
    bool inverted = false;  // the shown channel's display scale is negative
  };
  const std::vector<Case> cases = {
      {"nothing selected, marker off", -1, 0, false, false, false, false, false, false, false, false},
      {"nothing selected, marker on", -1, 0, false, true, false, false, false, false, true, false},
      {"a waveform channel", 0, 0, false, true, true, true, true, true, true, true},
      {"a waveform channel, inverted", 0, 0, false, true, true, true, true, true, true, true, true},
      {"a waveform channel, marker off", 0, 0, false, false, true, true, true, true, false, false},
      {"a waveform channel, dialog open", 0, 0, true, true, true, true, false, true, true, true},
      {"the event-marker channel", 0, 3, false, true, true, false, false, false, true, false},
      {"a strip without a channel", 0, -1, false, true, true, false, false, false, true, false},
      {"the transform channel", 1, kTransform, false, true, true, true, true, false, false, false},
      {"the transform channel, inverted", 1, kTransform, false, true, true, true, true, false, false, false, true},
  };
  const unsigned N = p().file.N;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool transform = c.channel == kTransform;
    StripLayout& strips = p().display.strips;
    strips.transformInSlot1 = transform;
    strips.slotChannel[1] = transform ? static_cast<int>(p().file.R) + 1 : 1;
    if (!transform) strips.slotChannel[0] = c.channel;
    // The display record of the shown channel (record N for the transform channel).
    std::vector<ChannelRecord> records = p().records();
    const unsigned shown = transform ? N : 0;
    records[shown].displayScale = c.inverted ? -1.0f : 1.0f;
    p().storeRecords(records);
    p().selectedSlot = c.slot;
    p().engineeringDialogOpen = c.dialogOpen;
    p().timeMarkerOn = c.markerOn;
    p().menu = MenuStates{};  // every state applied afresh
    UpdateMenuState(p());
    for (ui::UINT id : {301u, 316u}) EXPECT_EQ(!Grayed(id), c.strip) << id;
    for (ui::UINT id : {403u, 404u, 407u, 501u, 513u, 504u, 505u, 502u, 503u, 506u}) EXPECT_EQ(!Grayed(id), c.scaling) << id;
    for (ui::UINT id : {213u, 214u}) EXPECT_EQ(!Grayed(id), c.calibration) << id;
    for (ui::UINT id : {205u, 206u, 401u, 402u}) EXPECT_EQ(!Grayed(id), c.marks) << id;
    EXPECT_EQ(!Grayed(kCmdChannelSettings), c.marks && !c.dialogOpen);
    EXPECT_EQ(!Grayed(kCmdStatistics), c.statistics);
    EXPECT_EQ(!Grayed(kCmdClearMarksToTm), c.clearToMarker);
    if (c.scaling && c.channel != -1 && c.channel != 3) {
      EXPECT_EQ(Checked(kCmdInvert), c.inverted);
    }
  }
}

TEST_F(CardMenuState, CalculateOnlyForACompleteFile) {
  struct Case {
    std::uint8_t state;
    std::optional<std::uint32_t> dataBytes;
    bool calculate;
  };
  const Case cases[] = {{0x00, {}, true}, {0x40, 0u, false}, {0x80, 400 * kScanBytes, false}, {0xC0, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Write({.state = c.state, .dataBytes = c.dataBytes, .writePosition = 200});
    Open();
    EXPECT_EQ(!Grayed(kCmdCalculate), c.calculate);
    Close();
  }
  // An ordinary data file.
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}, CardProgramEdition()), 0u);
  EXPECT_FALSE(Grayed(kCmdCalculate));
}

}  // namespace
}  // namespace kx::pb::card::test
