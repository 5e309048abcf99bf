// OnCreatePlayback and the splash.
#include "playback/window/program/startup.h"

#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/ticks.h"
#include "playback/display/bitmap_files.h"
#include "playback/file/message_boxes.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/file_names.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/program/placement.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/program/startup_files.h"
#include "playback/window/program/window_strings.h"
#include "ui/bus/message_bus.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/font.h"
#include "ui/window/accelerator.h"
#include "ui/window/controls.h"
#include "ui/window/menu.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

constexpr plat::DWORD kSplashMs = 1000;

// The display font: the first screen raster "Courier" whose widest character is 8 or 9 pixels,
// the cell the status line and the label column are laid out for (a wider cell pushes the
// status line's time field out of the window at the stored widths). Without one, the scalable
// fixed-pitch face.
std::shared_ptr<const ui::Font> DisplayFont() {
  for (const ui::EnumeratedFont& f : ui::enumerateFonts("Courier")) {
    const int widest = f.font->metrics().tmMaxCharWidth;
    if (f.raster && !f.device && (widest == 8 || widest == 9)) return f.font;
  }
  ui::LogFont lf;
  lf.lfFaceName = "Courier";
  lf.lfPitchAndFamily = ui::FIXED_PITCH;
  return ui::createFont(lf);
}

void MeasureFont(PlaybackProgram& p) {
  p.statusFont = DisplayFont();
  // The strips' user annotations are drawn in it from the open file.
  p.display.annotationText = StripAnnotations(p);
  p.display.annotationFont = p.statusFont;
  ui::Surface probe = ui::Surface::colour(8, 8);
  ui::DC dc(probe);
  dc.selectFont(p.statusFont);
  const ui::Size size = dc.getTextExtent("0123456789");
  const int w = std::max(1, size.cx / 10);
  const int h = std::max(1, size.cy);
  DisplayLayout& l = p.display.layout;
  l.textHeight = h;
  l.charWidth = w;
  l.readoutWidth = 11 * w;
  l.scrollBarHeight = p.metrics.scrollHeight;
}

// The name on the command line, after the options; "*" and the options were taken.
std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return text;
}

bool HasPattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

}  // namespace

void ShowPlaybackSplash(ui::HWND owner) {
  const ui::HWND splash = ui::CreateWindow("static", "", ui::WS_POPUP | ui::WS_VISIBLE | ui::SS_WHITERECT, 0, 20, 640,
                                           300, owner, 0);
  if (!splash) return;
  ui::UpdateWindow(splash);
  if (ui::DC* dc = ui::GetDC(splash)) {
    // The picture beside the program when it is there; without it the product's name.
    LoadedPicture picture;
    const bool loaded = LoadBitmapFile(picture, plat::ProgramFolder() + "VORNAKPV.BMP", {}) != 0;
    dc->fillRect({0, 0, 640, 300}, ui::Brush::solid(ui::RGB(0xFF, 0xFF, 0xFF)));
    dc->frameRect({0, 0, 640, 300}, ui::Brush::solid(ui::RGB(0, 0, 0)));
    dc->setBkColor(ui::RGB(0xFF, 0xFF, 0xFF));
    dc->setTextColor(ui::RGB(0, 0, 0));
    if (loaded) {
      PaintLoadedPicture(*dc, picture, -14, -16);
      FreeDib(picture);
    } else {
      dc->textOut(108, 50, std::string("KIVREL") + LoadPlaybackText(owner, kStrPlaybackWord));
    }
    dc->textOut(20, 204 + 32 * (loaded ? 1 : 0), LoadPlaybackText(owner, kStrVersion));
    ui::ReleaseDC(splash, dc);
  }
  // The real tick count (a test host may drive the window layer's clock).
  const plat::DWORD start = plat::GetTickCount();
  while (plat::GetTickCount() - start < kSplashMs) plat::Sleep(10);
  ui::DestroyWindow(splash);
}

