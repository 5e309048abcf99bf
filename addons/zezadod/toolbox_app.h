// ZEZADOD's application: one toolbox per desktop (by its window title), the driver library named
// by the command line, an empty document and grey view in a frame without menu or status line
// that stays on top and is sized to its docked tool bars ("Control" and "Format"), the poll every
// 250 ms, the close request KivrelSlave 1300 and the closing notice 1301 to the acquisition
// program.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addons/framework/doc_view.h"
#include "addons/framework/tool_bar.h"
#include "addons/zezadod/toolbox.h"

namespace kx::zezadod {

inline constexpr char kFrameClass[] = "ZezaDodFrame";
inline constexpr std::uintptr_t kPollTimer = 1;
inline constexpr ui::UINT kPollMs = 250;
inline constexpr int kDockedWidth = 258;
inline constexpr int kUndockedWidth = 150;

// The document holds no data; its file commands do nothing.
class ToolboxDoc : public addons::Document {
 public:
  bool Load(const std::vector<std::uint8_t>&) override { return false; }
  std::vector<std::uint8_t> Save() const override { return {}; }
};

// The view paints itself light grey.
class ToolboxView : public addons::View {
 public:
  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) override;
};

struct ToolboxApp {
  LoadedDriver driver;
  std::unique_ptr<Toolbox> toolbox;
  ToolboxDoc doc;
  ToolboxView view;
  std::unique_ptr<addons::ToolBar> control;
  std::unique_ptr<addons::ToolBar> format;
  std::unique_ptr<addons::Frame> frame;
};

// The start: false ends the program (another toolbox is on screen, or the frame could not be
// made). `driver`: entry points to use instead of loading the library (tests).
bool ToolboxInitInstance(ToolboxApp& app, const std::vector<std::string>& arguments,
                         std::optional<ToolboxDriver> driver = std::nullopt);
// The timer tick: the poll (or a held tick), the docked-bar count, the end when both bars are hidden.
void OnToolboxTimer(ToolboxApp& app);
// Sizes the frame to the docked tool bars.
void FitToToolbars(ToolboxApp& app);
// The frame's outer size for `docked` bars.
ui::SIZE ToolboxFrameSize(int docked, int toolbarHeight);
// The whole program; the exit code.
int RunZezadod(const std::vector<std::string>& arguments);

}  // namespace kx::zezadod
