// DAC Playback (see dac_playback_dialog.h).
#include "playback/window/view/dac_playback_dialog.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "helpers/dac_output/standin_board.h"
#include "playback/dac/bound_device.h"
#include "playback/dac/dac_playback.h"
#include "playback/dac/rate_divisors.h"
#include "playback/dac/recording_file.h"
#include "playback/display/display_view.h"
#include "playback/display/screen_formats.h"
#include "playback/file/message_boxes.h"
#include "playback/file/open_file_state.h"
#include "playback/marks/marks_strings.h"
#include "playback/marks/readout_text.h"
#include "playback/text/time_unit.h"
#include "playback/window/options/live_link_commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/view/view_commands.h"
#include "platform/os_version.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

enum : int {
  kAcqRate = 3705, kGaps = 3709, kAbort = 3712, kAbortGo = 3716,
};
constexpr ui::UINT kRefillTimer = 2;

enum : ui::UINT {
  kMsgInvalidValue = 107, kMsgInvalidChannel = 119, kMsgNoTimers = 120, kMsgNoDma = 129,
  kMsgCannotFind = 380,
};

void RegisterDacStrings() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {kMsgInvalidValue, "Value is invalid."},
      {kMsgInvalidChannel, "Channel number is invalid."},
      {kMsgNoTimers, "No timers are available."},
      {dac::kMsgChannelOneUp, "Cannot insert channel 1 positive-going mark."},
      {dac::kMsgRateReduced, "Sample rate was reduced to %s (maximum sample rate)."},
      {kMsgNoDma, "DAC Playback via DMA requires an output channel to be configured."},
      {kMsgCannotFind, "Cannot find %s."},
      {dac::kMsgNoVdmMemory, "Not enough VDM memory for DAC Playback."},
  };
  ui::RegisterStrings(kTexts);
}

void RegisterDacTemplate() {
  if (ui::FindDialogTemplate("DACOUTBOX")) return;
  constexpr ui::DWORD kTab = ui::DWORD{ui::WS_VISIBLE} | ui::WS_TABSTOP;
  constexpr ui::DWORD kEdit = kTab | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
  const auto label = [](const char* text, int top) {
    return ui::DialogItemTemplate{-1, "Static", text, ui::RECT{6, top, 114, top + 10}, ui::WS_VISIBLE};
  };
  const auto value = [](int id, int top) {
    return ui::DialogItemTemplate{id, "Static", "", ui::RECT{118, top, 206, top + 10}, ui::WS_VISIBLE};
  };
  const auto button = [&](int id, const char* text, int x, int y, ui::DWORD extra = 0) {
    return ui::DialogItemTemplate{id, "Button", text, ui::RECT{x, y, x + 66, y + 13}, kTab | extra};
  };
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "DACOUTBOX", "DAC Playback", ui::RECT{0, 0, 212, 138}, ui::DialogTemplate{}.style,
      {label("Playback Speed &Ratio =", 6), {kDacRatio, "Edit", "", ui::RECT{118, 4, 174, 15}, kEdit},
       label("Playback Channel &Number =", 19), {kDacChannel, "Edit", "", ui::RECT{118, 17, 144, 28}, kEdit},
       label("Acquisition Rate / Channel =", 32), value(kAcqRate, 32),
       label("Playback Rate / Channel =", 43), value(kDacPlayRate, 43),
       label("Starting TBF =", 54), value(kDacStartTime, 54),
       label("Status =", 65), value(kDacStatus, 65),
       label("Gaps =", 76), value(kGaps, 76),
       button(kDacStart, "Start/Resume", 4, 89, ui::BS_DEFPUSHBUTTON), button(kDacPause, "&Pause", 72, 89),
       button(kAbort, "&Abort", 140, 89), button(kDacClearMarks, "&Clear Marks", 4, 105),
       button(kDacMarkUp, "Mark &Up", 72, 105), button(kDacMarkDown, "Mark &Down", 140, 105),
       button(kAbortGo, "Abort and &Go", 4, 121), button(kDacExit, "E&xit DAC Playback", 72, 121)}});
}