int OnCreatePlayback(PlaybackProgram& p, ui::HWND window) {
  p.mainWindow = window;
  ui::AppendMenu(ui::GetSystemMenu(window, false), ui::MF_SEPARATOR, 0);
  ui::AppendMenu(ui::GetSystemMenu(window, false), ui::MF_STRING, kSysCmdAlwaysOnTop,
                 LoadPlaybackText(window, kStrAlwaysOnTop));
  p.metrics = ReadScreenMetrics();
  MeasureFont(p);
  // The main scroll bar under the status line and the lower pane's (control id 1), both hidden
  // until the layout places them.
  p.scrollBar = ui::CreateWindow("Scrollbar", "", ui::DWORD{ui::WS_CHILD} | ui::SBS_HORZ, 0, 0, 0, 0, window, 0);
  p.paneScrollBar = ui::CreateWindow("Scrollbar", "", ui::DWORD{ui::WS_CHILD} | ui::SBS_HORZ, 0, 0, 0, 0, window, 1);
  const ui::HMENU menu = ui::GetMenu(window);
  p.menuBar = menu;
  ui::DeleteMenu(menu, kCmdEnableLink, ui::MF_BYCOMMAND);
  ui::DeleteMenu(menu, kCmdDisableLink, ui::MF_BYCOMMAND);
  p.menu = MenuStates{};
  p.baseTitle = ui::GetWindowText(window);

  // Step 10: the parameter file.
  if (!ReadParameterFile(window, p.parameters)) {
    return -1;
  }
  // The slot probe of the old plug-in board needs raw port access: there is no such board here,
  // so the board's base is the stored word.
  if (!(p.parameters.playbackOptions & 0x80)) ui::DeleteMenu(menu, kCmdRawUnsignedData, ui::MF_BYCOMMAND);

  // Step 11: the command line.
  const PlaybackCommandLine line = ParsePlaybackCommandLine(CommandLineText(p.arguments));
  p.driverLibrary = line.driverLibrary;
  p.deviceNumber = line.deviceNumber;
  p.followMode = line.follow;
  std::string name = line.name;
  if (line.follow && !name.empty() && name.front() == '*') {
    const auto autoName = ReadAutoRecordName(window, p.parameters.path);
    if (!autoName) return 1;  // the window stays, without a file
    name = *autoName;
  }
  p.commandLine = name;

  // Step 12: the wheel.
  ui::UINT lines = 3;
  if (ui::SystemParametersInfo(ui::SPI_GETWHEELSCROLLLINES, 0, &lines)) p.wheelLines = static_cast<int>(lines);

  // Step 13: the splash when no file is named.
  if (name.empty() || HasPattern(name)) ShowPlaybackSplash(window);

  // Step 14: an edition that does not synchronise registers none of the three.
  if (p.edition->synchronises) {
    p.msgSync = ui::RegisterWindowMessage("KivrelSync");
    p.msgCmd = ui::RegisterWindowMessage("KivrelCmd");
    p.msgTime = ui::RegisterWindowMessage("KivrelTime");
  }

  // Step 15: the first file. A name whose extension is longer than three characters is opened
  // as given (names differ in every character here, so a shortened extension would name another
  // file); its extension becomes the one the Open dialog offers.
  std::string pattern = "*.KVR";
  if (!name.empty() && !HasPattern(name)) {
    if (plat::ExtensionPart(name).size() > 4) {
      FileNameContext names = WindowFileNames(p);
      SaveLastExtension(window, FileKind::Input, name, names);
    }
    if (OpenDataFile(p, name) == 0) return 0;
  } else if (HasPattern(name)) {
    pattern = name;
  }
  // Step 16: the Open dialog until a file opens or it is cancelled.
  for (;;) {
    const std::string chosen = RunOpenDialog(p, window, LoadPlaybackText(window, kStrOpenTitleStartup), pattern);
    if (chosen.empty()) {
      return -1;
    }
    CloseDataFile(p);
    if (OpenDataFile(p, chosen) == 0) return 0;
    pattern.clear();
  }
}

}  // namespace kx::pb
