// The display commands through the main window: the Scaling menu on the selected waveform's
// channel with its undo, the display dialogs' results taken into the program, screen formats and
// their menu items, the option toggles, the display modes and Pause Graphics with what the
// control block takes from them, the palettes and the parameter file's copy of them, the plot
// following the scale a calibration sets, and the selection overlay that every command but Copy
// removes.
#include "acquisition/commands/display_commands.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/commands/display_mode_commands.h"
#include "acquisition/device/parameter_settings.h"
#include "acquisition/display/display_geometry.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/display_dialogs/palette_dialog.h"
#include "acquisition/display_dialogs/preference_dialogs.h"
#include "acquisition/display_dialogs/scale_dialogs.h"
#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/program/command_table.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/tests/support/live_window_rig.h"
#include "acquisition/view/program_scaling.h"
#include "common/parameter_file/parameter_file.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "helpers/compressor/column_reduction.h"
#include "platform/tests/support/child_process.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

class DisplayCommands : public ::testing::Test, public test::LiveWindowRig {
 protected:
  void Run(ui::UINT command) { ui::SendMessage(window, ui::WM_COMMAND, command, 0); }
  std::vector<std::string> NewDialogs() {
    std::vector<std::string> names;
    for (; dialogsSeen < messages.host.dialogs().size(); ++dialogsSeen) names.push_back(messages.host.dialogs()[dialogsSeen].name);
    return names;
  }
  // The instance's disk buffer with its control block, as the program makes it (no server to
  // hand the buffer to).
  bool CreateDiskBuffer() {
    const InstanceCode code = test::ProcessInstanceCode();
    objects.emplace(code);
    s->device.instanceCode = code;
    s->device.isEthernet = true;
    s->device.letters = ClassifyDeviceLetter('G');
    s->handshake.emplace(code);
    BufferEnvironment env;
    env.device = &s->device;
    env.handshake = &*s->handshake;
    s->buffers.emplace(env);
    DiskBufferSettings settings;
    settings.screenWidth = 640;
    settings.enabledChannels = 2;
    return s->buffers->createDiskBuffer(settings) == 0 && s->controlBlock() != nullptr;
  }
  std::size_t dialogsSeen = 0;
  std::optional<test::HandshakeObjects> objects;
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
    s->scaleUndo = {};
    Run(c.command);
    EXPECT_FLOAT_EQ(r.displayScale, c.after.scale);
    EXPECT_FLOAT_EQ(r.displayOffset, c.after.offset);
    if (c.before == c.after) continue;
    EXPECT_FALSE(Grayed(kCmdUndo));
    EXPECT_EQ(Checked(kCmdInvert), c.after.scale < 0);
    Run(kCmdUndo);
    EXPECT_FLOAT_EQ(r.displayScale, c.before.scale);
    EXPECT_FLOAT_EQ(r.displayOffset, c.before.offset);
  }
  EXPECT_EQ(s->channels[0].displayScale, 1.0f) << "the other channel is left alone";
}

// The Invert check keeps showing the selected waveform's channel when a channel stepped to is
// turned upside down (top limit below the bottom one).
TEST_F(DisplayCommands, LimitsAreTakenForEachChannelTheDialogStepsTo) {
  Select(0);
  messages.host.scriptDialog(Script("SCLLIMBOX", {Type(kBottomLimitEdit, "0"), Click(kNextButton)}));
  messages.host.scriptDialog(Script("SCLLIMBOX", {Type(kTopLimitEdit, "-5"), Type(kBottomLimitEdit, "5"), "OK"}));
  Run(kCmdLimits);
  EXPECT_EQ(NewDialogs(), (std::vector<std::string>{"SCLLIMBOX", "SCLLIMBOX"}));
  EXPECT_FLOAT_EQ(s->channels[0].displayScale, 2.0f);
  EXPECT_FLOAT_EQ(s->channels[0].displayOffset, -0.25f);
  EXPECT_FLOAT_EQ(s->channels[1].displayScale, -2.0f);
  EXPECT_FLOAT_EQ(s->channels[1].displayOffset, 0.0f);
  EXPECT_FALSE(Checked(kCmdInvert)) << "the selected channel is not inverted";
  Select(1);
  EXPECT_TRUE(Checked(kCmdInvert));
}