bool NtPlatform() {
  plat::OSVERSIONINFO info;
  return !plat::GetVersionEx(&info) || info.dwPlatformId == plat::VER_PLATFORM_WIN32_NT;
}

// The library of the live link, or the one loaded for the dialog; its message when there is none
// or the device cannot be used (0: ready).
struct OpenedDevice {
  std::unique_ptr<dacout::StandinBoard> ports;  // the board of a device driven through its ports
  std::unique_ptr<dac::DacBoard> board;
  std::unique_ptr<dac::BoundDacDevice> device;
  dac::DacClock clock;
  std::uint32_t deviceClass = 0;
};

int OpenOutput(PlaybackProgram& p, ui::HWND window, OpenedDevice& out) {
  DriverLink& link = p.liveLink.driver();
  const bool held = p.liveLink.active();
  if (!held && !link.Load(p.driverLibrary, NtPlatform())) {
    const std::optional<DriverChoice> c = ChooseDriverLibrary(p.driverLibrary, NtPlatform());
    MessageByIdWithText(window, static_cast<PbString>(kMsgCannotFind), c ? c->name : p.driverLibrary);
    return -1;
  }
  const auto fail = [&](ui::UINT message, const std::string& text = {}) {
    if (text.empty()) MessageById(window, static_cast<PbString>(message));
    else MessageByIdWithText(window, static_cast<PbString>(message), text);
    if (!held) link.Release();
    return -1;
  };
  if (!link.choice().longKind && !link.HasBoardQuery()) return fail(kMsgOldDriver);
  if (!held) {
    if (!link.BindLinkExports()) return fail(kMsgNoCommunication);
    const std::int32_t r = link.OpenDevice(p.deviceNumber);
    if (r == kOpenNotInstalled) return fail(kMsgDriverNotInstalled);
    if (r == kOpenInUse) return fail(kMsgDeviceInUse);
    if (r != kOpenDone) return fail(kMsgNoCommunication);
  }
  const auto failOpen = [&](ui::UINT message, const std::string& text = {}) {
    if (!held) link.CloseDevice();
    return fail(message, text);
  };
  // A library of the KX-853 family serves several boards: it is told the port the device number
  // names (its tens), so that the output goes to the board the user chose.
  if (IsKx853Family(link.choice())) {
    const std::optional<std::int32_t> mode = link.SetPortMode(p.deviceNumber);
    if (!mode) return failOpen(kMsgCannotFind, "kx_set_port_mode");
    if (*mode == 0) return failOpen(kMsgNoCommunication);
  }
  link.ReadInfo();
  if (link.version() < 197) return failOpen(kMsgOldDriver);
  const dac::DeviceWords words = dac::DeviceWordsOf(link.info(), p.parameters.boardBase, p.parameters.boardType,
                                                    p.parameters.boardSetting);
  // Classes 1 to 4 have no output channel; the DMA and conventional-memory buffers of the older
  // kind are 16-bit services this program does not have.
  if (words.deviceClass != 0 && (words.deviceClass < 5 || !link.choice().longKind)) return failOpen(kMsgNoDma);
  if (words.deviceClass == 0) {
    out.ports = std::make_unique<dacout::StandinBoard>(words.portBase, words.busFlag == 0);
    out.board = std::make_unique<dac::DacBoard>(*out.ports, words.portBase, words.busFlag);
  }
  out.deviceClass = words.deviceClass;
  out.device = std::make_unique<dac::BoundDacDevice>(link.library(), words, out.board.get());
  const std::string missing = out.device->Bind();
  if (!missing.empty()) return failOpen(kMsgCannotFind, missing);
  const KxInfoRecord& info = link.info();
  const auto revision = static_cast<signed char>(reinterpret_cast<const std::uint8_t*>(&info)[101]);
  out.clock = dac::ClockOf(revision, info.capabilityLow, p.parameters.rateDivisor);
  return 0;
}

class DacDialog {
 public:
  DacDialog(PlaybackProgram& p, ui::HWND window, OpenedDevice& device)
      : p_(p), window_(window), device_(device), marks_{}, file_(marks_, p.buffer.blockSize),
        play_(*device.device, file_, p.liveLink.driver().choice().bufferName, p.buffer.blockSize) {
    marks_.file = &p.file;
    marks_.block = &p.buffer;
    time_.timeDecimals = p.timeFromStartDecimals;
    time_.milliseconds = TimesFromStartInMilliseconds(p.file.parameterDisplayOptions);
    time_.minutesSeconds = (p.file.parameterDisplayOptions & 0x10) != 0;
  }

