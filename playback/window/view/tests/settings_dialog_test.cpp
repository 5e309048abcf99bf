// The Channel Settings dialog run from the window's command on a recording of one or two
// channels: the channel shown after Next and Previous (through the copied listing), the button
// states and default button at the end, and the input levels from the shared input-unit rules.
#include <gtest/gtest.h>

#include <sstream>

#include "playback/marks/settings_listing.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/view/settings_dialog.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;

// One run of the dialog: the recording and selected slot it starts from, the clicks played into
// it, and what must hold once it has closed.
struct SettingsCase {
  const char* name;
  unsigned channels;
  // Zero-based, while the listing counts channels from 1: slot 1 starts on "Playback channel 2".
  int slot;
  // The copy click has to follow the Next and Previous clicks, because firstLine is compared with
  // the channel shown at that moment.
  std::string script;
  const char* firstLine;
  bool nextEnabled, previousEnabled;
  // 2 (Cancel) while neither Next nor Previous has been clicked; after such clicks, 4804 when they
  // end on channel 2 and 4803 when they end on channel 1.
  int defaultId;
};

class ChannelSettings : public WindowRig, public ::testing::WithParamInterface<SettingsCase> {};

// Splits at CR LF and drops whatever follows the last one: "a\r\nb" gives only "a". The count of
// 16 below therefore covers terminated lines only.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST_P(ChannelSettings, NextPreviousAndTheCopiedListing) {
  const SettingsCase& c = GetParam();
  {
    WriteParameterFile();
    Fixture f = StepFixture(400);
    if (c.channels == 1) {
      f.channels = 1;
      f.strips = 1;
      // One sample for each of the 400 scans, to match the single channel.
      f.samples.resize(400);
    }
    WriteFixture("SET.KVR", f);
    ASSERT_NE(Start({"SET.KVR"}), 0u) << c.name;
    p().selectedSlot = c.slot;
    // Queued before the command, since the dialog runs and closes inside DoMenuCommand.
    host.scriptDialog(c.script);
    EXPECT_EQ(DoMenuCommand(p(), window, kCmdChannelSettings), 0) << c.name;
    // Stops here when no dialog came up, as back() on an empty list is undefined.
    ASSERT_FALSE(host.dialogs().empty()) << c.name;
    const auto& shown = host.dialogs().back();
    EXPECT_EQ(shown.name, "SETTINGSBOX") << c.name;
    EXPECT_EQ(shown.final.at(kNextButtonId).enabled, c.nextEnabled) << c.name;
    EXPECT_EQ(shown.final.at(kPreviousButtonId).enabled, c.previousEnabled) << c.name;
    EXPECT_EQ(shown.defaultId, c.defaultId) << c.name;
    ASSERT_TRUE(ui::OpenClipboard(window)) << c.name;
    const auto copied = ui::GetClipboardData(ui::CF_OEMTEXT);
    ui::CloseClipboard();
    ASSERT_TRUE(copied) << c.name;
    // Read as a C string, so the copied bytes must end with a NUL.
    const std::vector<std::string> lines = Lines(reinterpret_cast<const char*>(copied->bytes.data()));
    // Fatal on a mismatch, which keeps the fixed indices up to 10 within the vector.
    ASSERT_EQ(lines.size(), 16u) << c.name;
    EXPECT_EQ(lines[0], c.firstLine) << c.name;
    // Gain 1 on range code 0: 5 V full scale, decimals down to one count (5/8192 V).
    EXPECT_EQ(lines[8], "Input level top\t5.0000") << c.name;
    EXPECT_EQ(lines[9], "Input units\tVolt") << c.name;
    EXPECT_EQ(lines[10], "Input level bottom\t-5.0000") << c.name;
  }
}

// With two channels exactly one of Next and Previous ends enabled; with one channel neither does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelSettings,
    ::testing::Values(
        SettingsCase{"start on the first of two", 2, 0, Script("SETTINGSBOX", {Click(kSettingsToClipboard), "Cancel"}),
                     "Playback channel\t1", true, false, 2},
        SettingsCase{"Next to the last", 2, 0,
                     Script("SETTINGSBOX", {Click(kNextButtonId), Click(kSettingsToClipboard), "Cancel"}),
                     "Playback channel\t2", false, true, 4804},
        SettingsCase{"Previous to the first", 2, 1,
                     Script("SETTINGSBOX", {Click(kPreviousButtonId), Click(kSettingsToClipboard), "Cancel"}),
                     "Playback channel\t1", true, false, 4803},
        SettingsCase{"Next and back", 2, 0,
                     Script("SETTINGSBOX",
                            {Click(kNextButtonId), Click(kPreviousButtonId), Click(kSettingsToClipboard), "Cancel"}),
                     "Playback channel\t1", true, false, 4803},
        SettingsCase{"one channel", 1, 0, Script("SETTINGSBOX", {Click(kSettingsToClipboard), "Cancel"}),
                     "Playback channel\t1", false, false, 2}));

}  // namespace
}  // namespace kx::pb::test
