// The status panel and the status line (see status_panel.h).
#include "acquisition/view/status_panel.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "acquisition/control/channel_keyboard.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/display/display_modes.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/view/program_display.h"
#include "common/channel_record.h"
#include "common/control_block.h"
#include "common/display_colours/drawing_colours.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kDeviceQuit = 0x101;
constexpr const char* kAlarmTexts[] = {
    "                                  ", "Any key resets alarm.             ",
    "Please wait for device reconnect. ", "Device quit. Any key resets alarm."};

std::uint8_t ControlFlags(const AcquisitionLinks& s) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  return cb ? atomicControlFlags(*const_cast<AcquisitionControlBlock*>(cb)).load() : 0;
}

std::uint8_t StorageFlags(const AcquisitionLinks& s) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  return cb ? cb->storageFlags : 0;
}

std::uint32_t GapCount(const AcquisitionLinks& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  return cb ? atomicGapCount(*cb).load() : 0;
}

// A triggered or remote-storage recording shows whether samples go to the file right now.
bool StoringMarkShown(const ProgramState& s) {
  const int mode = static_cast<int>(CurrentDisplayMode(s));
  const std::uint8_t both = ControlFlag::RECORDING | ControlFlag::STORING;
  return ((StorageFlags(s) & StorageFlag::remoteStorageOn) != 0 || mode >= 2) && (ControlFlags(s) & both) == both;
}

bool ListsChannels(const DeviceBinding& s) {
  const DeviceGroups& g = s.device.groups();
  return StreamsOnItsOwn(s.configuredLetter) ||
         (s.device.workingLetter() == kWorkingLetterGrouped && !g.t0Protocol && !g.series91x);
}

std::string PaddedTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void PanelLine0(const ProgramState& s, std::vector<StatusField>& f) {
  const DisplayMode mode = CurrentDisplayMode(s);
  f.push_back({0, 0, "Mode: "});
  f.push_back({0, 6, s.graphicsPaused ? std::string("Paused       ") : std::string(DisplayModeName(mode))});
  if (mode != DisplayMode::triggeredStorage) {
    const int at = mode == DisplayMode::triggered ? 17 : 14;
    f.push_back({0, at, (StorageFlags(s) & StorageFlag::remoteEventOn) ? "E" : " "});
    f.push_back({0, at + 1, (StorageFlags(s) & StorageFlag::remoteStorageOn) ? "S" : " "});
  }
  f.push_back({0, 20, "Channels: "});
  f.push_back({0, 30, ChannelsFieldText(s)});
}

void PanelLine1(const ProgramState& s, std::vector<StatusField>& f) {
  f.push_back({1, 0, "S/s (F3): "});
  f.push_back({1, 20, "Compress(F7): "});
  f.push_back({1, 39, "Storage:"});
  f.push_back({1, 47, StoragePercentText(s) + "% used"});
  const std::uint32_t gaps = GapCount(s);
  if (s.recording.state != 0 && gaps != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "Gaps:%-5lu", static_cast<unsigned long>(gaps));
    f.push_back({1, 59, PaddedTo(text, 20)});  // also over the frame-rate value it replaces
  } else {
    f.push_back({1, 59, s.settings.switches.frameRate ? "Frames/s:     " : std::string(14, ' ')});
  }
}

void StatusLine(const ProgramState& s, std::vector<StatusField>& f) {
  f.push_back({kStatusLine, 0, "S/s/CHAN: "});
  f.push_back({kStatusLine, 39, "Status: "});
  f.push_back({kStatusLine, 47, RecordStateText(s)});
  if (Storing(s)) f.push_back({kStatusLine, 53, StoringMarkShown(s) ? "*" : " "});
  f.push_back({kStatusLine, 57, AlarmText(s.status.alarm)});
}

int RowOf(const PlotLayout& l, int line) {
  return line == kStatusLine ? l.plotTop + l.plotHeight : line * l.charHeight;
}

int KeyOf(const StatusField& f) { return f.line * 256 + f.column; }

bool Overlap(const StatusField& a, const StatusField& b) {
  const int aEnd = a.column + static_cast<int>(a.text.size()), bEnd = b.column + static_cast<int>(b.text.size());
  return a.line == b.line && a.column < bEnd && b.column < aEnd;
}

// The fields of the state (none without a display), once a new recording has put away
// "FILE FULL".
std::vector<StatusField> CurrentFields(ProgramState& s) {
  if (Storing(s)) s.status.fileFullShown = false;  // a new recording is under way
  return s.display ? StatusFields(s) : std::vector<StatusField>{};
}