  bool Run() {
    if (!play_.CreateBuffer()) {
      MessageById(window_, static_cast<PbString>(dac::kMsgNoVdmMemory));
      return false;
    }
    ui::DialogBox("DACOUTBOX", window_, [this](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
      if (msg == ui::WM_INITDIALOG) return Init(d), ui::FALSE;
      if (msg == ui::WM_COMMAND) return Command(d, ui::LOWORD(w)), ui::TRUE;
      return ui::FALSE;
    });
    return goToResume_;
  }
  // Where the output reached, as a position in the data.
  std::uint32_t resumePos() const { return file_.StoredPosition(play_.resumePos()); }

 private:
  std::string TimeText(std::uint32_t position) const {
    const double scans = (file_.StoredPosition(position) - static_cast<double>(p_.file.dataStart)) / p_.file.scanBytes;
    const double seconds = ScansFromStart(p_.file, scans) * p_.file.sampleInterval();
    std::string t = FormatSeconds(time_, time_.milliseconds ? seconds * 1000 : seconds);
    return t.erase(0, t.find_first_not_of(' '));
  }
  void ShowStatus(ui::HWND d) {
    std::string s = "TBF = " + TimeText(play_.resumePos());
    s.resize(std::max<std::size_t>(s.size(), 16), ' ');
    ui::SetDlgItemText(d, kDacStatus, s);
  }
  void ShowRates(ui::HWND d) {
    const double interval = p_.file.sampleInterval();
    ui::SetDlgItemText(d, kDacRatio, ratioText_ = dac::FormatFixedPoint(interval / p_.dacInterval).text);
    ui::SetDlgItemText(d, kAcqRate, dac::FormatFixedPoint(1 / interval).text);
    ui::SetDlgItemText(d, kDacPlayRate, dac::FormatFixedPoint(1 / p_.dacInterval).text);
  }
  void EnableMarks(ui::HWND d) {
    const dac::DacMarkButtons b = dac::MarkButtonsFor(play_.channel(), p_.file.packed.packed);
    ui::EnableWindow(ui::GetDlgItem(d, kDacMarkUp), b.markUp);
    ui::EnableWindow(ui::GetDlgItem(d, kDacMarkDown), b.markDown);
    ui::EnableWindow(ui::GetDlgItem(d, kDacClearMarks), b.clearMarks);
  }
  // SetDacRate with its message; false when the device did not answer.
  bool SetRate(ui::HWND d, double interval) {
    bool reduced = false;
    const std::optional<double> runs = device_.device->SetDacRate(interval, device_.clock, &reduced);
    if (!runs) {
      MessageById(d, static_cast<PbString>(kMsgNoCommunication));
      return false;
    }
    if (reduced) {
      MessageByIdWithText(d, static_cast<PbString>(dac::kMsgRateReduced),
                          dac::FormatFixedPoint(device_.clock.clock / device_.clock.minDivisor).text);
    }
    p_.dacInterval = *runs;
    SendDacLinkHeader();
    return true;
  }
  // SendDacLinkHeader: the header as the output sees it (one channel, the played one in the first
  // slot) published for devices up to class 7; the program's own image stays as it is.
  void SendDacLinkHeader() {
    DriverLink& link = p_.liveLink.driver();
    if (!link.loaded() || device_.deviceClass > 7) return;
    std::vector<std::uint8_t> image = p_.file.image;
    image.resize(kLinkHeaderLength, 0);
    image[0] = 1;
    image[1] = 0;
    image[66] = 0;
    image[68] = static_cast<std::uint8_t>(p_.dacChannel);
    link.SendLinkHeader(image.data());
  }

  // The channels that can be played and marked: a card recording's event-marker channel is not
  // one of them, since its flag bits tell each event mark's kind.
  int PlayableChannels() const { return static_cast<int>(EditionOf(p_.file).displayChannels(p_.file)); }

