// The remote-control toolbox's state and commands, apart from its windows: the driver library's
// entry points it calls, the poll that reads the acquisition program's state from the disk
// buffer's control block and the published header, the table of its 18 buttons (command id,
// tip, the acquisition command it posts, when it is enabled and when it shows pressed), and the
// commands that post KivrelSlave to the acquisition program's main window.
//
// Fields read: control block byte 0 bit 1 (recording), the u32 window at 20 (the acquisition
// main window, 0 none) and the first byte of the recording path at 1260 (a file is open);
// header byte 65 bit 0 (grid), byte 105 bit 6 (set: not scrolling), byte 106 bit 0 (set:
// triggered, clear: oscilloscope).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "addons/framework/command_table.h"
#include "addons/framework/tool_image.h"
#include "platform/dynamic_library.h"
#include "ui/base/win_types.h"

namespace kx::zezadod {

inline constexpr char kToolboxTitle[] = "Kivrel ZezaDod";
inline constexpr char kDefaultLibrary[] = "kx2s32.dll";
inline constexpr std::size_t kLibraryNameChars = 31;

// The driver library's entry points; an absent one is skipped.
struct ToolboxDriver {
  std::function<std::int16_t*()> gdbfad;            // the disk buffer's sample area (mapped)
  std::function<int()> fdbfad;                      // unmaps it
  std::function<std::uint16_t(std::int16_t, void*, std::uint32_t, std::uint16_t)> copyHeader;
  std::function<bool(const char*)> hasExport;       // looks up an optional export
};

// The loaded library and its bound entry points (empty ones when it did not load). The entries
// refer to the library where it lies: it stays in place while they are used.
struct LoadedDriver {
  plat::Library library;
  ToolboxDriver entries;
};
void LoadToolboxDriver(const std::string& name, LoadedDriver& into);

// The library named by the command line's tail: the default without one; none (empty) when
// the tail does not fit its 31 characters.
std::string LibraryFromCommandLine(const std::string& tail);

struct ToolboxState {
  std::array<std::uint8_t, 106> header{};  // published header bytes 4 to 109
  int toolbarHeight = 40;
  int clientWidth = 258;
  bool connected = false;
  bool recording = false;
  bool fileOpen = false;
  int skipTicks = 0;
  int docked = 2;
  ui::HWND acqWindow = 0;  // 0: no addressee (none read yet, or the control block names none)
  bool alive = true;
  bool scrollMode = false, oscMode = false, trigMode = false;
  bool inputAttached = false;
  bool gridOn = false;
};

enum class Enabled : std::uint8_t { idle, connected, connectedNotRecording };
enum class Pressed : std::uint8_t { never, fileOpen, recording, grid, scroll, oscilloscope, triggered };

struct ToolboxButton {
  ui::UINT id;
  const char* tip;
  const char* label;
  ui::UINT posts;
  Enabled enabled;
  Pressed pressed;
  const addons::ToolImage* image;
};
inline constexpr std::size_t kButtonsPerBar = 9;
// The "Control" bar's buttons, then the "Format" bar's.
const std::array<ToolboxButton, 2 * kButtonsPerBar>& ToolboxButtons();

inline constexpr ui::UINT ID_OPEN_CLOSE = 32782, ID_START_STOP = 32783, ID_GRID = 32780, ID_SCROLL = 32775,
                          ID_CALIBRATION = 32792, ID_EXPAND = 32787;
inline constexpr int kSkipTicksAfterCommand = 4;

class Toolbox {
 public:
  explicit Toolbox(ToolboxDriver driver);

  ToolboxState& state() { return state_; }
  const ToolboxState& state() const { return state_; }
  // The poll; `setTitle` gets the acquisition window's title when one is named.
  void RefreshStatus();
  // A timer tick's first step: a skipped tick while a command's state is held, else the poll.
  void Tick();
  // Runs a button's command.
  void Command(ui::UINT id);
  addons::CommandState StateOf(const ToolboxButton& button) const;
  // Posts KivrelSlave `command` (lParam 0) to the acquisition window, when one is known.
  void Post(ui::UINT command) const;
  // The driver library is released (the frame's end): no call goes through it any more.
  void ReleaseDriver() { driver_ = {}; }

  std::function<void(const std::string&)> setTitle;

 private:
  // The control block of a mapped disk buffer; nothing (not connected) when it is not mapped.
  const std::uint8_t* MapControlBlock();
  void Unmap();
  void CopyHeader();

  ToolboxDriver driver_;
  ToolboxState state_;
  ui::UINT slave_ = 0;
};

}  // namespace kx::zezadod
