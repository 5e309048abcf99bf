// A calibration typed in KPVCARD is kept on every road off the card recording that saves it (the
// save question of Open with Save All or Save Calibration, the close's Save All) and reads back
// the same at the next open, whatever state the instrument left the recording in; the other
// channels' records, the event-marker channel's among them, stay as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "playback/calibration/two_point_calibration.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/calibration/calibration_dialogs.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

// The channel records as CARD0001.KVD holds them.
std::vector<ChannelRecord> FileRecords() {
  std::ifstream in("CARD0001.KVD", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<ChannelRecord> records(kN);
  const auto table = static_cast<std::uint8_t>(bytes.at(4));  // channelTableOffset
  for (unsigned i = 0; i < kN; ++i) std::memcpy(&records[i], bytes.data() + table + CHANNEL_RECORD_BYTES * i, sizeof(ChannelRecord));
  return records;
}

bool SameBytes(const ChannelRecord& a, const ChannelRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class CardCalibrationKept : public CardWindowRig {};

TEST_F(CardCalibrationKept, ACalibrationSavedOnTheWayOffTheRecordingReadsBackTheSame) {
  enum class Road { openSaveAll, openSaveCalibration, closeSaveAll };
  const struct {
    const char* what;
    Road road;
  } roads[] = {
      {"Open, Save All", Road::openSaveAll},
      {"Open, Save Calibration", Road::openSaveCalibration},
      {"close, Save All", Road::closeSaveAll},
  };
  const CardCase<int> recordings[] = {
      {"complete", {.state = 0x00}, 0},
      {"still growing", {.state = 0x40, .dataBytes = 0u, .writePosition = 400}, 0},
      {"ring still wrapping", {.state = 0x80, .dataBytes = 3200u, .writePosition = 120}, 0},
  };
  constexpr double kSlope = 20.0 / 16384;  // +full scale reads 10, -full scale -10
  for (const auto& rec : recordings) {
    for (const auto& road : roads) {
      SCOPED_TRACE(std::string(rec.what) + ", " + road.what);
      Write(rec.recording);
      const std::vector<ChannelRecord> before = FileRecords();
      Open();
      p().selectedSlot = 0;
      host.scriptDialog(Script("FIXEDCALBOX", {Type(kFixedHighValue, "10"), Type(kFixedLowValue, "-10"),
                                               Type(kFixedTag, "bar"), "OK"}));
      DoMenuCommand(p(), window, kCmdFixedCalibration);
      ASSERT_TRUE(p().calibration.calibrationChanged) << "the dialog took the entries";
      // Save All asks "Is acquisition complete on this file?" of a recording the instrument may
      // still write.
      if (rec.recording.state != 0x00 && road.road != Road::openSaveCalibration) host.answerBox(ui::IDYES);
      switch (road.road) {
        case Road::openSaveAll:
        case Road::openSaveCalibration:
          host.scriptDialog(Script("SWFILEBOX", {Click(road.road == Road::openSaveAll ? kSaveAll : kSaveCalibration)}));
          host.answerFileDialog("");  // the Open dialog cancelled: the recording stays
          DoMenuCommand(p(), window, kCmdOpen);
          Pump();
          ASSERT_TRUE(p().fileOpen) << LastBox();
          Close();
          break;
        case Road::closeSaveAll:
          p().closeQuestion = nullptr;  // the window's own question
          host.scriptDialog(Script("EXITSVBOX", {Click(kSaveAll)}));
          ui::SendMessage(window, ui::WM_CLOSE, 0, 0);
          Pump();
          ASSERT_FALSE(ui::IsWindow(window)) << LastBox();
          window = 0;
          break;
      }
      const std::vector<ChannelRecord> after = FileRecords();
      EXPECT_DOUBLE_EQ(after[0].calSlope, kSlope);
      EXPECT_DOUBLE_EQ(after[0].calIntercept, 0.0);
      EXPECT_EQ(std::string(after[0].unitTag, 6), std::string("bar \0\0", 6));
      for (unsigned i = 1; i < kN; ++i) EXPECT_TRUE(SameBytes(after[i], before[i])) << "record " << i << " untouched";

      Open();
      EXPECT_DOUBLE_EQ(p().file.record(0).calSlope, kSlope) << "the next open reads what was saved";
      EXPECT_DOUBLE_EQ(p().file.record(0).calIntercept, 0.0);
      EXPECT_EQ(ShownUnitTag(p().file.record(0)), "bar");
      EXPECT_FALSE(p().calibration.calibrationChanged);
      Close();
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
