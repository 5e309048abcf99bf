// Test support: the acquisition program's side of a toolbox: the disk buffer's control block,
// the published header, and a main window (with a second one) that records the KivrelSlave
// commands it receives.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "addons/zezadod/toolbox.h"
#include "common/control_block.h"
#include "common/registered_messages.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::zezadod::test {

// Plays the acquisition program for a toolbox under test, without a real driver. Tests write the
// state into the control block at the start of disk_ and into header_, and the toolbox reads them
// through the callbacks of driver(). Both windows share one procedure, which appends slave
// commands to received, and take() pumps the queue to collect them. The callbacks and the
// procedure hold this object's address, so it must stay in place and outlive the toolbox using it.
class FakeAcquisition {
 public:
  FakeAcquisition() : disk_(DISK_HEADER_BYTES + 64) {
    slave_ = ui::RegisterWindowMessage(std::string(kKivrelSlaveMessage));
    ui::WNDCLASS wc;
    wc.lpszClassName = "FakeAcquisition";
    wc.lpfnWndProc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
      if (m == slave_) received.emplace_back(h, static_cast<ui::UINT>(w));
      return ui::DefWindowProc(h, m, w, l);
    };
    // The destructor leaves the class registered with a procedure bound to the old object, so it
    // is removed before this object registers its own.
    ui::UnregisterClass("FakeAcquisition");
    ui::RegisterClass(wc);
    window = ui::CreateWindow("FakeAcquisition", "KX-913 COM3", 0, 0, 0, 10, 10, 0, 0);
    other = ui::CreateWindow("FakeAcquisition", "another window", 0, 0, 0, 10, 10, 0, 0);
    setWindow(window);
  }
  ~FakeAcquisition() {
    ui::DestroyWindow(window);
    ui::DestroyWindow(other);
  }
  AcquisitionControlBlock& cb() { return *reinterpret_cast<AcquisitionControlBlock*>(disk_.data()); }
  void setWindow(ui::HWND w) { cb().acqWindow = w; }
  void set(bool fileOpen, bool recording) {
    setRecordingPath(cb(), fileOpen ? "/data/RUN1.KVR" : "");
    cb().controlFlags = recording ? ControlFlag::RECORDING : 0;
  }
  // Header byte 65 bit 0 grid; byte 105 bit 6 not scrolling; byte 106 bit 0 triggered.
  void setDisplay(bool grid, bool scrolling, bool triggered) {
    header_[65] = grid ? 1 : 0;
    header_[105] = scrolling ? 0 : 0x40;
    header_[106] = triggered ? 1 : 0;
  }
  ToolboxDriver driver() {
    ToolboxDriver d;
    d.gdbfad = [this]() -> std::int16_t* {
      // Counted before the connection is checked, so a failed attempt raises maps without a
      // matching unmap.
      ++maps;
      return connected ? reinterpret_cast<std::int16_t*>(disk_.data() + DISK_HEADER_BYTES) : nullptr;
    };
    d.fdbfad = [this] {
      ++unmaps;
      return 1;
    };
    d.copyHeader = [this](std::int16_t position, void* to, std::uint32_t length, std::uint16_t) -> std::uint16_t {
      // The copy ends with the header: position 100 and length 20 copy 10 of the 110 bytes. The
      // position must not lie beyond the array.
      std::memcpy(to, header_.data() + position, std::min<std::size_t>(length, header_.size() - static_cast<std::size_t>(position)));
      return 0;
    };
    return d;
  }
  std::vector<std::pair<ui::HWND, ui::UINT>> take() {
    // Posted commands reach received only when dispatched. The loop empties the whole queue, so
    // messages for the toolbox's own windows run here too.
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
    auto out = std::move(received);
    received.clear();
    return out;
  }

  ui::HWND window = 0, other = 0;
  bool connected = true;
  int maps = 0, unmaps = 0;
  std::vector<std::pair<ui::HWND, ui::UINT>> received;

 private:
  std::vector<std::uint8_t> disk_;
  std::array<std::uint8_t, 110> header_{};
  ui::UINT slave_ = 0;
};

}  // namespace kx::zezadod::test