  void Init(ui::HWND d) {
    const std::int64_t cursor = ComputeCursorOffset(p_.display);
    const bool otherFile = p_.dacFile != p_.file.openRecord.fullPath;
    if (otherFile || p_.dacChannel < 0 || p_.dacChannel >= PlayableChannels()) {
      const int ch = GetSelectedChannel(p_.display.strips, p_.selectedSlot);
      p_.dacChannel = ch >= 0 && ch < PlayableChannels() ? ch : 0;
    }
    if (otherFile) {
      p_.dacFile = p_.file.openRecord.fullPath;
      p_.dacRatio = 1.0;
    }
    // The library is loaded for this opening and knows no rate yet: it is told the recording's
    // own rate times the ratio kept for the file (a file recorded again under the same name
    // plays at its new rate).
    const double interval = p_.file.sampleInterval() / p_.dacRatio;
    if (!SetRate(d, interval)) p_.dacInterval = interval;
    play_.SetRange(cursor, p_.file.view.markerSample, p_.display.layout.K);
    play_.SetChannel(static_cast<unsigned>(p_.dacChannel));
    ui::SetDlgItemText(d, kDacStartTime, TimeText(play_.startPos()));
    ShowRates(d);
    ui::SetDlgItemText(d, kDacChannel, channelText_ = std::to_string(p_.dacChannel + 1));
    ShowStatus(d);
    EnableMarks(d);
    ui::SetFocus(ui::GetDlgItem(d, kDacStart));
  }

  void Stop(ui::HWND d) {
    ui::KillTimer(d, kRefillTimer);
    ShowGaps(d);
  }
  void ShowGaps(ui::HWND d) { ui::SetDlgItemText(d, kGaps, std::to_string(play_.gapsShown())); }

  // A changed ratio and channel applied (Start): false when an entry was refused.
  bool ApplyEntries(ui::HWND d) { return ApplyRatio(d) && ApplyChannel(d); }

  bool ApplyRatio(ui::HWND d) {
    const std::string ratio = ui::GetDlgItemText(d, kDacRatio);
    if (ratio != ratioText_) {
      if (play_.playing()) Pause(d);
      char* end = nullptr;
      const double r = std::strtod(ratio.c_str(), &end);
      if (!(r > 0) || end == ratio.c_str()) {
        MessageById(d, static_cast<PbString>(kMsgInvalidValue));
        ui::SetFocus(ui::GetDlgItem(d, kDacRatio));
        return false;
      }
      p_.dacRatio = r;
      if (SetRate(d, p_.file.sampleInterval() / r)) ShowRates(d);
    }
    return true;
  }

  bool ApplyChannel(ui::HWND d) {
    const std::string channel = ui::GetDlgItemText(d, kDacChannel);
    if (channel != channelText_) {
      if (play_.playing()) Pause(d);
      const long n = std::strtol(channel.c_str(), nullptr, 10);
      if (n < 1 || n > PlayableChannels()) {
        MessageById(d, static_cast<PbString>(kMsgInvalidChannel));
        ui::SetFocus(ui::GetDlgItem(d, kDacChannel));
        return false;
      }
      if (p_.dacChannel != static_cast<int>(n - 1)) {
        p_.dacChannel = static_cast<int>(n - 1);
        SendDacLinkHeader();
      }
      play_.SetChannel(static_cast<unsigned>(p_.dacChannel));
      channelText_ = channel;
      EnableMarks(d);
    }
    return true;
  }

  void Pause(ui::HWND d) {
    play_.Pause();
    Stop(d);
    ShowStatus(d);
  }