TEST_F(DisplayCommands, DialogValuesAreTakenIntoTheProgram) {
  struct Case {
    ui::UINT command;
    std::string script;
    std::function<long(const ProgramState&)> value;
    long expected;
  };
  const auto compression = [](const ProgramState& p) { return static_cast<long>(p.header.compressionSetting); };
  const Case cases[] = {
      {kCmdCompressionDialog, Script("COMPRESSBOX", {Type(kCompressionEdit, "100"), "OK"}), compression, 100},
      {kCmdCompressionDouble, "", compression, 200},
      {kCmdCompressionHalve, "", compression, 100},
      {kCmdCompressionDialog, Script("COMPRESSBOX", {Type(kCompressionEdit, "65536"), "OK"}), compression, 65536},
      {kCmdCompressionDouble, "", compression, 65536},
      {kCmdCompressionDialog, Script("COMPRESSBOX", {Type(kCompressionEdit, "7"), "Cancel"}), compression, 65536},
      {kCmdUpdateInterval, Script("SCRINTBOX", {Type(kIntegerEdit, "50"), "OK"}),
       [](const ProgramState& p) { return long{p.settings.updateInterval}; }, 50},
      {kCmdScrollLimit, Script("MXNSCRBOX", {Type(kIntegerEdit, "300"), "OK"}),
       [](const ProgramState& p) { return long{p.settings.scrollLimit}; }, 300},
      {kCmdSkipFactor, Script("SKIPFACTBOX", {Type(kIntegerEdit, "4"), "OK"}),
       [](const ProgramState& p) { return long{p.settings.skipFactor}; }, 4},
      {kCmdGridSpacing, Script("GRIDSPACINGBOX", {Type(kIntegerEdit, "30"), "OK"}),
       [](const ProgramState& p) { return long{p.header.slotsAndGrid}; }, 30 * 4 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (!c.script.empty()) messages.host.scriptDialog(c.script);
    Run(c.command);
    EXPECT_EQ(c.value(*s), c.expected);
  }
  EXPECT_TRUE(messages.host.boxes().empty());
}

TEST_F(DisplayCommands, ANewCompressionReachesTheProducerWithTheScansRestart) {
  ASSERT_TRUE(CreateDiskBuffer());
  AcquisitionControlBlock& cb = *s->controlBlock();
  cb.controlFlags = 0;
  s->scanStarted = true;
  s->settings.skipFactor = 4;
  messages.host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "40"), "OK"}));
  Run(kCmdCompressionDialog);
  EXPECT_EQ(cb.compressionCode, 40 / 4 - 1);
  EXPECT_NE(cb.controlFlags & ControlFlag::RESTART, 0);
  cb.controlFlags = 0;
  Run(kCmdCompressionDouble);
  EXPECT_EQ(cb.compressionCode, 80 / 4 - 1);
  EXPECT_NE(cb.controlFlags & ControlFlag::RESTART, 0);
}

// Seconds of a time-per-division text ("min/DIV: 1.5").
double ShownSeconds(const std::string& text) {
  const std::pair<const char*, double> units[] = {
      {"hr /DIV", 3600}, {"min/DIV", 60}, {"sec/DIV", 1}, {"ms /DIV", 1e-3}, {"us /DIV", 1e-6}};
  for (const auto& [unit, seconds] : units) {
    if (text.rfind(unit, 0) == 0) return std::stod(text.substr(std::string(unit).size() + 2)) * seconds;
  }
  ADD_FAILURE() << "no unit in \"" << text << "\"";
  return 0;
}

