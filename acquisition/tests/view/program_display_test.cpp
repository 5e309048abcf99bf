// The program's live display on the main window with a disk buffer of its own: a display that
// finds itself suspended (the server takes the disk buffer again after a reconfiguration) starts
// again unless graphics are paused; a triggered sweep is as wide as its scans at the display
// compression; the status lines show the display compression, not the Compression setting;
// closing a menu starts the frame-rate measurement again.
#include "acquisition/view/program_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/display/display_modes.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/live_window_rig.h"
#include "common/control_block.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

// The live window with a disk buffer and a screen buffer of this process, scanning.
class ProgramDisplayRig : public test::LiveWindowRig {
 public:
  ProgramDisplayRig() {
    s->device.instanceCode = code;
    s->device.letters = ClassifyDeviceLetter('-');
    s->handshake.emplace(code);
    BufferEnvironment env;
    env.device = &s->device;
    env.handshake = &*s->handshake;
    s->buffers.emplace(env);
    DiskBufferSettings settings;
    settings.screenWidth = 640;
    settings.enabledChannels = 2;
    created = s->buffers->createDiskBuffer(settings) == 0 && s->buffers->createScreenBuffer(640, 2) == 0;
    s->acquisitionOpen = true;
    s->scanStarted = true;
  }
  ~ProgramDisplayRig() {
    s->buffers.reset();
    s->handshake.reset();
  }
  AcquisitionControlBlock& cb() { return *s->controlBlock(); }
  std::uint8_t flags() { return atomicControlFlags(cb()).load(); }
  // Channels 0 and 1 recorded, then the window resized: the display lays itself out anew.
  void TwoChannelsLaidOut(const std::function<void(ChannelRecord&, ChannelRecord&)>& set) {
    s->enabled.fill(false);
    s->scanOrder = {0, 1};
    s->enabled[0] = s->enabled[1] = true;
    set(s->channels[0], s->channels[1]);
    ui::SetWindowPos(window, 0, 0, 0, 700, 500, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    Restart();
  }
  // A display restarted from scratch lays itself out at the next paint.
  void Restart() {
    RestartLiveDisplay(*s, window);
    Paint();
  }

  InstanceCode code = test::ProcessInstanceCode();
  test::HandshakeObjects objects{code};
  bool created = false;
};

TEST(ProgramDisplay, ASuspendedDisplayStartsAgainUnlessGraphicsArePaused) {
  ProgramDisplayRig rig;
  ASSERT_TRUE(rig.created);
  rig.Restart();
  ASSERT_EQ(rig.flags() & ControlFlag::displaySuspended, 0) << "the display's start lets the compressor write";

  // The server took the disk buffer again after the display started: a tick starts it once more.
  rig.cb().controlFlags = ControlFlag::displaySuspended;
  TickLiveDisplay(*rig.s, rig.window);
  rig.Paint();
  EXPECT_EQ(rig.flags(), ControlFlag::displayRestart);

  // While graphics are paused the display stays suspended, at a tick and at a restart.
  rig.s->graphicsPaused = true;
  rig.cb().controlFlags = ControlFlag::displaySuspended;
  TickLiveDisplay(*rig.s, rig.window);
  rig.Paint();
  EXPECT_EQ(rig.flags(), ControlFlag::displaySuspended);
  rig.Restart();
  EXPECT_EQ(rig.flags(), ControlFlag::displaySuspended);
}

// The time a menu was open is no display period: closing it starts the measurement again.
TEST(ProgramDisplay, ClosingAMenuStartsTheFrameRateMeasurementAgain) {
  ProgramDisplayRig rig;
  ASSERT_TRUE(rig.created);
  rig.Restart();
  LiveDisplay& display = rig.s->display->display;
  display.settings().frameRateShown = true;
  std::uint32_t now = 0;
  std::vector<std::string> shown;
  display.hooks().now = [&] { return now += 50; };
  display.hooks().showFrameRate = [&](const std::string& text) { shown.push_back(text); };
  const auto ticks = [&](int n) {
    for (int t = 0; t < n; ++t) {
      atomicColumnsProduced(rig.cb()).fetch_add(1);
      TickLiveDisplay(*rig.s, rig.window);
    }
  };
  ticks(25);
  ASSERT_EQ(shown, std::vector<std::string>{" 20.00    "});
  ui::SendMessage(rig.window, ui::WM_MENUSELECT, 3, static_cast<ui::LPARAM>(rig.s->menu));  // an item highlighted
  EXPECT_EQ(shown.size(), 1u) << "an open menu leaves the measurement";
  ui::SendMessage(rig.window, ui::WM_MENUSELECT, ui::WPARAM{0xFFFF} << 16, 0);  // the menu closed
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], std::string(10, ' ')) << "the shown value is erased";
  ticks(19);
  EXPECT_EQ(shown.size(), 2u) << "twenty new ticks before a value";
  ticks(5);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], " 20.00    ");
}