// Whether every field shows its text already and no other place holds a text: the display
// update then draws nothing (it asks at every tick, and the texts seldom change).
bool AllDrawn(const std::map<int, std::string>& drawn, const std::vector<StatusField>& fields) {
  if (drawn.size() != fields.size()) return false;
  return std::all_of(fields.begin(), fields.end(), [&](const StatusField& field) {
    const auto at = drawn.find(KeyOf(field));
    return at != drawn.end() && at->second == field.text;
  });
}

// Draws those of `fields` whose text differs from the one drawn last (all with `all`).
void DrawChanged(ProgramState& s, ui::DC& dc, std::vector<StatusField> fields, bool all) {
  if (!s.display) return;
  const DisplaySettings& st = s.display->display.settings();
  const auto& table = DisplayColourTable();
  // A place no longer drawn (the storing mark after a stop) counts as blank the next time.
  std::map<int, std::string> kept;
  for (const StatusField& field : fields) kept[KeyOf(field)] = s.status.drawn[KeyOf(field)];
  s.status.drawn.swap(kept);
  std::vector<StatusField> changed;
  for (StatusField& field : fields) {
    std::string& drawn = s.status.drawn[KeyOf(field)];
    // A field drawn over one that is drawn again now (a remote-mode letter over the mode name)
    // is drawn again after it.
    const bool covered = std::any_of(changed.begin(), changed.end(), [&](const StatusField& c) { return Overlap(c, field); });
    if (!all && drawn == field.text && !covered) continue;
    const std::size_t before = drawn.size();
    drawn = field.text;
    // A text shorter than the one drawn there blanks the rest of it ("RECORD" after "FILE FULL",
    // a channel list that lost its assignment prompt).
    field.text = PaddedTo(std::move(field.text), before);
    changed.push_back(std::move(field));
  }
  if (changed.empty()) return;
  DrawStatusFields(dc, st.layout, s.display->font,
                   table[static_cast<std::size_t>(StatusTextColour(st.colours.palette, false))],
                   table[static_cast<std::size_t>(st.colours.palette.background & 15)], changed);
}

}  // namespace

std::string AlarmText(const AlarmState& alarm) {
  return kAlarmTexts[(alarm.alarmSound ? 1 : 0) + (alarm.alarmCode == kDeviceQuit ? 2 : 0)];
}

std::string RecordStateText(const ProgramState& s) {
  if (s.status.waitShown) return "WAIT     ";
  if (Storing(s)) return "RECORD";
  if (s.status.fileFullShown) return "FILE FULL";
  return s.recording.state == 0 ? "SET-UP   " : "STBY     ";
}

std::string ChannelsFieldText(const ProgramState& s) {
  char text[16];
  if (!ListsChannels(s)) {
    std::snprintf(text, sizeof text, "%-3u", s.enabledCount());
    return text;
  }
  const unsigned base = (s.header.fileFlags & kFileChannelsFromZero) ? 0 : 1;
  std::string list;
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (!s.enabled[c]) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(c + base);
    if (s.channels[c].channelMode & kInputSpecial) list += 'I';
    if (s.channels[c].channelMode & kInputShownDigital) list += 'D';
  }
  if (ChannelBeingAssigned(s)) {
    list += " Ch:";
    const int current = CurrentChannel(s);
    if (current >= 0) list += std::to_string(static_cast<unsigned>(current) + base);
  }
  return list;
}

std::vector<StatusField> StatusFields(const ProgramState& s) {
  std::vector<StatusField> fields;
  fields.reserve(16);  // every field the three lines can have: one allocation at each update
  PanelLine0(s, fields);
  PanelLine1(s, fields);
  StatusLine(s, fields);
  return fields;
}

void DrawStatusFields(ui::DC& dc, const PlotLayout& layout, const std::shared_ptr<const ui::Font>& font,
                      ui::ColorRef text, ui::ColorRef background, const std::vector<StatusField>& fields) {
  dc.selectFont(font);
  dc.setBkMode(ui::OPAQUE);
  dc.setBkColor(background);
  dc.setTextColor(text);
  for (const StatusField& f : fields) dc.textOut(f.column * layout.charWidth, RowOf(layout, f.line), f.text);
}

void PaintStatusPanel(ProgramState& s, ui::DC& dc) {
  s.status.drawn.clear();
  DrawChanged(s, dc, CurrentFields(s), true);
}

void RedrawStatusPanel(ProgramState& s, ui::DC& dc) { DrawChanged(s, dc, CurrentFields(s), false); }

void UpdateStatusPanel(ProgramState& s) {
  if (s.status.drawn.empty() || !s.mainWindow) return;
  std::vector<StatusField> fields = CurrentFields(s);
  if (!s.display || AllDrawn(s.status.drawn, fields)) return;
  ui::DC* dc = ui::GetDC(s.mainWindow);
  if (dc == nullptr) return;
  DrawChanged(s, *dc, std::move(fields), false);
  ui::ReleaseDC(s.mainWindow, dc);
}

}  // namespace kx::acq
