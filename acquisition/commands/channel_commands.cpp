// The channel and rate commands and the channel keys (see channel_commands.h).
#include "acquisition/commands/channel_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

#include "acquisition/commands/channel_settings_command.h"
#include "acquisition/commands/command_dispatch.h"
#include "acquisition/control/channel_assignment.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/channel_entry.h"
#include "acquisition/control/channel_naming.h"
#include "acquisition/control/channel_selection.h"
#include "acquisition/control/frequency_level.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/dialogs/channel_select_dialog.h"
#include "acquisition/display/display_geometry.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/menu/menu_state.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/mouse/level_drag.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/view/assign_caret.h"
#include "acquisition/view/program_scaling.h"
#include "common/control_block.h"
#include "common/parameter_block.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {

namespace {

// Runs the channel and rate commands and routes typed keys to the channel list or the channel
// assignment. DispatchChannelCommand picks a function by command id; the rate, RMS and frequency
// functions let a dialog edit local copies and write them back only when it returns 1. Keyboard
// work lives in the ChannelKeyboard object that Keys supplies: its entry is the open typed list,
// its assignment the pending waveform assignment, and an open list takes the keys first. Waveforms
// refer to positions in the scan order, so a changed channel list or assignment is followed by a
// new display layout.
constexpr double kUsbClock = 750000;
constexpr std::uint8_t kNoWaveform = 0xFF;

ChannelKeyboard& Keys(WindowState& s) {
  // Created on first use, so callers can dereference the result without a test.
  if (!s.channelKeys) s.channelKeys = std::make_shared<ChannelKeyboard>();
  return *s.channelKeys;
}

bool Listed(const DeviceBinding& s) { return s.device.groups().t0Protocol || s.device.groups().series91x; }
unsigned Base(const ChannelTable& s) { return (s.header.fileFlags & kFileChannelsFromZero) ? 0 : 1; }
// A stored divisor of 0 counts as 1, because the rate formulas divide by this.
double RateDivisor(const ChannelTable& s) { return std::max<std::uint16_t>(1, s.header.rateDivisor); }

// Waveform k shows channel c (-1: none); a channel that is not scanned shows nothing.
void ShowChannel(ChannelTable& s, int k, int c) {
  // The header holds the position in the scan order, not the channel number: with scan order 3, 7
  // channel 7 is stored as 1. The max only keeps the cast valid for -1, which is sorted out below.
  const auto at = std::find(s.scanOrder.begin(), s.scanOrder.end(), static_cast<unsigned>(std::max(c, 0)));
  s.header.waveformChannels[k] =
      c < 0 || at == s.scanOrder.end() ? kNoWaveform : static_cast<std::uint8_t>(at - s.scanOrder.begin());
}

ChannelSet EnabledSet(const ChannelTable& s) {
  ChannelSet set;
  for (unsigned c = 0; c < kChannelTableSize; ++c) set.set(c, s.enabled[c]);
  return set;
}

// Waveform k and the ones around it show the enabled channels from channel c on.
void FillRange(ProgramState& s, int k, int c) {
  WaveformChannels channels{};
  // Waveforms that the assignment leaves alone stay at -1 and so show nothing.
  channels.fill(-1);
  const int count = FormatWaveformCount(s.header);
  AssignWaveformChannels(channels, count, k, c, EnabledSet(s));
  for (int i = 0; i < count; ++i) ShowChannel(s, i, channels[static_cast<std::size_t>(i)]);
}

// The next enabled channel after (direction +1) or before (-1) channel c, wrapping.
int StepEnabled(const ChannelTable& s, int c, int direction) {
  // Counting up to 256 comes back to c last, so a single enabled channel finds itself. Adding 256
  // before the second modulo handles steps below zero: from channel 0 backwards, -1 becomes 255.
  // With no channel enabled c is returned unchanged.
  for (int n = 1; n <= 256; ++n) {
    const int x = ((c + direction * n) % 256 + 256) % 256;
    if (s.enabled[static_cast<unsigned>(x)]) return x;
  }
  return c;
}

void Redraw(ui::HWND window) {
  if (window) ui::InvalidateRect(window, nullptr, true);
}

// ---- rates ----

void RunSampleRate(ProgramState& s, ui::HWND window) {
  RateContext ctx = RateContextOf(s);
  const double n = ctx.channels;
  double rate = 0;
  // The present rate offered in the dialog has three sources: a module chain makes 5 scans a
  // second over both divisors, a plain text list device divides the USB clock, and other devices
  // use the running throughput.
  if (IsModuleChain(s.configuredLetter)) {
    rate = 5.0 / ctx.sampleRateDivisor / RateDivisor(s);
  } else if (PlainTextList(s.device.groups())) {
    const AcquisitionControlBlock* cb = s.controlBlock();
    // The divisor in the control block is preferred; the settings' divisor stands in when there is
    // no block or its divisor is still 0. With a list divisor of 100 and a rate divisor of 1 the
    // rate is 7500.
    const double list = cb && cb->listDivisor ? cb->listDivisor : ctx.sampleRateDivisor;
    rate = kUsbClock / (RateDivisor(s) * list);
  } else {
    rate = RunningThroughput(s) / RateDivisor(s);
  }
  constexpr unsigned kRingKilobytes = DISK_BUFFER_BYTES / 1024;
  if (RunSampleRateDialog(window, ctx, rate, kRingKilobytes) != 1) return;
  s.settings.sampleRateDivisor = ctx.sampleRateDivisor;
  const bool perChannel = RatePerChannel(s.configuredLetter, s.device.groups());
  // ApplyNewSampleRate is given an aggregate rate, so a per-channel answer is multiplied by the
  // channel count: 4 channels at 100 make 400.
  ApplyNewSampleRate(s, window, perChannel ? n * rate : rate);
}

void RunMaximumRate(ProgramState& s, ui::HWND window) {
  RateContext ctx = RateContextOf(s);
  const double divisor = ctx.sampleRateDivisor;
  // On devices without a scan list the rate follows from the line speed: 9600 baud gives 400 at
  // divisor 1 (over 24) and 300 at divisor 2 (over 32).
  const double entry = Listed(s) ? ctx.sampleClock / divisor
                                 : ctx.baudRate / (divisor <= 1 ? 24.0 : 16.0 * divisor);
  if (RunMaximumRateDialog(window, ctx, entry) != 1) return;
  s.settings.sampleRateDivisor = ctx.sampleRateDivisor;
  // Must stay ahead of the module chain case, which replaces this value with its own maximum.
  if (!Listed(s)) s.settings.maximumAggregateRate = ctx.maxAggregateRate;
  // A chain of modules makes its scans at five a second over the divisor, whatever its line's speed.
  if (IsModuleChain(s.configuredLetter)) s.settings.maximumAggregateRate = ModuleChainMaximumRate(s, s.enabledCount());
  if (PlainTextList(s.device.groups())) {
    // Replaces the one flag bit and keeps the others.
    s.settings.acquisitionFlags = static_cast<std::uint16_t>(
        (s.settings.acquisitionFlags & ~AcquisitionFlag::autoMaximumRate) |
        (ctx.autoMaximumRate ? AcquisitionFlag::autoMaximumRate : 0));
  }
  ApplyNewSampleRate(s, window, AggregateRate(s));
}

void RunMaximumBurstRate(ProgramState& s, ui::HWND window) {
  if (!PlainTextList(s.device.groups())) return;
  RateContext ctx = RateContextOf(s);
  if (RunBurstRateDialog(window, ctx) != 1) return;
  // Kept even when the tests below find nothing to restart.
  s.parameterFile.block.maxUsbBurstDivisor = ctx.maxUsbBurstDivisor;
  const unsigned n = ctx.channels == 11 ? 10 : ctx.channels;
  // The smallest sample rate divisor the new burst limit permits, capped because the setting has
  // 16 bits. For 4 channels and a burst divisor of 50 it is 200, which makes the fastest aggregate
  // rate 4 * 750000 / 200 = 15000.
  const std::uint32_t needed = std::min<std::uint32_t>(n * ctx.maxUsbBurstDivisor, 0xFFFF);
  const std::uint16_t before = s.settings.sampleRateDivisor;
  const bool lowered = before < needed;
  // A divisor that already meets the limit is left alone unless the rate has to follow the
  // maximum.
  if (!lowered && !ctx.autoMaximumRate) return;
  s.settings.sampleRateDivisor = static_cast<std::uint16_t>(needed);
  // The new limit holds at once and the instrument is restarted with it: a rate faster than the
  // new maximum is lowered to it; with the automatic maximum rate the rate follows the maximum.
  const double fastest = ctx.channels * kUsbClock / s.settings.sampleRateDivisor;
  const double rate = lowered ? std::min(AggregateRate(s), fastest) : fastest;
  // Avoids a needless restart when neither divisor nor rate changes; the rates are compared with a
  // relative tolerance because both come from floating-point divisions.
  if (s.settings.sampleRateDivisor == before && std::fabs(rate - AggregateRate(s)) <= rate * 1e-9) return;
  ApplyNewSampleRate(s, window, rate);
}

void RunRmsWindow(ProgramState& s, ui::HWND window) {
  std::uint16_t points = s.parameterFile.block.rmsWindowSize;
  if (RunRmsWindowDialog(window, points, s.header.sampleInterval, RateDivisor(s)) != 1) return;
  // The stored size and the driver's size change together while the scan is stopped. The driver
  // entry point is tested first because it can be absent.
  WithScanStopped(s, [&] {
    s.parameterFile.block.rmsWindowSize = points;
    if (s.driver.SetRMSAvgSmp) s.driver.SetRMSAvgSmp(static_cast<std::int16_t>(points));
  });
}

void RunFrequency(ProgramState& s, ui::HWND window) {
  const int channel = CurrentChannel(s);
  if (channel < 0) return;
  FrequencySettings f;
  f.channel = channel;
  f.windowSamples = s.settings.f2vWindowSamples;
  f.trigger = s.settings.f2vTrigger;
  ChannelFieldRules rules;
  rules.base = Base(s);
  rules.analogCount = s.device.analogInputs;
  rules.groups = s.device.groups();
  if (RunFrequencyDialog(window, s, rules, f, s.header.sampleInterval, RateDivisor(s)) != 1) return;
  // The dialog may have switched to another channel, so its choice, not the channel it opened
  // with, becomes the current one.
  s.calibration.currentChannel = f.channel;
  s.settings.f2vWindowSamples = f.windowSamples;
  s.parameterFile.block.f2vWindowSamples = f.windowSamples;
  if (s.driver.SetF2VWinSmp) s.driver.SetF2VWinSmp(static_cast<std::int16_t>(f.windowSamples));
  SetFrequencyTrigger(s, f.trigger);
  if (f.setLevel) {
    // The user places the level on the channel's waveform next.
    StartFrequencyLevelDrag(s, window, f.channel);
    return;
  }
  // The settings are already written above, so the body is empty and the call serves only to
  // interrupt the scan.
  WithScanStopped(s, [] {});
  Redraw(window);
}

// ---- the typed channel list ----

ChannelEntryRules EntryRulesOf(const ProgramState& s) {
  ChannelEntryRules rules;
  rules.base = Base(s);
  rules.analogInputs = s.device.analogInputs;
  rules.letter = s.configuredLetter;
  rules.groups = s.device.groups();
  return rules;
}

// The status line with "Ch:" and the list, the caret after it.
void ShowTypedList(ProgramState& s, ui::HWND window) {
  if (!window) return;
  ui::RECT client{};
  ui::GetClientRect(window, &client);
  const int y = std::max(0, client.bottom - s.charHeight);
  const std::string text = TypedListText(s) + " " + Keys(s).entry->text();
  // Keeps the division below valid while no font width is known.
  const int cells = std::max(1, s.fontMaxCharWidth);
  // Blanks up to the right edge cover what a longer list left behind: a 640 pixel line with 8
  // pixel cells and 30 characters gets 50 blanks.
  const std::string blanks(static_cast<std::size_t>(std::max(0, client.right / cells - static_cast<int>(text.size()))), ' ');
  if (ui::DC* dc = ui::GetDC(window)) {
    dc->textOut(0, y, text + blanks);
    ui::ReleaseDC(window, dc);
  }
  ui::CreateCaret(window, 2, s.charHeight);
  ui::SetCaretPos(static_cast<int>(text.size()) * s.fontMaxCharWidth, y);
  ui::ShowCaret(window);
}

void EndTypedList(ProgramState& s, ui::HWND window) {
  Keys(s).entry.reset();
  ui::DestroyCaret();
  Redraw(window);
}

void StartTypedList(ProgramState& s, ui::HWND window) {
  Keys(s).entry.emplace(EntryRulesOf(s));
  ShowTypedList(s, window);
}

void TypedKey(ProgramState& s, ui::HWND window, char key) {
  TypedChannelEntry& entry = *Keys(s).entry;
  // The keys edit a local copy of the channel sets; the program state takes it only on a commit.
  ChannelSets sets = ChannelSetsOf(s);
  switch (entry.key(key, sets)) {
    case TypedChannelEntry::Outcome::committed:
      // A file opened (or being opened) while the list was typed keeps the channels it records.
      if (s.recording.fileHeld()) {
        EndTypedList(s, window);
        return;
      }
      // The order matters: the selection is applied from the stored sets, the layout follows it,
      // and the list text printed last is read from the scan order.
      StoreChannelSets(s, sets);
      ApplyChannelSelection(s);
      RelayoutDisplay(s, window);  // the waveforms show the new scan list
      ShowTypedList(s, window);
      return;
    case TypedChannelEntry::Outcome::ended:
      EndTypedList(s, window);
      return;
    default:
      ShowTypedList(s, window);
      return;
  }
}

// ---- the channel assignment ----

AssignRules AssignRulesOf(const ProgramState& s) {
  AssignRules rules;
  rules.base = Base(s);
  rules.bankShift = s.device.groups().extendedInputs ? 1 : 0;
  rules.groups = s.device.groups();
  return rules;
}

// The waveforms show other channels: the focus takes the focused waveform's channel, the menus
// and the Undo item follow it, and the display is laid out again (labels, strips, plot) so that
// the new channels are drawn rather than the ones of the last layout.
void ShowAssignment(ProgramState& s, ui::HWND window, int k) {
  SelectWaveform(s, window, k);
  RelayoutDisplay(s, window);
}

void StartAssignment(ProgramState& s, ui::HWND window, bool range) {
  ChannelKeyboard& k = Keys(s);
  // One keyboard edit at a time, and an assignment needs a focused waveform to work on.
  if (k.entry || (k.assignment && k.assignment->active()) || SelectedWaveform(s) < 0) return;
  k.assignment.emplace(AssignRulesOf(s));
  k.assignment->start(range);
  TypeAssignChar(s, window);  // the label's channel field emptied, the caret at its start
}

void FinishAssignment(ProgramState& s, ui::HWND window, int channel) {
  const bool range = Keys(s).assignment->range();
  ui::DestroyCaret();
  const int k = SelectedWaveform(s);
  if (k < 0) return;
  // A negative channel empties the waveform. A channel that is not enabled changes nothing, but
  // the display is still laid out again below, which restores the label emptied at the start.
  if (channel < 0) {
    ShowChannel(s, k, -1);
  } else if (channel < static_cast<int>(kChannelTableSize) && s.enabled[static_cast<unsigned>(channel)]) {
    if (range) {
      FillRange(s, k, channel);
    } else {
      ShowChannel(s, k, channel);
    }
  }
  ShowAssignment(s, window, k);
}

void AssignmentKey(ProgramState& s, ui::HWND window, char key) {
  ChannelKeyboard& k = Keys(s);
  // Also needed when no assignment is under way, because the same object turns keys into focus
  // changes.
  if (!k.assignment) k.assignment.emplace(AssignRulesOf(s));
  SlotFacts facts;
  facts.slot = SelectedWaveform(s);
  facts.enabledCount = s.enabledCount();
  facts.showsEnabledChannel = WaveformChannel(s, facts.slot) >= 0;
  const ChannelAssignment::Outcome out = k.assignment->key(key, facts);
  if (out.kind == ChannelAssignment::Kind::focus) {
    // A slot beyond the waveforms of the present format removes the focus.
    SelectWaveform(s, window, out.value < FormatWaveformCount(s.header) ? out.value : -1);
  } else if (out.kind == ChannelAssignment::Kind::finished) {
    FinishAssignment(s, window, out.value);
  } else if (k.assignment->active()) {
    TypeAssignChar(s, window);
  }
}

void RunRange(ProgramState& s, ui::HWND window, bool forward) {
  const int count = FormatWaveformCount(s.header);
  int first = -1, last = -1;
  // Finds the outermost waveforms that show a channel; empty ones at either end or between are
  // skipped.
  for (int k = 0; k < count; ++k) {
    if (WaveformChannel(s, k) < 0) continue;
    if (first < 0) first = k;
    last = k;
  }
  if (first < 0 || s.enabledCount() == 0) return;
  // With four waveforms on channels 0 to 3 and 0 to 7 enabled, forward starts the first waveform
  // at channel 4, and backward wraps and starts the last one at channel 7.
  if (forward) {
    FillRange(s, 0, StepEnabled(s, WaveformChannel(s, last), +1));
  } else {
    FillRange(s, count - 1, StepEnabled(s, WaveformChannel(s, first), -1));
  }
  ShowAssignment(s, window, SelectedWaveform(s));  // the focused waveform may show another channel now
}

void RunChannels(ProgramState& s, ui::HWND window) {
  if (ChannelKeysBusy(s)) return;
  if (Listed(s)) {
    if (EditChannels(s, window)) RelayoutDisplay(s, window);
  } else {
    StartTypedList(s, window);
  }
}

}  // namespace

