// The main window's mouse on the real window procedure: overlay sequences that end with their
// erase leave the window's pixels as they were, an empty copy band leaves Copy gray, a right
// button band copies the window's pixels under it, a drag released outside its strip moves
// nothing, label clicks zoom within the scale limits and select waveforms (the menu state
// follows), the level drag writes the trigger word, and double clicks on the text lines post
// their commands.
#include "acquisition/mouse/mouse_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/mouse/level_drag.h"
#include "acquisition/tests/support/live_window_rig.h"
#include "acquisition/view/program_scaling.h"
#include "common/input_units.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"
#include "ui/bus/message_bus.h"
#include "ui/draw/dib.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"

namespace kx::acq {
namespace {

using ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP, ui::WM_MOUSEMOVE, ui::WM_RBUTTONDOWN, ui::WM_RBUTTONUP;

class MouseOnWindow : public ::testing::Test, public test::LiveWindowRig {};

TEST_F(MouseOnWindow, OverlaySequencesThatEndWithTheirEraseLeaveThePixelsAsTheyWere) {
  struct Case {
    const char* what;
    bool shift;
    std::function<void(MouseOnWindow&)> run;
    bool offsetMoves;
  };
  const Case cases[] = {
      {"band, selection, deactivation", false,
       [](MouseOnWindow& t) {
         t.Send(WM_LBUTTONDOWN, t.plotX(40), t.top(0) + 3);
         t.Send(WM_MOUSEMOVE, t.plotX(90), t.middle(0));
         t.Send(WM_MOUSEMOVE, t.plotX(120), t.bottom(0) + 40);  // bounded to the strip
         t.Send(WM_LBUTTONUP, t.plotX(120), t.middle(0));
         EXPECT_TRUE(t.s->mouse.band.selectionShown);
         ui::SendMessage(t.window, ui::WM_ACTIVATEAPP, 0, 0);
       },
       false},
      {"drag line released outside the strip", true,
       [](MouseOnWindow& t) {
         t.Send(WM_LBUTTONDOWN, t.plotX(50), t.middle(0));
         t.Send(WM_MOUSEMOVE, t.plotX(60), t.middle(0) - 9);
         t.Send(WM_LBUTTONUP, t.plotX(60), t.middle(1));
       },
       false},
      {"drag line ended by releasing Shift", true,
       [](MouseOnWindow& t) {
         t.Send(WM_LBUTTONDOWN, t.plotX(50), t.middle(0));
         t.Send(WM_MOUSEMOVE, t.plotX(60), t.middle(0) + 5);
         ui::SendMessage(t.window, ui::WM_KEYUP, ui::VK_SHIFT, 0);
       },
       false},
      {"copy band of no width", false,
       [](MouseOnWindow& t) {
         t.Send(WM_RBUTTONDOWN, t.plotX(30), t.top(0) + 2);
         t.Send(WM_MOUSEMOVE, t.plotX(30), t.bottom(1));
         t.Send(WM_RBUTTONUP, t.plotX(30), t.bottom(1));
         EXPECT_FALSE(t.s->mouse.band.hasSelection);
       },
       false},
      {"moved selection dropped outside the plot", false,
       [](MouseOnWindow& t) {
         t.Send(WM_LBUTTONDOWN, t.plotX(40), t.top(0) + 3);
         t.Send(WM_LBUTTONUP, t.plotX(100), t.bottom(0) - 3);
         t.Send(WM_LBUTTONDOWN, t.plotX(100), t.middle(0));  // on the right edge
         t.Send(WM_MOUSEMOVE, t.plotX(130), t.middle(0) - 4);
         t.Send(WM_LBUTTONUP, 2, t.middle(0) - 4);
       },
       false},
      {"copy band copied", false,
       [](MouseOnWindow& t) {
         t.Send(WM_RBUTTONDOWN, t.plotX(20), t.top(0) + 2);
         t.Send(WM_MOUSEMOVE, t.plotX(80), t.bottom(1));
         t.Send(WM_RBUTTONUP, t.plotX(80), t.bottom(1));
         EXPECT_TRUE(t.s->mouse.band.hasSelection);
         EXPECT_TRUE(DispatchCommand(*t.s, t.window, kCmdCopy));
       },
       false},
      {"level marker dragged and cancelled", false,
       [](MouseOnWindow& t) {
         StartLevelDrag(*t.s, t.window);
         t.Send(WM_MOUSEMOVE, t.plotX(10), t.top(0) + 1);
         t.Send(WM_RBUTTONDOWN, t.plotX(10), t.top(0) + 1);
         t.Paint();  // the value field it wrote is drawn again
       },
       false},
  };
  EnableMenuCommand(*s, kCmdCopy, false);  // as the start-up leaves it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(0);
    const float offset = s->channels[0].displayOffset;
    const auto before = Pixels();
    ASSERT_FALSE(before.empty());
    s->shiftDown = c.shift;
    c.run(*this);
    EXPECT_EQ(s->mouse.captureState(), 0);
    EXPECT_FALSE(s->mouse.overlayShown());
    EXPECT_TRUE(Pixels() == before) << "the window was left changed";
    EXPECT_EQ(s->channels[0].displayOffset != offset, c.offsetMoves);
    EXPECT_TRUE(Grayed(kCmdCopy));
    s->shiftDown = false;
  }
}

// A paint while the mouse shows something (the window uncovered, resized, a label redrawn)
// redraws the pixels under it; what the mouse shows stays drawn, so that its removal afterwards
// leaves the window as it was and no stray outline or line behind.
TEST_F(MouseOnWindow, OverlaysDrawnAcrossARepaintAreRemovedWithoutATrace) {
  struct Case {
    const char* what;
    bool shift;
    std::function<void(MouseOnWindow&)> run;
  };
  const auto repaint = [](MouseOnWindow& t) {
    ui::InvalidateRect(t.window, nullptr, true);
    t.Paint();
  };
  const Case cases[] = {
      {"selection shown", false,
       [&](MouseOnWindow& t) {
         t.Send(WM_LBUTTONDOWN, t.plotX(40), t.top(0) + 3);
         t.Send(WM_MOUSEMOVE, t.plotX(120), t.middle(0));
         t.Send(WM_LBUTTONUP, t.plotX(120), t.middle(0));
         repaint(t);
         ui::SendMessage(t.window, ui::WM_ACTIVATEAPP, 0, 0);
       }},
      {"band being drawn", false,
       [&](MouseOnWindow& t) {
         t.Send(WM_LBUTTONDOWN, t.plotX(40), t.top(0) + 3);
         t.Send(WM_MOUSEMOVE, t.plotX(90), t.middle(0));
         repaint(t);
         t.Send(WM_MOUSEMOVE, t.plotX(30), t.bottom(0) - 2);
         t.Send(WM_LBUTTONUP, t.plotX(30), t.bottom(0) - 2);
         ui::SendMessage(t.window, ui::WM_ACTIVATEAPP, 0, 0);
       }},
      {"copy band being drawn over the labels", false,
       [&](MouseOnWindow& t) {
         t.Send(WM_RBUTTONDOWN, t.plotX(60), t.top(0) + 3);
         t.Send(WM_MOUSEMOVE, 3, t.bottom(1));
         repaint(t);
         t.Send(WM_MOUSEMOVE, 5, t.bottom(1) - 4);
         t.Send(WM_RBUTTONUP, 5, t.bottom(1) - 4);
         ui::SendMessage(t.window, ui::WM_ACTIVATEAPP, 0, 0);
       }},
      {"drag line", true,
       [&](MouseOnWindow& t) {
         t.Send(WM_LBUTTONDOWN, t.plotX(50), t.middle(0));
         t.Send(WM_MOUSEMOVE, t.plotX(60), t.middle(0) - 9);
         repaint(t);
         t.Send(WM_MOUSEMOVE, t.plotX(60), t.middle(0) - 4);
         t.Send(WM_LBUTTONUP, t.plotX(60), t.middle(1));  // outside the strip: nothing moves
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(0);
    const auto before = Pixels();
    s->shiftDown = c.shift;
    c.run(*this);
    s->shiftDown = false;
    EXPECT_EQ(s->mouse.captureState(), 0);
    EXPECT_FALSE(s->mouse.overlayShown());
    EXPECT_TRUE(Pixels() == before) << "the window was left changed";
  }
}

// The trigger level's marker is on its row after the paint that follows Set Level (the dialog's
// area and the newly selected label are drawn again), and only there after a move and a paint.
TEST_F(MouseOnWindow, TheLevelMarkerStaysOnItsRowAcrossPaints) {
  s->displayMode = DisplayMode::oscilloscope;
  setTriggerChannel(s->header, 1);
  s->header.triggerLevelWord = 0;
  Select(1);
  const auto before = Pixels();
  const int width = ui::GetWindowSurface(window, false)->width();
  const auto markerPixels = [&](int row) {
    const auto now = Pixels();
    int n = 0;
    for (int x = layout().labelWidth - layout().charWidth; x < layout().labelWidth; ++x) {
      const std::size_t at = static_cast<std::size_t>(row * width + x);
      n += now[at] != before[at];
    }
    return n;
  };
  StartLevelDrag(*s, window);
  ASSERT_TRUE(s->mouse.level.on);
  ui::InvalidateRect(window, nullptr, true);  // where the dialog stood
  Paint();
  const int start = s->mouse.level.row;
  EXPECT_EQ(markerPixels(start), layout().charWidth) << "no marker after the paint";
  Send(WM_MOUSEMOVE, plotX(5), start - 20);
  Paint();
  EXPECT_EQ(markerPixels(start - 20), layout().charWidth) << "no marker where the mouse is";
  EXPECT_EQ(markerPixels(start), 0) << "a stray marker where it started";
  Send(WM_RBUTTONDOWN, plotX(5), start - 20);
  Paint();
  EXPECT_TRUE(Pixels() == before);
}

// A band drawn with the right button selects an area of the window for Copy, beyond the selected
// strip too; Copy then puts exactly the window's pixels of that area on the clipboard (not the
// band's outline) and leaves the window as it was, with Copy gray again.
TEST_F(MouseOnWindow, ARightButtonBandCopiesTheWindowAreaItCovers) {
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
  };
  const Case cases[] = {
      {"in the plot, down across both strips", plotX(20), top(0) + 2, plotX(80), bottom(1) - 1},
      {"from the other waveform's label, up", 4, middle(1), plotX(60), top(0) + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(0);
    ASSERT_TRUE(ui::OpenClipboard(0));
    ui::EmptyClipboard();
    ui::CloseClipboard();
    const auto before = Pixels();
    Send(WM_RBUTTONDOWN, c.x0, c.y0);
    Send(WM_MOUSEMOVE, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2);
    Send(WM_MOUSEMOVE, c.x1, c.y1);
    Send(WM_RBUTTONUP, c.x1, c.y1);
    EXPECT_EQ(s->mouse.captureState(), 0);
    ASSERT_TRUE(s->mouse.band.hasSelection);
    ASSERT_FALSE(Grayed(kCmdCopy)) << "Copy is not offered for the area";
    EXPECT_TRUE(DispatchCommand(*s, window, kCmdCopy));
    ASSERT_TRUE(ui::OpenClipboard(0));
    const auto dib = ui::GetClipboardData(ui::CF_DIB);
    ui::CloseClipboard();
    ASSERT_TRUE(dib);
    const auto packed = ui::ReadDib(dib->bytes);
    ASSERT_TRUE(packed);
    const auto picture = ui::SurfaceFromDib(*packed);
    ASSERT_TRUE(picture);
    const int left = std::min(c.x0, c.x1), top = std::min(c.y0, c.y1);
    ASSERT_EQ(picture->width(), std::abs(c.x1 - c.x0));
    ASSERT_EQ(picture->height(), std::abs(c.y1 - c.y0));
    const int width = ui::GetWindowSurface(window, false)->width();
    int differing = 0;
    for (int y = 0; y < picture->height(); ++y) {
      for (int x = 0; x < picture->width(); ++x) {
        const std::uint32_t shown = before[static_cast<std::size_t>((top + y) * width + left + x)];
        differing += (picture->pixel(x, y) & 0xFFFFFF) != (shown & 0xFFFFFF);
      }
    }
    EXPECT_EQ(differing, 0) << "pixels of the picture that the window did not show";
    EXPECT_TRUE(Pixels() == before) << "the window was left changed";
    EXPECT_TRUE(Grayed(kCmdCopy));
    EXPECT_FALSE(s->mouse.band.copyMode);
  }
}

TEST_F(MouseOnWindow, AShiftDragInsideTheStripMovesTheWaveformByTheRowsDragged) {
  Select(0);
  s->shiftDown = true;
  Send(WM_LBUTTONDOWN, plotX(50), middle(0));
  Send(WM_MOUSEMOVE, plotX(50), middle(0) - 10);
  Send(WM_LBUTTONUP, plotX(50), middle(0) - 10);
  const int stripHeight = display().waveforms.stripHeight;
  EXPECT_FLOAT_EQ(s->channels[0].displayOffset, 10.0f / stripHeight);
  EXPECT_EQ(s->scaleUndo.channel, 0);
  EXPECT_FALSE(Grayed(kCmdUndo));
  EXPECT_EQ(s->channels[1].displayOffset, 0.0f);
}

TEST_F(MouseOnWindow, KeysMoveADragLineWithinTheStripAndEnterEndsIt) {
  Select(0);
  s->shiftDown = true;
  Send(WM_LBUTTONDOWN, plotX(50), top(0) + 20);
  s->ctrlDown = true;
  for (int i = 0; i < 4; ++i) ui::SendMessage(window, ui::WM_KEYDOWN, ui::VK_UP, 0);  // 36 rows, bounded
  s->ctrlDown = false;
  ui::SendMessage(window, ui::WM_KEYDOWN, ui::VK_DOWN, 0);
  EXPECT_EQ(s->mouse.band.rubberBand.bottom, top(0) + 1);
  ui::SendMessage(window, ui::WM_KEYDOWN, ui::VK_RETURN, 0);
  EXPECT_EQ(s->mouse.captureState(), 0);
  EXPECT_FLOAT_EQ(s->channels[0].displayOffset, 19.0f / display().waveforms.stripHeight);
}

TEST_F(MouseOnWindow, LabelClicksSelectAndZoomWithinTheScaleLimits) {
  EXPECT_TRUE(Grayed(kCmdLimits)) << "no waveform selected yet";
  Select(1);
  EXPECT_EQ(s->header.selectedWaveform, 1);
  EXPECT_EQ(s->calibration.currentChannel, 1);
  EXPECT_FALSE(Grayed(kCmdLimits));
  const float maxScale = CurrentMaxScale(*s);
  struct Case {
    const char* what;
    float scale;
    ui::UINT press;
    float after;
  };
  const Case cases[] = {
      {"left doubles", 1.0f, WM_LBUTTONDOWN, 2.0f},
      {"right halves", 1.0f, WM_RBUTTONDOWN, 0.5f},
      {"left at the largest scale", maxScale, WM_LBUTTONDOWN, maxScale},
      {"right at 0.2", 0.2f, WM_RBUTTONDOWN, 0.2f},
      {"left where doubling passes the largest scale", maxScale * 0.75f, WM_LBUTTONDOWN, maxScale * 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s->channels[1].displayScale = c.scale;
    s->scaleUndo = {};
    Send(c.press, 4, middle(1));
    EXPECT_FLOAT_EQ(s->channels[1].displayScale, c.after);
    EXPECT_EQ(s->scaleUndo.channel, c.after == c.scale ? -1 : 1);
    EXPECT_EQ(s->header.selectedWaveform, 1);
  }

  s->header.waveformChannels[0] = 0xFF;  // waveform 0 shows no channel
  RelayoutDisplay(*s, window);
  Select(0);
  EXPECT_EQ(s->header.selectedWaveform, 0);
  EXPECT_EQ(s->calibration.currentChannel, -1) << "the per-channel commands have no channel to act on";
  EXPECT_TRUE(Grayed(kCmdLimits));
}

TEST_F(MouseOnWindow, AClickOnTheLabelAfterASelectionZoomsToIt) {
  Select(0);
  Send(WM_LBUTTONDOWN, plotX(40), middle(0) - 10);
  Send(WM_LBUTTONUP, plotX(90), middle(0) + 10);
  ASSERT_TRUE(s->mouse.band.selectionShown);
  Send(WM_LBUTTONDOWN, 4, middle(0));  // removes the outline and grows the strip to the selection
  EXPECT_FALSE(s->mouse.band.selectionShown);
  EXPECT_FALSE(s->mouse.band.zoomPending);
  EXPECT_NEAR(s->channels[0].displayScale, (bottom(0) - top(0)) / 20.0f, 1e-4);
  Send(WM_LBUTTONDOWN, 4, middle(0));  // without a selection a click doubles
  EXPECT_NEAR(s->channels[0].displayScale, (bottom(0) - top(0)) / 10.0f, 1e-4);
}

TEST_F(MouseOnWindow, TheLevelDragWritesTheTriggerWordWithItsLowBit) {
  struct Case {
    const char* what;
    DisplayMode mode;
    std::uint16_t word;
    ui::UINT press;
    int row;  // 0 the strip's middle, 1 its top
    std::uint16_t lowBits;
    int restarts;
    bool levelTaken;
  };
  const Case cases[] = {
      {"triggered: bit 0 set, scan restarted", DisplayMode::triggered, 0x0100, WM_LBUTTONDOWN, 0, 1, 1, true},
      {"oscilloscope keeps bit 0 set", DisplayMode::oscilloscope, 0x0101, WM_LBUTTONDOWN, 0, 1, 0, true},
      {"oscilloscope keeps bit 0 clear", DisplayMode::oscilloscope, 0x0100, WM_LBUTTONDOWN, 0, 0, 0, true},
      {"triggered storage keeps its mode bit", DisplayMode::triggeredStorage, 0x0102, WM_LBUTTONDOWN, 1, 2, 0, true},
      {"cancelled in triggered mode restarts the scan", DisplayMode::triggered, 0x0100, WM_RBUTTONDOWN, 1, 0, 1, false},
      {"cancelled in oscilloscope mode", DisplayMode::oscilloscope, 0x0100, WM_RBUTTONDOWN, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int restarts = 0;
    s->mouse.restartScan = [&](ProgramState&) { ++restarts; };
    s->displayMode = c.mode;
    s->header.triggerLevelWord = c.word;
    setTriggerChannel(s->header, 1);
    StartLevelDrag(*s, window);
    ASSERT_TRUE(s->mouse.level.on);
    EXPECT_EQ(s->header.selectedWaveform, 1) << "the trigger channel's waveform is selected";
    EXPECT_GE(s->mouse.level.row, top(1));
    EXPECT_LE(s->mouse.level.row, bottom(1));
    const int y = c.row == 0 ? middle(1) : top(1) - 30;  // bounded to the strip's top
    Send(WM_MOUSEMOVE, plotX(5), y);
    Send(c.press, plotX(5), y);
    EXPECT_FALSE(s->mouse.level.on);
    EXPECT_EQ(s->mouse.captureState(), 0);
    EXPECT_EQ(restarts, c.restarts);
    const std::uint16_t w = s->header.triggerLevelWord;
    if (!c.levelTaken) {
      EXPECT_EQ(w, c.word);
      continue;
    }
    EXPECT_EQ(w & 3, c.lowBits);
    if (c.row == 0) {
      const int oneRow = 2 * 32768 / display().waveforms.stripHeight + 8;
      EXPECT_LT(std::abs(static_cast<std::int16_t>(w & 0xFFFC)), oneRow) << "the strip's middle is level 0";
    } else {
      EXPECT_GT(static_cast<std::int16_t>(w & 0xFFFC), 16000) << "the strip's top is near full scale";
    }
    Paint();
  }
}

// The trigger level the compressor is given is the one drawn at the row where the marker was
// left, and the next Set Level shows the marker on that row again: above and below the middle,
// for upright, inverted and moved traces.
TEST_F(MouseOnWindow, TheLevelTakenIsDrawnWhereTheMarkerWasLeft) {
  struct Case {
    float scale, offset;
  } cases[] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {3.0f, 0.2f}, {-1.5f, 0.1f}};  // each covers its strip
  s->displayMode = DisplayMode::oscilloscope;
  setTriggerChannel(s->header, 1);
  for (const Case& c : cases) {
    s->channels[1].displayScale = c.scale;
    s->channels[1].displayOffset = c.offset;
    RelayoutDisplay(*s, window);
    Paint();
    const Strip& strip = display().waveforms.strip[1];
    for (const int y : {top(1) + 2, middle(1) - 7, middle(1) - 1, middle(1) + 1, middle(1) + 9, bottom(1) - 3}) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", offset " << c.offset << ", row " << y);
      StartLevelDrag(*s, window);
      ASSERT_TRUE(s->mouse.level.on);
      Send(WM_MOUSEMOVE, plotX(5), y);
      Send(WM_LBUTTONDOWN, plotX(5), y);
      ASSERT_FALSE(s->mouse.level.on);
      const int level = static_cast<std::int16_t>(s->header.triggerLevelWord & 0xFFFC);
      const std::int16_t m = display().tables.magnification[1], off = display().tables.offsetCounts[1];
      EXPECT_EQ(layout().plotTop + ValueRow(strip.middle, level, off, m), y) << "level " << level;
      StartLevelDrag(*s, window);
      EXPECT_EQ(s->mouse.level.row, y) << "the marker comes back elsewhere";
      Send(WM_RBUTTONDOWN, plotX(5), y);
    }
  }
}

std::vector<std::int32_t> gFrequencyTriggers;
std::vector<std::uint8_t> gPublished;

// Channel 1 a frequency channel on its Hz line, scaled and moved, as the Frequency dialog opens.
ChannelRecord& FrequencyChannel(ProgramState& s) {
  ChannelRecord& r = s.channels[1];
  setAcqMethodBits(r, static_cast<unsigned>(AcqMethod::frequency));
  r.calSlope = 0.5;
  r.calIntercept = 4096;
  std::memcpy(r.unitTag, "Hz  \0\0", 6);
  r.displayScale = 2.0f;
  r.displayOffset = 0.1f;
  s.settings.f2vWindowSamples = 10;
  return r;
}

// The Frequency dialog's level likewise: the frequency trigger the driver gets is the input level
// drawn (on the channel's Volt line) at the row where the marker was left, and the next Set Level
// shows the marker there again.
TEST_F(MouseOnWindow, TheFrequencyLevelTakenIsDrawnWhereTheMarkerWasLeft) {
  FrequencyChannel(*s);
  s->driver.SetF2VTrig = [](std::int32_t) -> std::int32_t { return 0; };
  const auto setLevel = [this] {
    Select(1);
    messages.host.scriptDialog(ui::test::Script("FREQBOX", {ui::test::Click(kFreqSetLevel)}));
    ASSERT_TRUE(DispatchCommand(*s, window, kCmdFrequency));
    ASSERT_TRUE(s->mouse.level.on);
  };
  for (int y = top(1) + 1; y < bottom(1); y += 6) {
    SCOPED_TRACE(testing::Message() << "row " << y);
    setLevel();
    // The Volt line at scale 1.0 while the level is placed.
    const std::int16_t m = display().tables.magnification[1], off = display().tables.offsetCounts[1];
    Send(WM_MOUSEMOVE, plotX(5), y);
    Send(WM_LBUTTONDOWN, plotX(5), y);
    ASSERT_FALSE(s->mouse.level.on);
    const int level = static_cast<std::int16_t>(s->settings.f2vTrigger & 0xFFFF);
    EXPECT_EQ(layout().plotTop + ValueRow(display().waveforms.strip[1].middle, level, off, m), y) << "level " << level;
    Paint();
    setLevel();
    EXPECT_EQ(s->mouse.level.row, y) << "the marker comes back elsewhere";
    Send(WM_RBUTTONDOWN, plotX(5), y);
    Paint();
  }
}

// The Frequency dialog's Set Level on a frequency channel: while the level is placed the channel
// is acquired and drawn as its plain input (Volt line, Average, scale 1.0); a left press takes
// the level into the frequency trigger, which the driver gets with its hysteresis and slope kept;
// pressed or cancelled, the channel's own record (Hz line, method, scale) is back in the table
// and in the published header.
TEST_F(MouseOnWindow, TheFrequencyLevelIsPlacedOnTheInputAndTheChannelKeepsItsRecord) {
  ChannelRecord& r = FrequencyChannel(*s);
  const ChannelRecord own = r;
  const std::uint32_t hysteresisAndSlope = (8192u << 16) | 0x40000000u;
  s->driver.SetF2VTrig = [](std::int32_t t) -> std::int32_t { gFrequencyTriggers.push_back(t); return 0; };
  s->driver.set_acq_header = [](const void* p, std::uint32_t n) -> std::uint32_t {
    gPublished.assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    return 0;
  };
  struct Case {
    const char* what;
    ui::UINT press;
    bool levelTaken;
  };
  const Case cases[] = {{"level placed at the strip's top", WM_LBUTTONDOWN, true},
                        {"level cancelled", WM_RBUTTONDOWN, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r = own;
    s->settings.f2vTrigger = hysteresisAndSlope;
    gFrequencyTriggers.clear();
    gPublished.clear();
    Select(1);
    messages.host.scriptDialog(ui::test::Script("FREQBOX", {ui::test::Click(kFreqSetLevel)}));
    ASSERT_TRUE(DispatchCommand(*s, window, kCmdFrequency));
    ASSERT_TRUE(s->mouse.level.on) << "the level is placed with the mouse";
    EXPECT_EQ(s->mouse.level.channel, 1);
    EXPECT_EQ(unitTagText(r), "Volt");
    EXPECT_EQ(acqMethodBits(r), 0u) << "the plain input is acquired";
    EXPECT_DOUBLE_EQ(r.calSlope, VoltUnits(own).slope);
    EXPECT_EQ(r.displayScale, 1.0f);
    EXPECT_EQ(r.displayOffset, 0.0f);

    Send(WM_MOUSEMOVE, plotX(5), top(1) - 30);  // bounded to the strip's top
    Send(c.press, plotX(5), top(1) - 30);
    EXPECT_FALSE(s->mouse.level.on);
    EXPECT_EQ(s->mouse.captureState(), 0);
    EXPECT_EQ(std::memcmp(&r, &own, sizeof r), 0) << "the channel's own record is back";
    ASSERT_GE(gPublished.size(), sizeof(DataFileHeader) + 2 * sizeof(ChannelRecord));
    EXPECT_EQ(std::memcmp(gPublished.data() + sizeof(DataFileHeader) + sizeof(ChannelRecord), &own, sizeof own), 0)
        << "the published header holds the frequency record";
    const std::uint32_t trigger = s->settings.f2vTrigger;
    EXPECT_EQ(trigger & 0xFFFF0000u, hysteresisAndSlope) << "hysteresis and slope stay as the dialog set them";
    EXPECT_EQ(s->parameterFile.block.f2vTrigger, trigger);
    ASSERT_FALSE(gFrequencyTriggers.empty());
    EXPECT_EQ(static_cast<std::uint32_t>(gFrequencyTriggers.back()), trigger) << "the driver has the trigger";
    if (c.levelTaken) {
      EXPECT_GT(static_cast<std::int16_t>(trigger & 0xFFFF), 16000) << "the strip's top is near full scale";
    } else {
      EXPECT_EQ(trigger & 0xFFFF, 0u);
    }
    Paint();
  }

  // No waveform shows the channel the dialog is given: nothing to place the level on, and the
  // record stays.
  s->header.waveformChannels[1] = 0xFF;
  RelayoutDisplay(*s, window);
  Paint();
  Select(0);
  messages.host.scriptDialog(
      ui::test::Script("FREQBOX", {ui::test::Type(kFreqChannel, "2"), ui::test::Click(kFreqSetLevel)}));
  ASSERT_TRUE(DispatchCommand(*s, window, kCmdFrequency));
  EXPECT_FALSE(s->mouse.level.on);
  EXPECT_EQ(std::memcmp(&r, &own, sizeof r), 0);
}

// A command arriving while the Frequency dialog's level is placed (from the menu's keys, or from
// another process as KivrelSlave) finds the channel with its own record: the drag ends as
// cancelled first, so what the command stores (here the saved set-up in the parameter file) holds
// the frequency record, never the Volt line the channel is drawn on meanwhile.
TEST_F(MouseOnWindow, ACommandDuringTheFrequencyLevelActsOnTheChannelsOwnRecord) {
  kxtest::TempFolder folder;
  const std::string path = folder / "DIZERARO.BIN";
  constexpr std::size_t kImage = 2048;
  const auto image = kx::test::parameterFileImage(2734, kImage, kx::test::headerSizeOf(16), 50000);
  s->parameterFile.path = path;
  std::memcpy(&s->parameterFile.block, image.data(), sizeof s->parameterFile.block);
  s->slaveMessage = ui::RegisterWindowMessage("KivrelSlave");
  ChannelRecord& r = FrequencyChannel(*s);
  const ChannelRecord own = r;
  const std::uint32_t trigger = (4096u << 16) | 0x0123u;
  struct Case {
    const char* what;
    std::function<void(MouseOnWindow&)> send;
  };
  const Case cases[] = {
      {"Save Default Setup from the menu",
       [](MouseOnWindow& t) { ASSERT_TRUE(DispatchCommand(*t.s, t.window, kCmdSaveDefaultSetup)); }},
      {"Save Default Setup from another process",
       [](MouseOnWindow& t) { ui::SendMessage(t.window, t.s->slaveMessage, kCmdSaveDefaultSetup, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kx::test::writeBytes(path, image);
    r = own;
    s->settings.f2vTrigger = trigger;
    Select(1);
    messages.host.scriptDialog(ui::test::Script("FREQBOX", {ui::test::Click(kFreqSetLevel)}));
    ASSERT_TRUE(DispatchCommand(*s, window, kCmdFrequency));
    ASSERT_TRUE(s->mouse.level.on);
    Send(WM_MOUSEMOVE, plotX(5), top(1) - 30);
    c.send(*this);
    EXPECT_FALSE(s->mouse.level.on) << "the level drag ended";
    EXPECT_EQ(s->mouse.captureState(), 0);
    EXPECT_EQ(std::memcmp(&r, &own, sizeof r), 0) << "the channel's own record is back";
    EXPECT_EQ(s->settings.f2vTrigger, trigger) << "the level was not placed";
    const auto saved = kx::test::readBytes(path);
    ASSERT_GE(saved.size(), kImage + sizeof(DataFileHeader) + 2 * sizeof(ChannelRecord));
    EXPECT_EQ(std::memcmp(saved.data() + kImage + sizeof(DataFileHeader) + sizeof(ChannelRecord), &own, sizeof own), 0)
        << "the saved set-up holds the frequency record";
    Paint();
  }
}

TEST_F(MouseOnWindow, DoubleClicksOnTheTextLinesPostTheirCommands) {
  const int cw = layout().charWidth, ch = layout().charHeight;
  const int below = layout().plotTop + layout().plotHeight + 2;
  struct Case {
    const char* what;
    int column, y;
    std::uint8_t letter;
    bool fileOpen;
    std::vector<ui::UINT> posted;
  };
  const Case cases[] = {
      {"compression field", 25, ch + 2, 'Z', true, {kCmdCompressionDialog}},
      {"rate field without a file", 5, ch + 2, 'Z', false, {kCmdSampleRate}},
      {"rate field with a file", 5, ch + 2, 'Z', true, {}},
      {"mode field", 5, 2, 'Z', true, {kCmdScrollMode}},
      {"channels field on Z", 25, 2, 'Z', false, {kCmdChannels}},
      {"channels field on another letter", 25, 2, 'Q', false, {}},
      {"rate below the plot on d", 5, below, 'd', false, {kCmdSampleRate}},
      {"rate below the plot on Z", 5, below, 'Z', false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s->device.letters.workingLetter = c.letter;
    if (c.fileOpen) s->recording.file = std::make_unique<RecordingFile>();
    Send(ui::WM_LBUTTONDBLCLK, c.column * cw + 1, c.y);
    EXPECT_EQ(s->mouse.swallowLeftUp, !c.posted.empty()) << "the release after a command is not a click";
    Send(WM_LBUTTONUP, c.column * cw + 1, c.y);
    EXPECT_FALSE(s->mouse.swallowLeftUp);
    EXPECT_EQ(PostedCommands(), c.posted);
    s->recording.file.reset();
  }
}

}  // namespace
}  // namespace kx::acq
