// The toolbox's poll, button table and commands (see toolbox.h).
#include "addons/zezadod/toolbox.h"

#include <cstring>

#include "addons/zezadod/toolbox_images.h"
#include "common/control_block.h"
#include "common/registered_messages.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"

namespace kx::zezadod {
namespace {

// A result of gdbfad below this means that no disk buffer could be mapped.
constexpr std::uintptr_t kLowestBufferAddress = 0x10000;
constexpr std::int16_t kHeaderPosition = 4;
constexpr std::size_t kTitleChars = 31;

// Header bytes by their offset in the published header (the copy starts at byte 4).
std::uint8_t HeaderByte(const ToolboxState& s, std::size_t offset) { return s.header[offset - kHeaderPosition]; }

// Control-block fields, read where another process writes them.
bool RecordingIn(const std::uint8_t* cb) {
  const volatile std::uint8_t* flags = cb + offsetof(AcquisitionControlBlock, controlFlags);
  return (*flags & ControlFlag::RECORDING) != 0;
}
bool FileOpenIn(const std::uint8_t* cb) { return cb[offsetof(AcquisitionControlBlock, recordingPath)] != 0; }

}  // namespace

void LoadToolboxDriver(const std::string& name, LoadedDriver& d) {
  d.entries = {};
  d.library.close();
  if (name.empty()) return;
  d.library = plat::Library::Load(name);
  if (!d.library) return;
  const plat::Library* lib = &d.library;
  if (auto f = lib->proc<std::int16_t* (*)()>("gdbfad")) d.entries.gdbfad = f;
  if (auto f = lib->proc<plat::BOOL (*)()>("fdbfad")) d.entries.fdbfad = [f] { return static_cast<int>(f()); };
  if (auto f = lib->proc<std::uint16_t (*)(std::int16_t, void*, std::uint32_t, std::uint16_t)>("kx_copy_header")) {
    d.entries.copyHeader = f;
  }
  d.entries.hasExport = [lib](const char* export_name) { return lib->GetProcAddress(export_name) != nullptr; };
}

std::string LibraryFromCommandLine(const std::string& tail) {
  if (tail.empty()) return kDefaultLibrary;
  // A name cut short would name another library; a name with its folder (the private driver
  // copy the acquisition program makes for a USB instance) is a path and is taken whole.
  if (tail.size() > kLibraryNameChars && tail.find('/') == std::string::npos) return {};
  return tail;
}

const std::array<ToolboxButton, 2 * kButtonsPerBar>& ToolboxButtons() {
  using E = Enabled;
  using P = Pressed;
  static const std::array<ToolboxButton, 2 * kButtonsPerBar> buttons = {{
      {32789, "Open Reference File", "Ref", AcqCommand::OpenReferenceFile, E::idle, P::never, &kOpenReferenceImage},
      {ID_OPEN_CLOSE, "Open/Close File ", "File", AcqCommand::Open, E::connectedNotRecording, P::fileOpen, &kOpenCloseImage},
      {ID_START_STOP, "Start/Stop Recording", "Rec", AcqCommand::Record, E::connected, P::recording, &kRecordImage},
      {32784, "Enable Channels", "Chn", AcqCommand::Channels, E::idle, P::never, &kEnableChannelsImage},
      {32790, "Channel Setup", "Set", AcqCommand::ChannelSettings, E::idle, P::never, &kChannelSetupImage},
      {ID_CALIBRATION, "Calibration", "Cal", AcqCommand::FixedCalibration, E::connected, P::never, &kCalibrationImage},
      {32779, "Sample Rate", "Rate", AcqCommand::SampleRate, E::idle, P::never, &kSampleRateImage},
      {32772, "Waveform Compression", "Cmp", AcqCommand::Compression, E::connected, P::never, &kCompressionImage},
      {32778, "Commented Event Marker", "Mrk", AcqCommand::InsertCommentedMark, E::connected, P::never, &kEventMarkerImage},
      {ID_GRID, "Show/Hide Grid", "Grid", AcqCommand::Grids, E::connected, P::grid, &addons::kGridImage},
      {32781, "Change Palette", "Pal", AcqCommand::UserPalette, E::connected, P::never, &kPaletteImage},
      {ID_EXPAND, "Expand Waveform 2X", "x2", AcqCommand::Grow, E::connected, P::never, &kExpandImage},
      {32788, "Shrink Waveform 2X", "/2", AcqCommand::Shrink, E::connected, P::never, &kShrinkImage},
      {32773, "Shift Waveform Up", "Up", AcqCommand::WaveformUp10, E::connected, P::never, &kShiftUpImage},
      {32774, "Shift Waveform Down", "Dn", AcqCommand::WaveformDown10, E::connected, P::never, &kShiftDownImage},
      {ID_SCROLL, "Scroll Mode", "Scr", AcqCommand::ScrollMode, E::connected, P::scroll, &kScrollModeImage},
      {32776, "Oscilloscope Mode", "Osc", AcqCommand::OscilloscopeMode, E::connected, P::oscilloscope, &kOscModeImage},
      {32777, "Triggered Mode", "Trg", AcqCommand::Command1069, E::idle, P::triggered, &kTriggeredModeImage},
  }};
  return buttons;
}

Toolbox::Toolbox(ToolboxDriver driver)
    : driver_(std::move(driver)), slave_(ui::RegisterWindowMessage(std::string(kKivrelSlaveMessage))) {}

const std::uint8_t* Toolbox::MapControlBlock() {
  if (!driver_.gdbfad) return nullptr;
  const std::int16_t* samples = driver_.gdbfad();
  if (reinterpret_cast<std::uintptr_t>(samples) < kLowestBufferAddress) {
    state_.connected = false;
    return nullptr;
  }
  state_.connected = true;
  const std::uint8_t* cb = reinterpret_cast<const std::uint8_t*>(samples) - DISK_HEADER_BYTES;
  // The window the block names now: a program started again since the last poll has another
  // window, and a command posted to the old one would be lost. Without a named window the
  // commands have no addressee: they are never sent to every window, where another
  // instrument's acquisition program would run them.
  std::uint32_t window = 0;
  std::memcpy(&window, cb + offsetof(AcquisitionControlBlock, acqWindow), sizeof window);
  state_.acqWindow = window;
  return cb;
}

void Toolbox::Unmap() {
  if (driver_.fdbfad) driver_.fdbfad();
}

void Toolbox::CopyHeader() {
  if (driver_.copyHeader) driver_.copyHeader(kHeaderPosition, state_.header.data(), state_.header.size(), 0);
}

void Toolbox::RefreshStatus() {
  const std::uint8_t* cb = MapControlBlock();
  if (!cb) return;
  if (!state_.inputAttached) {
    // An acquisition thread to share input state with is offered by no driver library of this
    // system; the look-up is made once.
    if (driver_.hasExport) driver_.hasExport("GetAcqThreadId");
    state_.inputAttached = true;
  }
  if (state_.acqWindow != 0 && setTitle) setTitle(ui::GetWindowText(state_.acqWindow).substr(0, kTitleChars));
  state_.recording = RecordingIn(cb);
  state_.fileOpen = FileOpenIn(cb);
  CopyHeader();
  const bool notScrolling = (HeaderByte(state_, 105) & 0x40) != 0;
  const bool triggered = (HeaderByte(state_, 106) & 0x01) != 0;
  state_.scrollMode = !notScrolling;
  state_.oscMode = notScrolling && !triggered;
  state_.trigMode = notScrolling && triggered;
  state_.gridOn = (HeaderByte(state_, 65) & 0x01) != 0;
  Unmap();
}

void Toolbox::Tick() {
  if (state_.skipTicks > 0) {
    --state_.skipTicks;
  } else {
    RefreshStatus();
  }
}

void Toolbox::Post(ui::UINT command) const {
  if (state_.acqWindow != 0) ui::PostMessage(state_.acqWindow, slave_, command, 0);
}

void Toolbox::Command(ui::UINT id) {
  const ToolboxButton* button = nullptr;
  for (const ToolboxButton& b : ToolboxButtons())
    if (b.id == id) button = &b;
  if (!button) return;
  switch (id) {
    case ID_OPEN_CLOSE: {
      const std::uint8_t* cb = MapControlBlock();
      if (!cb) return;
      if (FileOpenIn(cb)) {
        Post(AcqCommand::Close);
        state_.skipTicks = kSkipTicksAfterCommand;
        state_.fileOpen = false;
      } else {
        Post(AcqCommand::Open);
      }
      Unmap();
      return;
    }
    case ID_START_STOP: {
      const std::uint8_t* cb = MapControlBlock();
      if (!cb) return;
      if (RecordingIn(cb)) {
        Post(AcqCommand::Stop);
        state_.recording = false;
      } else {
        Post(AcqCommand::Record);
        state_.recording = true;
        state_.fileOpen = true;
      }
      state_.skipTicks = kSkipTicksAfterCommand;
      Unmap();
      return;
    }
    case ID_GRID:
      if (MapControlBlock()) Unmap();
      CopyHeader();
      state_.gridOn = (HeaderByte(state_, 65) & 0x01) != 0;
      Post(AcqCommand::Grids);
      state_.gridOn = !state_.gridOn;
      state_.skipTicks = kSkipTicksAfterCommand;
      return;
    case ID_SCROLL:
      if (MapControlBlock()) Unmap();
      Post(AcqCommand::ScrollMode);
      state_.scrollMode = !state_.scrollMode;
      if (state_.scrollMode) {
        state_.skipTicks = kSkipTicksAfterCommand;
        state_.oscMode = state_.trigMode = false;
      }
      return;
    default:
      // Sent to the window the control block names at the click, as Open/Close and Start/Stop are.
      if (MapControlBlock()) Unmap();
      Post(button->posts);
      return;
  }
}

addons::CommandState Toolbox::StateOf(const ToolboxButton& b) const {
  const ToolboxState& s = state_;
  const bool idle = s.connected && !s.fileOpen && !s.recording;
  addons::CommandState st;
  switch (b.enabled) {
    case Enabled::idle: st.enabled = idle; break;
    case Enabled::connected: st.enabled = s.connected; break;
    case Enabled::connectedNotRecording: st.enabled = s.connected && !s.recording; break;
  }
  switch (b.pressed) {
    case Pressed::never: st.checked = false; break;
    case Pressed::fileOpen: st.checked = s.fileOpen; break;
    case Pressed::recording: st.checked = s.recording; break;
    case Pressed::grid: st.checked = s.gridOn; break;
    case Pressed::scroll: st.checked = s.scrollMode; break;
    case Pressed::oscilloscope: st.checked = s.oscMode; break;
    case Pressed::triggered: st.checked = s.trigMode; break;
  }
  return st;
}

}  // namespace kx::zezadod