std::string TypedListText(const ProgramState& s) {
  std::string text = "Ch:";
  for (unsigned c : s.scanOrder) text += " " + ChannelName(s, static_cast<int>(c));
  return text;
}

void HandleChannelKey(ProgramState& s, ui::HWND window, char key) {
  ChannelKeyboard& k = Keys(s);
  // In slave mode keys are ignored unless a list or an assignment is already open, which can then
  // still be finished.
  if (s.data.slaveMode && !ChannelKeysBusy(s)) return;
  if (k.entry) {
    TypedKey(s, window, key);
  } else {
    AssignmentKey(s, window, key);
  }
}

void ChannelCaretFollowsFocus(ProgramState& s, ui::HWND window, bool focused) {
  ChannelKeyboard& k = Keys(s);
  if (!focused) {
    const ui::CaretState caret = ui::GetCaretState();
    // The caret is saved before it is destroyed, and only if this window owns it and an edit is
    // open.
    if (caret.owner == window && ChannelKeysBusy(s)) {
      k.caretAway = caret;
      ui::DestroyCaret();
    }
    return;
  }
  // Taking the saved caret out means it is restored at most once. If the edit ended while the
  // focus was away, it is dropped.
  const std::optional<ui::CaretState> away = std::exchange(k.caretAway, std::nullopt);
  if (!away || !window || !ChannelKeysBusy(s)) return;
  ui::CreateCaret(window, away->size.cx, away->size.cy);
  ui::SetCaretPos(away->pos.x, away->pos.y);
  ui::ShowCaret(window);
}

// True means the command belongs here, even if its function declined to act, as Reset Count does
// without the driver call.
bool DispatchChannelCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdSampleRate: RunSampleRate(s, window); return true;
    case kCmdMaximumSampleRate: RunMaximumRate(s, window); return true;
    case kCmdMaximumUsbBurstRate: RunMaximumBurstRate(s, window); return true;
    case kCmdChannels: RunChannels(s, window); return true;
    case kCmdChannelSettings: RunChannelSettingsCommand(s, window); return true;
    case kCmdFrequency: RunFrequency(s, window); return true;
    case kCmdRmsWindowSize: RunRmsWindow(s, window); return true;
    case kCmdResetCount:
      if (s.device.groups().usbTextList && s.driver.resetcount) s.driver.resetcount();
      return true;
    case kCmdAssignChannel: StartAssignment(s, window, false); return true;
    case kCmdAssignRange: StartAssignment(s, window, true); return true;
    case kCmdForwardRange: RunRange(s, window, true); return true;
    case kCmdBackwardRange: RunRange(s, window, false); return true;
    default: return false;
  }
}

}  // namespace kx::acq