// What the status lines say a display column holds is what the producer is told to put into
// one: Skip Factor and Compress set while scanning at several rate divisors, the producer's
// column reduction run over a ramp of scans with the words the program wrote, and the scans
// between two columns' first samples set against the compression shown, the time per division
// (20 columns) and the scans a triggered sweep spans.
TEST_F(DisplayCommands, TheStatusLinesTimeTheColumnsTheProducerMakes) {
  ASSERT_TRUE(CreateDiskBuffer());
  AcquisitionControlBlock& cb = *s->controlBlock();
  s->acquisitionOpen = true;
  s->scanStarted = true;
  s->settings.maximumAggregateRate = 600;
  s->displayMode = DisplayMode::triggered;
  s->header.pretriggerPoints = 30;
  s->header.posttriggerPoints = 70;
  struct Case {
    std::uint16_t rateDivisor;
    const char *skipFactor, *compression;
  };
  const Case cases[] = {{1, "1", "5"},  {1, "10", "25"}, {3, "10", "5"}, {3, "10", "9"},
                        {4, "7", "1"},  {8, "4", "3"},   {7, "100", "50"}, {2, "5", "12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rate divisor " << c.rateDivisor << ", skip factor " << c.skipFactor
                                      << ", compression " << c.compression);
    s->header.rateDivisor = c.rateDivisor;
    messages.host.scriptDialog(Script("SKIPFACTBOX", {Type(kIntegerEdit, c.skipFactor), "OK"}));
    Run(kCmdSkipFactor);
    messages.host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, c.compression), "OK"}));
    Run(kCmdCompressionDialog);
    Paint();

    // The producer's reduction with what the control block tells it, channel 0 a ramp of the
    // scan numbers.
    const std::uint32_t channels = s->enabledCount();
    ASSERT_EQ(channels, 2u);
    cmpr::ReductionSettings r;
    r.channels = channels;
    r.ringColumns = 4;
    r.scansPerColumn = std::uint32_t{cb.compressionCode} + 1;
    r.skipSamples = cb.skipSamples;
    const std::uint32_t scansPerColumnAtMost = r.scansPerColumn * (1 + r.skipSamples / channels);
    const std::uint32_t scans = 3 * scansPerColumnAtMost;
    ASSERT_LT(scans * 4, 32768u);
    std::vector<std::int16_t> ring(scans * channels, 0);
    for (std::uint32_t i = 0; i < scans; ++i) ring[i * channels] = static_cast<std::int16_t>(i * 4);
    std::vector<ScreenCell> screen(r.ringColumns * channels);
    cmpr::ReductionState state;
    state.restart(0, r);
    cmpr::ReduceSamples(ring, ring.size(), r, state, screen);
    ASSERT_GE(state.columns, 2u);
    const std::uint32_t scansPerColumn = static_cast<std::uint32_t>(screen[channels].minimum - screen[0].minimum) / 4;

    const StatusFigures shown = StatusFiguresOf(*s);
    EXPECT_EQ(shown.displayCompression, scansPerColumn) << "Compress(F7)";
    // Per channel a scan every channels x divisor / throughput seconds.
    const double secondsPerDivision = 20.0 * scansPerColumn * channels * c.rateDivisor / shown.maxThroughput;
    EXPECT_NEAR(ShownSeconds(TimePerDivisionText(shown.displayCompression, shown.maxThroughput, shown.channels,
                                                 shown.rateDivisor)),
                secondsPerDivision, secondsPerDivision * 0.005)
        << "time per division";
    const std::uint32_t sweepScans = s->header.pretriggerPoints + s->header.posttriggerPoints;
    const auto sweepColumns = static_cast<std::uint32_t>(s->display->display.plotColumns());
    EXPECT_GE(sweepColumns * scansPerColumn, sweepScans) << "the sweep holds the triggered scans";
    EXPECT_LT((sweepColumns - 1) * scansPerColumn, sweepScans) << "and no more";
  }
}