  void Command(ui::HWND d, int id) {
    switch (id) {
      case kDacStart: {
        if (!ApplyEntries(d) || play_.playing()) return;
        const std::optional<dac::MarkResult> pending = play_.Start();
        if (!ui::SetTimer(d, kRefillTimer, 1, [this](ui::HWND h, ui::UINT, std::uintptr_t, ui::DWORD) { Tick(h); })) {
          play_.Abort();
          MessageById(d, static_cast<PbString>(kMsgNoTimers));
          return;
        }
        ui::SetDlgItemText(d, kDacStatus, "ACTIVE...");
        ui::SetDlgItemText(d, kGaps, "     ");
        // The mark asked for while stopped, refused or written: told once the refill runs.
        if (pending) ShowMarkResult(d, *pending);
        return;
      }
      case kDacPause:
        Pause(d);
        return;
      case kAbort:
        play_.Abort();
        Stop(d);
        ShowStatus(d);
        return;
      case kDacMarkUp:
      case kDacMarkDown:
        ShowMarkResult(d, play_.Mark(id == kDacMarkUp));
        return;
      case kDacClearMarks:
        // The marks of the channel shown are cleared; a ratio typed meanwhile waits for Start.
        if (!ApplyChannel(d)) return;
        Stop(d);
        ui::SetDlgItemText(d, kDacStatus, "CLEARING MARKS");
        marksChanged_ = true;
        play_.ClearMarks();
        ShowStatus(d);
        return;
      case kAbortGo:
      case kDacExit:
      case ui::IDCANCEL:
        play_.Leave();
        Stop(d);
        goToResume_ = id == kAbortGo;
        ui::EndDialog(d, 0);
        return;
      default:
        return;
    }
  }

  void ShowMarkResult(ui::HWND d, dac::MarkResult r) {
    if (r == dac::MarkResult::kRefused121) MessageById(d, static_cast<PbString>(dac::kMsgChannelOneUp));
    if (r == dac::MarkResult::kRefused57) MessageById(d, MarksText::cannotToggleFirst);
    if (r == dac::MarkResult::kWritten) marksChanged_ = true;
  }

  void Tick(ui::HWND d) {
    const dac::DacPlayback::TickResult r = play_.Tick();
    if (r == dac::DacPlayback::TickResult::kEnded) {
      Stop(d);
      ShowStatus(d);
    } else if (r == dac::DacPlayback::TickResult::kRunning && play_.gapsShown() != shownGaps_) {
      shownGaps_ = play_.gapsShown();
      ShowGaps(d);
    }
  }

  PlaybackProgram& p_;
  ui::HWND window_;
  OpenedDevice& device_;
  MarkEditContext marks_;
  dac::RecordingFile file_;
  dac::DacPlayback play_;
  TimeTextOptions time_;
  std::string ratioText_, channelText_;
  std::uint32_t shownGaps_ = 0;
  bool goToResume_ = false;

 public:
  bool marksChanged_ = false;
};

}  // namespace

int DacPlaybackCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen || !p.display.rings.allocated) return 0;
  // Any scan of the data will do, the last one of a one-channel file too.
  const std::int64_t cursor = ComputeCursorOffset(p.display);
  if (cursor < 0 || cursor >= p.display.layout.totalSampleWords) {
    MessageById(window, MarksText::cursorOutsideData);
    return 0;
  }
  RegisterDacStrings();
  RegisterDacTemplate();
  SaveViewState(p);
  OpenedDevice device;
  if (OpenOutput(p, window, device) != 0) {
    RestoreViewState(p, window);
    return 0;
  }
  DacDialog dialog(p, window, device);
  const bool go = dialog.Run();
  p.buffer.invalidate();  // marks may have changed what the block held
  const bool changed = dialog.marksChanged_;
  const std::int64_t scan = (static_cast<std::int64_t>(dialog.resumePos()) - static_cast<std::int64_t>(p.file.dataStart)) /
                            static_cast<std::int64_t>(std::max<std::uint64_t>(1, p.file.scanBytes));
  device.device.reset();
  p.liveLink.driver().Unload(p.liveLink.active());
  // The output's one-channel header was the last one published: a linked program reads the
  // recording's view again.
  if (p.liveLink.active()) p.liveLink.Publish(LiveViewImage(p), true);
  RestoreViewState(p, window);
  // The marks written show once the view reads the file again where it stands: the columns on
  // screen and the whole-file columns (which the view of a recording that fits the screen is
  // drawn from) are rebuilt. Abort and Go then puts the cursor on the scan the output reached.
  if (changed) RedrawView(p, window);
  if (go) GoToSyncPosition(p, window, scan);
  return 0;
}

}  // namespace kx::pb
