// The display commands through the main window: the Scaling menu on the selected waveform's
// channel with its undo, the display dialogs' results taken into the program, screen formats and
// their menu items, the option toggles, the display modes and Pause Graphics, the palettes, and
// the selection overlay that every command but Copy removes.
#include "acquisition/commands/display_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "acquisition/commands/command_table.h"
#include "acquisition/commands/display_mode_commands.h"
#include "acquisition/display/program_scaling.h"
#include "acquisition/tests/support/live_window_rig.h"

namespace kx::acq {
namespace {

// Sends menu commands to the live main window and checks what they leave in the program state, the
// file header, the menu and the painted pixels. A test first queues scripts for the dialogs a
// command will open, then runs the command and reads the results through s. Several tables run as
// a chain, each case starting from the state the previous one left, so their order matters.
class DisplayCommands : public ::testing::Test, public test::LiveWindowRig {
 protected:
  // The message is sent, not posted, so the command has finished when Run returns and its effects
  // can be checked at once.
  void Run(ui::UINT command) { ui::SendMessage(window, ui::WM_COMMAND, command, 0); }
  // Returns the dialogs opened since the last call: dialogsSeen moves on with each name taken, so
  // a second call in a row gives an empty list.
  std::vector<std::string> NewDialogs() {
    std::vector<std::string> names;
    for (; dialogsSeen < messages.host.dialogs().size(); ++dialogsSeen) names.push_back(messages.host.dialogs()[dialogsSeen].name);
    return names;
  }
  std::size_t dialogsSeen = 0;
};

TEST_F(DisplayCommands, ScalingCommandsActOnTheSelectedChannelAndUndoTheLastChange) {
  Run(kCmdShowDynamicRange);
  EXPECT_EQ(s->scaleUndo.channel, -1) << "nothing without a selected waveform";
  Select(1);
  const float h = static_cast<float>(display().waveforms.stripHeight);
  struct Case {
    ui::UINT command;
    ScaleOffset before, after;
  };
  // A move by n rows changes the offset by n / (scale * h), so ten rows at scale 2 give 10 / (2h).
  // Two cases expect a refusal: halving 0.3 would give 0.15, and a waveform at offset 0.5 does not
  // move further up.
  const Case cases[] = {
      {kCmdShowDynamicRange, {3.0f, 0.2f}, {1.0f, 0.0f}},
      {kCmdInvert, {2.0f, 0.1f}, {-2.0f, 0.1f}},
      {kCmdGrow, {1.0f, 0.0f}, {2.0f, 0.0f}},
      {kCmdShrink, {1.0f, 0.0f}, {0.5f, 0.0f}},
      {kCmdShrink, {0.3f, 0.0f}, {0.3f, 0.0f}},
      {kCmdWaveformDown1, {1.0f, 0.0f}, {1.0f, -1.0f / h}},
      {kCmdWaveformUp10, {2.0f, 0.0f}, {2.0f, 10.0f / (2.0f * h)}},
      {kCmdWaveformUp10, {1.0f, 0.5f}, {1.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ChannelRecord& r = s->channels[1];
    r.displayScale = c.before.scale;
    r.displayOffset = c.before.offset;
    // Emptied for each case, so that Undo can only bring back what this case's command changed.
    s->scaleUndo = {};
    Run(c.command);
    EXPECT_FLOAT_EQ(r.displayScale, c.after.scale);
    EXPECT_FLOAT_EQ(r.displayOffset, c.after.offset);
    // A refused command has nothing to take back, so the undo and menu checks are left out for it.
    if (c.before == c.after) continue;
    EXPECT_FALSE(Grayed(kCmdUndo));
    EXPECT_EQ(Checked(kCmdInvert), c.after.scale < 0);
    Run(kCmdUndo);
    EXPECT_FLOAT_EQ(r.displayScale, c.before.scale);
    EXPECT_FLOAT_EQ(r.displayOffset, c.before.offset);
  }
  EXPECT_EQ(s->channels[0].displayScale, 1.0f) << "the other channel is left alone";
}

TEST_F(DisplayCommands, LimitsAreTakenForEachChannelTheDialogStepsTo) {
  Select(0);
  // Next must store the limits and open the box again for channel 1, which is why two scripts
  // serve one command. Channel 0 gets only a new lower limit, so its range is off centre and needs
  // an offset. Channel 1 gets 5 to -5, a span of 10 centred on zero: scale 2, offset 0.
  messages.host.scriptDialog("SCLLIMBOX: 1601=0, 1222");  // Next
  messages.host.scriptDialog("SCLLIMBOX: 1600=5, 1601=-5, OK");
  Run(kCmdLimits);
  EXPECT_EQ(NewDialogs(), (std::vector<std::string>{"SCLLIMBOX", "SCLLIMBOX"}));
  EXPECT_FLOAT_EQ(s->channels[0].displayScale, 2.0f);
  EXPECT_FLOAT_EQ(s->channels[0].displayOffset, -0.25f);
  EXPECT_FLOAT_EQ(s->channels[1].displayScale, 2.0f);
  EXPECT_FLOAT_EQ(s->channels[1].displayOffset, 0.0f);
}

TEST_F(DisplayCommands, DialogValuesAreTakenIntoTheProgram) {
  struct Case {
    ui::UINT command;
    const char* script;
    std::function<long(const ProgramState&)> value;
    long expected;
  };
  const auto compression = [](const ProgramState& p) { return static_cast<long>(p.header.compressionSetting); };
  // The compression cases build on each other: 100 doubles to 200 and halves back to 100, then
  // 65536 stays as it is when doubled, and a cancelled 7 is dropped. The grid spacing lies above
  // the two low bits of its field, which hold 1 here, hence 30 * 4 + 1 = 121.
  const Case cases[] = {
      {209, "COMPRESSBOX: 2800=100, OK", compression, 100},
      {210, "", compression, 200},
      {211, "", compression, 100},
      {209, "COMPRESSBOX: 2800=65536, OK", compression, 65536},
      {210, "", compression, 65536},
      {209, "COMPRESSBOX: 2800=7, Cancel", compression, 65536},
      {213, "SCRINTBOX: 2300=50, OK", [](const ProgramState& p) { return long{p.settings.updateInterval}; }, 50},
      {214, "MXNSCRBOX: 2300=300, OK", [](const ProgramState& p) { return long{p.settings.scrollLimit}; }, 300},
      {215, "SKIPFACTBOX: 2300=4, OK", [](const ProgramState& p) { return long{p.settings.skipFactor}; }, 4},
      {1078, "GRIDSPACINGBOX: 2300=30, OK", [](const ProgramState& p) { return long{p.header.slotsAndGrid}; }, 30 * 4 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (*c.script) messages.host.scriptDialog(c.script);
    Run(c.command);
    EXPECT_EQ(c.value(*s), c.expected);
  }
  // The doubling refused at 65536 must also pass without a message box.
  EXPECT_TRUE(messages.host.boxes().empty());
}

TEST_F(DisplayCommands, ANewCompressionReachesTheProducerWithTheScansRestart) {
  const InstanceCode code = test::ProcessInstanceCode();
  test::HandshakeObjects objects{code};
  s->device.instanceCode = code;
  s->device.isEthernet = true;  // no server to hand the buffer to
  s->device.letters = ClassifyDeviceLetter('G');
  s->handshake.emplace(code);
  BufferEnvironment env;
  env.device = &s->device;
  // env keeps pointers into s, so the handshake has to be emplaced before its address is taken,
  // and env filled before the buffers are built from it.
  env.handshake = &*s->handshake;
  s->buffers.emplace(env);
  DiskBufferSettings settings;
  settings.screenWidth = 640;
  settings.enabledChannels = 2;
  ASSERT_EQ(s->buffers->createDiskBuffer(settings), 0);
  AcquisitionControlBlock& cb = *s->controlBlock();
  // Cleared so that a RESTART bit found later can only come from the command.
  cb.controlFlags = 0;
  s->scanStarted = true;
  s->settings.skipFactor = 4;
  messages.host.scriptDialog("COMPRESSBOX: 2800=40, OK");
  Run(209);
  // With the skip factor set to 4, a compression of 40 gives code 40 / 4 - 1 = 9, and the doubled
  // 80 gives 19.
  EXPECT_EQ(cb.compressionCode, 40 / 4 - 1);
  EXPECT_NE(cb.controlFlags & ControlFlag::RESTART, 0);
  // The first command left RESTART set; without this reset the second check would pass even if
  // doubling asked for no restart.
  cb.controlFlags = 0;
  Run(kCmdCompressionDouble);
  EXPECT_EQ(cb.compressionCode, 80 / 4 - 1);
  EXPECT_NE(cb.controlFlags & ControlFlag::RESTART, 0);
}

TEST_F(DisplayCommands, ScreenFormatsSetTheHeaderAndTheirMenuItem) {
  Select(1);
  struct Case {
    ui::UINT command;
    const char* script;
    std::uint8_t perStrip, strips;
    ui::UINT checked;
    int selected;
  };
  // The format dialog checks the menu item of an equal preset if there is one: two strips of two
  // check 324, while six strips check the dialog's own item, 331. Waveform 1 stays selected as
  // long as the format has it; the single-waveform format does not, so the selection becomes 255,
  // none.
  const Case cases[] = {
      {325, "", 1, 4, 325, 1},
      {331, "FORMATBOX: 1900=3, 1901, OK", 2, 2, 324, 1},
      {331, "FORMATBOX: 1900=6, 1901, OK", 1, 6, 331, 1},
      {321, "", 1, 1, 321, 255},
  };
  ui::UINT previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (*c.script) messages.host.scriptDialog(c.script);
    Run(c.command);
    EXPECT_EQ(s->header.screenFormat, c.perStrip);
    EXPECT_EQ(s->header.stripCount, c.strips);
    EXPECT_TRUE(Checked(c.checked));
    if (previous != 0 && previous != c.checked) {
      EXPECT_FALSE(Checked(previous));
    }
    EXPECT_EQ(s->header.selectedWaveform, c.selected);
    previous = c.checked;
    Paint();
  }
  EXPECT_TRUE(Grayed(kCmdLimits)) << "no waveform is selected any more";
}

TEST_F(DisplayCommands, OptionTogglesFlipTheirHeaderBitsAndMenuChecks) {
  struct Case {
    ui::UINT command;
    std::uint8_t DataFileHeader::*field;
    std::uint8_t bit;
  };
  const Case cases[] = {
      {1062, &DataFileHeader::displayOptions, kDisplayDataDisplay},
      {1063, &DataFileHeader::displayOptions2, 0x04},
      {1079, &DataFileHeader::paletteOptions, 0x80},
      {1065, &DataFileHeader::displayOptions2, kDisplayGrids},
      {1066, &DataFileHeader::displayOptions2, kDisplayUserAnnotation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::uint8_t before = s->header.*c.field;
    Run(c.command);
    // Comparing the whole byte also shows that the field's other bits are untouched.
    EXPECT_EQ(s->header.*c.field, before ^ c.bit);
    EXPECT_TRUE(Checked(c.command));
    Paint();
    Run(c.command);
    EXPECT_EQ(s->header.*c.field, before);
    EXPECT_FALSE(Checked(c.command));
  }
  // Current Data: bit 5 says that bit 0 is clear.
  s->header.displayOptions = kDisplayNoDataCursor | kDisplayDataDisplay;
  // Two bits describe one state, so the toggle must flip both together and leave
  // kDisplayDataDisplay alone.
  Run(1061);
  EXPECT_EQ(s->header.displayOptions, kDisplayDataCursor | kDisplayDataDisplay);
  EXPECT_TRUE(Checked(1061));
  Run(1061);
  EXPECT_EQ(s->header.displayOptions, kDisplayNoDataCursor | kDisplayDataDisplay);
  EXPECT_FALSE(Checked(1061));
}

TEST_F(DisplayCommands, DisplayModesFollowTheTriggerDialogsAndTheScrollSwitch) {
  struct Case {
    const char* what;
    ui::UINT command;
    const char* script;
    DisplayMode mode;
    ui::UINT checked;
  };
  // The order matters: 1067 leaves scroll mode for the mode used before it, which is first the
  // oscilloscope and, after the storage dialog, triggered storage. A cancelled dialog changes
  // neither the mode nor the checked item.
  const Case cases[] = {
      {"scroll switch to oscilloscope", 1067, "", DisplayMode::oscilloscope, 1068},
      {"and back", 1067, "", DisplayMode::scroll, 1067},
      {"triggered storage", 1070, "TRIGSTORAGEBOX: 3010=100, OK", DisplayMode::triggeredStorage, 1070},
      {"scroll switch from storage", 1067, "", DisplayMode::scroll, 1067},
      {"back to storage, which the header remembers", 1067, "", DisplayMode::triggeredStorage, 1070},
      {"oscilloscope dialog cancelled", 1068, "OSCILLTRIGBOX: Cancel", DisplayMode::triggeredStorage, 1070},
      {"oscilloscope", 1068, "OSCILLTRIGBOX: 3005, OK", DisplayMode::oscilloscope, 1068},
  };
  // Bit 0 starts set, so the check after the loop can see it cleared.
  s->header.triggerLevelWord = 0x0101;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.script) messages.host.scriptDialog(c.script);
    Run(c.command);
    EXPECT_EQ(CurrentDisplayMode(*s), c.mode);
    EXPECT_EQ(DisplayModeOfHeader(s->header), c.mode) << "the header carries the mode";
    for (ui::UINT item : {1067u, 1068u, 1070u}) EXPECT_EQ(Checked(item), item == c.checked) << item;
    Paint();
  }
  EXPECT_EQ(s->header.triggerLevelWord & 1, 0) << "an accepted dialog clears bit 0";
  // The later oscilloscope dialog must not overwrite the point count.
  EXPECT_EQ(triggeredStoragePoints(s->header), 0u + 100u) << "kept from the storage dialog";
  EXPECT_NE(s->header.fileFlags & kFileFreeRun, 0);
  EXPECT_TRUE(messages.host.boxes().empty());
}

TEST_F(DisplayCommands, PauseGraphicsAndThePalettes) {
  Run(kCmdPauseGraphics);
  EXPECT_TRUE(s->graphicsPaused);
  EXPECT_TRUE(Checked(kCmdPauseGraphics));
  Run(kCmdPauseGraphics);
  EXPECT_FALSE(s->graphicsPaused);
  EXPECT_FALSE(Checked(kCmdPauseGraphics));

  struct Case {
    unsigned from;
    ui::UINT command;
    unsigned to;
  };
  for (const Case& c : {Case{15, kCmdNextPalette, 0}, Case{0, kCmdPreviousPalette, 15}, Case{4, kCmdNextPalette, 5}}) {
    SCOPED_TRACE(c.from);
    // The palette number is in the low four bits and wraps within them: 0x8F steps to 0x80 and
    // 0x80 back to 0x8F, with bit 7 kept.
    s->header.paletteOptions = static_cast<std::uint8_t>(0x80 | c.from);
    Run(c.command);
    EXPECT_EQ(s->header.paletteOptions, 0x80 | c.to) << "the other bits are kept";
  }
}

TEST_F(DisplayCommands, EveryCommandButCopyRemovesTheSelection) {
  Select(0);
  // Taken after Select, so that only the overlay can make later pixels differ.
  const auto before = Pixels();
  const auto showSelection = [&] {
    Send(ui::WM_LBUTTONDOWN, plotX(30), top(0) + 4);
    Send(ui::WM_LBUTTONUP, plotX(70), bottom(0) - 4);
    // A failed ASSERT leaves only this lambda, and the test goes on after the call.
    ASSERT_TRUE(s->mouse.overlayShown());
  };
  showSelection();
  Run(kCmdCopy);  // copies the selection first, then removes its outline
  EXPECT_FALSE(s->mouse.overlayShown());
  EXPECT_TRUE(Pixels() == before);
  showSelection();
  Run(1073);  // a toggle of another unit
  EXPECT_FALSE(s->mouse.overlayShown());
  EXPECT_TRUE(Pixels() == before);
}

}  // namespace
}  // namespace kx::acq