TEST_F(DisplayCommands, ScreenFormatsSetTheHeaderAndTheirMenuItem) {
  Select(1);
  struct Case {
    ui::UINT command;
    std::string script;
    std::uint8_t perStrip, strips;
    ui::UINT checked;
    int selected;
  };
  const Case cases[] = {
      {kFormatCommandFirst + 4, "", 1, 4, kFormatCommandFirst + 4, 1},
      {kUserFormatCommand, Script("FORMATBOX", {Type(kFormatCountEdit, "3"), Click(kFormatOverlapped), "OK"}), 2, 2,
       kFormatCommandFirst + 3, 1},
      {kUserFormatCommand, Script("FORMATBOX", {Type(kFormatCountEdit, "6"), Click(kFormatOverlapped), "OK"}), 1, 6,
       kUserFormatCommand, 1},
      {kFormatCommandFirst, "", 1, 1, kFormatCommandFirst, 255},
  };
  ui::UINT previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (!c.script.empty()) messages.host.scriptDialog(c.script);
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
      {kCmdDataDisplay, &DataFileHeader::displayOptions, kDisplayDataDisplay},
      {kCmdLimitDisplay, &DataFileHeader::displayOptions2, 0x04},
      {kCmdUnitsPerDivision, &DataFileHeader::paletteOptions, 0x80},
      {kCmdGrids, &DataFileHeader::displayOptions2, kDisplayGrids},
      {kCmdAnnotationDisplay, &DataFileHeader::displayOptions2, kDisplayUserAnnotation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::uint8_t before = s->header.*c.field;
    Run(c.command);
    EXPECT_EQ(s->header.*c.field, before ^ c.bit);
    EXPECT_TRUE(Checked(c.command));
    Paint();
    Run(c.command);
    EXPECT_EQ(s->header.*c.field, before);
    EXPECT_FALSE(Checked(c.command));
  }
  // Current Data: bit 5 says that bit 0 is clear.
  s->header.displayOptions = kDisplayNoDataCursor | kDisplayDataDisplay;
  Run(kCmdCurrentData);
  EXPECT_EQ(s->header.displayOptions, kDisplayDataCursor | kDisplayDataDisplay);
  EXPECT_TRUE(Checked(kCmdCurrentData));
  Run(kCmdCurrentData);
  EXPECT_EQ(s->header.displayOptions, kDisplayNoDataCursor | kDisplayDataDisplay);
  EXPECT_FALSE(Checked(kCmdCurrentData));
}

TEST_F(DisplayCommands, DisplayModesFollowTheTriggerDialogsAndTheScrollSwitch) {
  struct Case {
    const char* what;
    ui::UINT command;
    std::string script;
    DisplayMode mode;
    ui::UINT checked;
  };
  const Case cases[] = {
      {"scroll switch to oscilloscope", kCmdScrollMode, "", DisplayMode::oscilloscope, kCmdOscilloscopeMode},
      {"and back", kCmdScrollMode, "", DisplayMode::scroll, kCmdScrollMode},
      {"triggered storage", kCmdTriggeredStorage, Script("TRIGSTORAGEBOX", {Type(kTriggerPointsEdit, "100"), "OK"}),
       DisplayMode::triggeredStorage, kCmdTriggeredStorage},
      {"scroll switch from storage", kCmdScrollMode, "", DisplayMode::scroll, kCmdScrollMode},
      {"back to storage, which the header remembers", kCmdScrollMode, "", DisplayMode::triggeredStorage,
       kCmdTriggeredStorage},
      {"oscilloscope dialog cancelled", kCmdOscilloscopeMode, Script("OSCILLTRIGBOX", {"Cancel"}),
       DisplayMode::triggeredStorage, kCmdTriggeredStorage},
      {"oscilloscope", kCmdOscilloscopeMode, Script("OSCILLTRIGBOX", {Click(kTriggerFreeRun), "OK"}),
       DisplayMode::oscilloscope, kCmdOscilloscopeMode},
  };
  s->header.triggerLevelWord = 0x0101;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.script.empty()) messages.host.scriptDialog(c.script);
    Run(c.command);
    EXPECT_EQ(CurrentDisplayMode(*s), c.mode);
    EXPECT_EQ(DisplayModeOfHeader(s->header), c.mode) << "the header carries the mode";
    for (ui::UINT item : {kCmdScrollMode, kCmdOscilloscopeMode, kCmdTriggeredStorage}) {
      EXPECT_EQ(Checked(item), item == c.checked) << item;
    }
    Paint();
  }
  EXPECT_EQ(s->header.triggerLevelWord & 1, 0) << "an accepted dialog clears bit 0";
  EXPECT_EQ(triggeredStoragePoints(s->header), 0u + 100u) << "kept from the storage dialog";
  EXPECT_NE(s->header.fileFlags & kFileFreeRun, 0);
  EXPECT_TRUE(messages.host.boxes().empty());
}