// Unit tags are stored in the OEM set and drawn with the label font's ANSI set: a tag typed as
// "°C" shows as "°C" beside its waveform, not as the character its OEM byte is in ANSI.
TEST(ProgramDisplay, AUnitTagIsDrawnInTheLabelFontsCharacterSet) {
  ProgramState s;
  s.enabled[2] = true;
  std::memcpy(s.channels[2].unitTag, "\xF8" "C  \0\0", 6);  // OEM 0xF8 is the degree sign
  const WaveformLabel label = WaveformLabelOf(s, 2, 1, 16, 40);
  EXPECT_EQ(label.unitTag, "\xB0" "C  ");
  EXPECT_EQ(UnitTagField(label.unitTag), " \xB0" "C   ") << "the field as drawn";
  EXPECT_EQ(WaveformLabelOf(s, 3, 1, 16, 40).unitTag, "") << "a disabled channel has no tag";
}

// The channel annotations written into the grid background come from the same OEM store.
TEST(ProgramDisplay, AnAnnotationIsDrawnInTheDisplaysCharacterSet) {
  ProgramDisplayRig rig;
  ASSERT_TRUE(rig.created);
  rig.s->parameterFile.annotations.resize(16);
  std::memcpy(rig.s->parameterFile.annotations[0].data(), "\x81" "ber 20 \xF8" "C", 10);  // OEM: u-umlaut, degree
  rig.TwoChannelsLaidOut([](ChannelRecord&, ChannelRecord&) {});
  const auto& annotation = rig.s->display->display.hooks().annotation;
  ASSERT_TRUE(annotation);
  EXPECT_EQ(annotation(0, false), "\xFC" "ber 20 \xB0" "C");
}

// With Data Display and Current Data on, the ticks redraw the value column beside the plot,
// but not while a trigger level is dragged: the column shows the level's value then.
TEST(ProgramDisplay, TheValueColumnIsLeftToATriggerLevelBeingDragged) {
  for (const bool dragging : {false, true}) {
    SCOPED_TRACE(dragging ? "dragging" : "not dragging");
    ProgramDisplayRig rig;
    ASSERT_TRUE(rig.created);
    rig.s->header.displayOptions |= kDisplayDataDisplay | kDisplayDataCursor;
    rig.Restart();
    LiveDisplay& display = rig.s->display->display;
    std::uint32_t now = 0;
    display.hooks().now = [&] { return now += 50; };
    rig.s->mouse.level.on = dragging;
    // The label column beside the plot, where the values are written.
    const auto column = [&] {
      std::vector<std::uint32_t> pixels;
      const ui::Surface* surface = ui::GetWindowSurface(rig.window, false);
      const PlotLayout& l = rig.layout();
      for (int y = l.plotTop; surface && y < l.plotTop + l.plotHeight && y < surface->height(); ++y) {
        const std::uint32_t* row = surface->row32(y);
        pixels.insert(pixels.end(), row, row + l.labelWidth);
      }
      return pixels;
    };
    const std::vector<std::uint32_t> before = column();
    ASSERT_FALSE(before.empty());
    for (int t = 0; t < 6; ++t) {
      atomicColumnsProduced(rig.cb()).fetch_add(1);
      TickLiveDisplay(*rig.s, rig.window);
    }
    EXPECT_EQ(column() == before, dragging) << "the values are written only without a drag";
    rig.s->mouse.level.on = false;
  }
}

TEST(ProgramDisplay, ATriggeredSweepIsAsWideAsItsScansAtTheDisplayCompression) {
  struct Case {
    const char* name;
    DisplayMode mode;
    std::uint16_t pretrigger, posttrigger;
    std::uint16_t skipFactor;
    std::int32_t compression;
    int columns;  // -1: the plot width
  };
  const Case cases[] = {
      {"300 scans, 2 to a column", DisplayMode::triggered, 100, 200, 1, 2, 150},
      {"the skip factor rounds the compression up to 3", DisplayMode::triggered, 100, 200, 3, 2, 100},
      {"a sweep wider than the plot is the plot", DisplayMode::triggered, 30000, 30000, 1, 1, -1},
      {"oscilloscope sweeps across the plot", DisplayMode::oscilloscope, 100, 200, 1, 2, -1},
      {"scrolling", DisplayMode::scroll, 100, 200, 1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDisplayRig rig;
    ASSERT_TRUE(rig.created);
    rig.s->displayMode = c.mode;
    rig.s->header.pretriggerPoints = c.pretrigger;
    rig.s->header.posttriggerPoints = c.posttrigger;
    rig.s->settings.skipFactor = c.skipFactor;
    rig.s->header.compressionSetting = c.compression;
    // The window is resized: the display lays itself out for the new size.
    ui::SetWindowPos(rig.window, 0, 0, 0, 700, 500, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    rig.Restart();
    const LiveDisplay& display = rig.s->display->display;
    const int expected = c.columns < 0 ? rig.layout().plotWidth : c.columns;
    EXPECT_EQ(display.plotColumns(), expected);
    EXPECT_EQ(rig.cb().triggerWindow, expected + 2) << "the compressor's sweep window";
  }
}

// The inversions set with Digital Plot (the record's gain byte) invert the bit rows of the
// channel plotted as digital; a channel plotted as a value trace has none.
TEST(ProgramDisplay, DigitalInputInversionsReachTheBitRows) {
  ProgramDisplayRig rig;
  ASSERT_TRUE(rig.created);
  rig.TwoChannelsLaidOut([](ChannelRecord& digital, ChannelRecord& analog) {
    digital.channelMode |= kInputShownDigital;
    digital.gainRange = 0xA5;  // inputs 0, 2, 5 and 7 inverted
    analog.gainRange = 0x13;
  });
  const DisplaySettings& st = rig.s->display->display.settings();
  EXPECT_EQ(st.tables.inversionMask[0], 0xA500);
  EXPECT_EQ(st.tables.inversionMask[1], 0);
}

// A layout that cannot show a channel's scale (the window became smaller) keeps the largest
// scale it can show in the channel's record, which the next file's header holds; an inverted
// channel stays inverted.
TEST(ProgramDisplay, AScaleBeyondTheLayoutIsStoredAsDrawn) {
  ProgramDisplayRig rig;
  ASSERT_TRUE(rig.created);
  rig.TwoChannelsLaidOut([](ChannelRecord& upright, ChannelRecord& inverted) {
    upright.displayScale = 5000.0f;
    inverted.displayScale = -5000.0f;
  });
  const float largest = static_cast<float>((32768 - rig.layout().plotHeight) / (rig.layout().plotHeight - 1));
  ASSERT_LT(largest, 5000.0f);
  const DataFileImage header = BuildFileHeader(*rig.s);
  EXPECT_EQ(header.records[0].displayScale, largest);
  EXPECT_EQ(header.records[1].displayScale, -largest);
}

TEST(ProgramDisplay, StatusLinesShowTheDisplayCompression) {
  struct Case {
    std::uint16_t skipFactor, rateDivisor;
    std::int32_t compression;
    std::uint32_t shown;
  };
  // Skip columns: (skip factor - 1) / rate divisor + 1; the compression is the multiple of them
  // nearest the setting (halves up), never 0.
  const Case cases[] = {{1, 1, 5, 5}, {10, 3, 5, 4}, {10, 3, 6, 8}, {10, 3, 1, 4}, {10, 1, 16, 20}, {4, 4, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "skip " << c.skipFactor << ", divisor " << c.rateDivisor << ", compression "
                                      << c.compression);
    ProgramState s;
    s.enabled[0] = true;
    s.scanOrder = {0};
    s.settings.maximumAggregateRate = 600;
    s.settings.skipFactor = c.skipFactor;
    s.header.rateDivisor = c.rateDivisor;
    s.header.compressionSetting = c.compression;
    EXPECT_EQ(StatusFiguresOf(s).displayCompression, c.shown);
  }
}

}  // namespace
}  // namespace kx::acq