// The plot follows a display scale that a calibration command changes at once (the magnification
// the plotter uses is the new scale's), and the largest scale of the plot holds there too.
TEST_F(DisplayCommands, ThePlotFollowsTheScaleACalibrationSets) {
  Select(1);
  const int h = display().waveforms.stripHeight;
  const float maxScale = MaxScale(layout().plotHeight);
  struct Case {
    const char* what;
    ScaleOffset before;
    ui::UINT command;
    std::string script;  // the dialog's script; Reset EU's question is answered Yes
    ScaleOffset after;
  };
  const Case cases[] = {
      {"Reset EU", {2.5f, 0.25f}, kCmdResetEu, "", {1.0f, 0.0f}},
      // Upper EU 5 at the top of the +-10 V range, lower EU -5 at 0 V: the strip shows -5 to 5.
      {"EU settings with a new scale", {1.0f, 0.0f}, kCmdEuSettings,
       Script("EUCALBOX", {Type(kHighValue, "5"), Type(kLowValue, "-5"), "OK"}), {2.0f, -0.25f}},
      // Upper EU 5 at 0.1 V, lower EU -5 at 0 V: a scale of 200 is beyond the plot's largest.
      {"EU settings beyond the largest scale", {1.0f, 0.0f}, kCmdEuSettings,
       Script("EUCALBOX", {Type(kHighLevel, "0.1"), Type(kHighValue, "5"), Type(kLowLevel, "0"), Type(kLowValue, "-5"),
                           "OK"}),
       {1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChannelRecord& r = s->channels[1];
    r.calSlope = 10.0 / 8192;
    r.calIntercept = 0;
    s->calibration.forgetAllPoints();
    SetChannelScale(*s, window, 1, c.before.scale, c.before.offset);
    Paint();
    ASSERT_EQ(display().tables.magnification[1], Magnification(h, c.before.scale));
    if (!c.script.empty()) {
      messages.host.scriptDialog(c.script);
    } else {
      messages.host.answerBox(ui::IDYES);
    }
    Run(c.command);
    EXPECT_FLOAT_EQ(r.displayScale, c.after.scale);
    EXPECT_FLOAT_EQ(r.displayOffset, c.after.offset);
    EXPECT_LE(std::fabs(r.displayScale), maxScale);
    Paint();
    EXPECT_EQ(display().tables.magnification[1], Magnification(h, c.after.scale)) << "the trace has the new size";
    EXPECT_EQ(display().tables.offsetCounts[1], OffsetCounts(c.after.offset, h, Magnification(h, c.after.scale)));
  }
}

// A display-mode switch reaches the compressor's control block: the mode's trigger level word
// (0 while scrolling) and its slope, as soon as the display is painted again.
TEST_F(DisplayCommands, AModeSwitchGivesTheControlBlockTheDialogsTriggerLevel) {
  ASSERT_TRUE(CreateDiskBuffer());
  AcquisitionControlBlock& cb = *s->controlBlock();
  s->acquisitionOpen = s->scanStarted = true;
  Paint();
  s->header.triggerLevelWord = 0x1230;  // level 0x48C counts on channel 0, rising
  struct Case {
    const char* what;
    ui::UINT command;
    std::string script;
    std::uint16_t levelWord;  // in the control block
    std::int8_t slope;
  };
  const Case cases[] = {
      {"oscilloscope", kCmdOscilloscopeMode, Script("OSCILLTRIGBOX", {Click(kTriggerRising), "OK"}), 0x1230, 1},
      {"falling slope in the same mode", kCmdOscilloscopeMode, Script("OSCILLTRIGBOX", {Click(kTriggerFalling), "OK"}),
       0x1230, -1},
      {"triggered storage", kCmdTriggeredStorage,
       Script("TRIGSTORAGEBOX", {Click(kTriggerRising), Type(kTriggerPointsEdit, "100"), "OK"}), 0x1232, 1},
      {"scroll", kCmdScrollMode, "", 0, 0},
      {"back to storage", kCmdScrollMode, "", 0x1232, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.script.empty()) messages.host.scriptDialog(c.script);
    Run(c.command);
    Paint();
    EXPECT_EQ(cb.displayMode, c.levelWord);
    EXPECT_EQ(cb.triggerSlope, c.slope);
    EXPECT_EQ(cb.triggerSlot, 0);
  }
  EXPECT_TRUE(messages.host.boxes().empty());
}

// The user picks the trigger slope in the units the dialog shows the level in. The compressor,
// told by the control block, must trigger where that value passes the level the chosen way: on a
// falling calibration line the engineering value rises while the counts fall. A frequency
// channel's level is shown in volts of its input line, which rise with the counts.
TEST_F(DisplayCommands, TheTriggerFiresWhereTheShownValuePassesTheLevelTheChosenWay) {
  ASSERT_TRUE(CreateDiskBuffer());
  AcquisitionControlBlock& cb = *s->controlBlock();
  s->acquisitionOpen = s->scanStarted = true;
  Paint();
  s->header.triggerLevelWord = 0x1230;  // level 0x48C counts on channel 0
  const int level = 0x48C;
  // Channel 0: counts rise 60 above the level, fall 120 to below it and rise again.
  std::vector<int> counts;
  for (int c = level - 30; c < level + 30; ++c) counts.push_back(c);
  for (int c = level + 30; c > level - 90; --c) counts.push_back(c);
  for (int c = level - 90; c < level + 30; ++c) counts.push_back(c);
  struct Case {
    const char* what;
    double slope;
    bool frequency;
    bool rising;  // the radio button clicked
  };
  const Case cases[] = {
      {"rising line, rising", 0.01, false, true},    {"rising line, falling", 0.01, false, false},
      {"falling line, rising", -0.01, false, true},  {"falling line, falling", -0.01, false, false},
      {"falling frequency line, rising", -0.01, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChannelRecord& r = s->channels[0];
    r.calSlope = c.slope;
    r.calIntercept = 3;
    r.channelMode = c.frequency ? 0x0400 : 0;
    messages.host.scriptDialog(
        Script("OSCILLTRIGBOX", {Click(c.rising ? kTriggerRising : kTriggerFalling), "OK"}));
    Run(kCmdOscilloscopeMode);
    Paint();

    // The value the dialog shows for a count: engineering units, or the volts of the input line.
    const auto shown = [&](int count) { return c.frequency ? double(count) : CountToEU(count, r); };
    std::size_t expected = 0;
    for (std::size_t i = 1; i < counts.size() && expected == 0; ++i) {
      const double before = shown(counts[i - 1]), now = shown(counts[i]), at = shown(level);
      if (c.rising ? before < at && now >= at : before > at && now <= at) expected = i;
    }
    ASSERT_NE(expected, 0u);

    const std::uint32_t channels = s->enabledCount();
    cmpr::ReductionSettings rs;
    rs.channels = channels;
    rs.ringColumns = static_cast<std::uint32_t>(counts.size());
    rs.triggerSlope = cb.triggerSlope;
    rs.triggerSlot = cb.triggerSlot;
    rs.triggerLevel = static_cast<std::int16_t>(cb.displayMode & ~kScreenCellFlagBits);
    rs.triggerHoldOff = cb.triggerWindow;  // one sweep: the first crossing stands
    ASSERT_GT(rs.triggerHoldOff, counts.size());
    std::vector<std::int16_t> ring(counts.size() * channels, 0);
    for (std::size_t i = 0; i < counts.size(); ++i) ring[i * channels] = static_cast<std::int16_t>(counts[i] * 4);
    std::vector<ScreenCell> screen(rs.ringColumns * channels);
    cmpr::ReductionState state;
    state.restart(0, rs);
    cmpr::ReduceSamples(ring, ring.size(), rs, state, screen);
    EXPECT_EQ(state.triggerColumn, expected + 1) << "the scan where the shown value passes the level";
    EXPECT_EQ(cb.triggerFlags & 1, cb.triggerSlope < 0 ? 1 : 0) << "the server is told the same direction";
  }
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
    s->header.paletteOptions = static_cast<std::uint8_t>(0x80 | c.from);
    Run(c.command);
    EXPECT_EQ(s->header.paletteOptions, 0x80 | c.to) << "the other bits are kept";
  }
}

// A 2-colour display draws one of two fixed palettes: the palette commands toggle between 0 and
// 1 and User Palette is grayed.
TEST_F(DisplayCommands, ATwoColourDisplayAlternatesTwoPalettesAndGraysUserPalette) {
  EXPECT_FALSE(Grayed(kCmdUserPalette));
  ui::GetWindowSurface(window)->caps().numColors = 2;
  RelayoutDisplay(*s, window);
  Paint();
  EXPECT_TRUE(Grayed(kCmdUserPalette));
  for (const auto& [from, command, to] : {std::tuple{4u, kCmdNextPalette, 1u}, std::tuple{1u, kCmdPreviousPalette, 0u}}) {
    s->header.paletteOptions = static_cast<std::uint8_t>(from);
    Run(command);
    EXPECT_EQ(s->header.paletteOptions, to);
  }
}

// A palette edited in the User Palette dialog reaches the parameter file, so that the next start
// reads it back: after OK alone, and after Apply then OK (Apply has already made the colours
// the program's own). Colours only applied to a palette that OK then leaves are not kept: every
// palette the program draws is the one the next start reads.
TEST_F(DisplayCommands, AnEditedUserPaletteComesBackAtTheNextStart) {
  kxtest::TempFolder folder;
  const std::string path = folder / "DIZERARO.BIN";
  kx::test::writeBytes(path, kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 65536));
  s->parameterFile.path = path;
  const auto nextStart = [&] {
    ParameterFileError error = ParameterFileError::none;
    const auto file = ParameterFile::load(path, &error);
    EXPECT_TRUE(file) << static_cast<int>(error);
    AcquisitionSettings next;
    if (file) ApplyParameterBlock(file->block(), DeviceState{}, RateLimits{}, nullptr, next);
    return next.palettes;
  };
  s->settings.palettes = nextStart();  // the program started from this file
  struct Case {
    const char* what;
    int row, colour;
    bool applyFirst;
    const char* okOn;  // the palette number typed before OK, or none
    unsigned kept;     // the palette OK keeps
  };
  const Case cases[] = {{"OK", 0, 7, false, nullptr, 2},
                        {"Apply, then OK", 3, 12, true, nullptr, 2},
                        {"Apply, then OK on another palette", 1, 4, true, "3", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s->header.paletteOptions = 2;
    std::vector<std::string> steps = {Click(PaletteColourButton(c.row, c.colour))};
    if (c.applyFirst) steps.push_back(Click(kPaletteApply));
    if (c.okOn) steps.push_back(Type(kPaletteNumberEdit, c.okOn));
    steps.push_back("OK");
    messages.host.scriptDialog(Script("PALETTEBOX", steps));
    Run(kCmdUserPalette);
    EXPECT_EQ(s->header.paletteOptions & 15u, c.kept);
    const PaletteTable next = nextStart();
    for (unsigned n = 0; n < 16; ++n) {
      EXPECT_EQ(ChoiceOf(next[n]), ChoiceOf(s->settings.palettes[n]))
          << "palette " << n << ": the next start has the palette the program draws";
    }
    const PaletteChoice builtIn = ChoiceOf(BuiltInPalettes()[2]);
    EXPECT_FALSE(ChoiceOf(next[2]) == builtIn);
  }
  EXPECT_TRUE(messages.host.boxes().empty());
}

TEST_F(DisplayCommands, EveryCommandButCopyRemovesTheSelection) {
  Select(0);
  const auto before = Pixels();
  const auto showSelection = [&] {
    Send(ui::WM_LBUTTONDOWN, plotX(30), top(0) + 4);
    Send(ui::WM_LBUTTONUP, plotX(70), bottom(0) - 4);
    ASSERT_TRUE(s->mouse.overlayShown());
  };
  showSelection();
  Run(kCmdCopy);  // copies the selection first, then removes its outline
  EXPECT_FALSE(s->mouse.overlayShown());
  EXPECT_TRUE(Pixels() == before);
  showSelection();
  Run(kCmdBeepOnFileFull);  // a toggle of another unit
  EXPECT_FALSE(s->mouse.overlayShown());
  EXPECT_TRUE(Pixels() == before);
}

}  // namespace
}  // namespace kx::acq
