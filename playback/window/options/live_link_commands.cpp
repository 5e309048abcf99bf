// Commands 905, 918 and 919, and the live link's part in opening a file and ending the program.
#include "playback/window/options/live_link_commands.h"

#include <algorithm>
#include <map>
#include <string>

#include "playback/file/message_boxes.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/view_calls.h"
#include "platform/os_version.h"
#include "ui/window/menu.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

// Connects the window's commands and file opening to the live link, which publishes a header image
// describing the current view. The user's wish (`wanted`) is kept apart from the link's real state
// (`active()`), so a wish made without a suitable file is met by LiveLinkAfterOpen later. Each
// publication goes through LiveViewImage, which rebuilds the image from the file, the cursor and
// the layout.
bool NtPlatform() {
  plat::OSVERSIONINFO info;
  // A failed version query counts as NT.
  return !plat::GetVersionEx(&info) || info.dwPlatformId == plat::VER_PLATFORM_WIN32_NT;
}

// The two items show opposite marks and follow the wish, not the link, so Enable stays checked
// even when linking failed.
void CheckWish(PlaybackProgram& p) {
  if (!p.mainWindow) return;
  const ui::HMENU menu = ui::GetMenu(p.mainWindow);
  ui::CheckMenuItem(menu, kCmdEnableLink, ui::MF_BYCOMMAND | (p.liveLink.wanted ? ui::MF_CHECKED : ui::MF_UNCHECKED));
  ui::CheckMenuItem(menu, kCmdDisableLink, ui::MF_BYCOMMAND | (p.liveLink.wanted ? ui::MF_UNCHECKED : ui::MF_CHECKED));
}

// LinkLiveAcquisition with the program's settings; its message shown, the pane repainted when
// the link did not come up.
void MakeLink(PlaybackProgram& p, ui::HWND window) {
  const LiveLinkSettings settings{p.driverLibrary, p.deviceNumber, p.parameters.boardKind, NtPlatform()};
  const LinkResult r = p.liveLink.Link(settings, LiveViewImage(p));
  // Message 0 means there is nothing to tell, so a link can fail without a box.
  if (r.message != 0) MessageById(window, static_cast<PbString>(r.message));
  if (!r.linked) {
    const DisplayLayout& l = p.display.layout;
    const ui::RECT pane{0, l.paneTop, l.clientWidth, l.clientHeight};
    ui::InvalidateRect(window, &pane, false);
  }
}

}  // namespace

std::vector<std::uint8_t> LiveViewImage(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  const std::int64_t n = std::max(1, l.channels);
  // Works on a copy; the open file's own image is not altered by publishing.
  std::vector<std::uint8_t> image = p.file.image;
  if (image.size() > 64) image[64] = p.file.view.displayOptions;
  LinkViewFields view;
  // Sample positions count all channels, so dividing by the channel count gives the scan: with 2
  // channels, sample 2001 lies in scan 1000. The minimum of 1 above prevents a division by zero.
  view.cursorScan = static_cast<std::uint32_t>(p.display.cursor.cursorSample / n);
  view.markerScan = static_cast<std::uint32_t>(p.file.view.markerSample / n);
  view.markerOn = p.timeMarkerOn;
  // One signed number carries both directions: an expansion of 2 is sent as -2, a compression of 4
  // as 4.
  view.compression = l.E > 1 ? -l.E : l.K;
  view.paneSixteenths = l.paneSixteenths;
  return LinkHeaderImage(image, view);
}

void PublishLiveView(PlaybackProgram& p) {
  if (p.liveLink.active() && p.fileOpen) p.liveLink.Publish(LiveViewImage(p));
}

void LiveLinkAfterOpen(PlaybackProgram& p, ui::HWND window) {
  if (p.liveLink.active()) {
    // The wish is not cleared here, so an ordinary file opened later can be linked again.
    if (p.file.isPacked()) p.liveLink.End();
    else p.liveLink.Publish(LiveViewImage(p), true);
  } else if (p.liveLink.wanted && !p.file.isPacked()) {
    MakeLink(p, window);
  }
}

void EndLiveLink(PlaybackProgram& p) { p.liveLink.End(); }

int LiveLinkCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdEnableLiveDisplay:
      p.file.view.displayOptions ^= kDisplayLive;
      DrawStatusText(p, window);
      RefreshTitleAndMenus(p);
      PublishLiveView(p);
      break;
    case kCmdEnableLink:
      // Set before the file check below, so the wish is recorded even with no file or a packed
      // one.
      p.liveLink.wanted = true;
      CheckWish(p);
      if (!p.fileOpen || p.file.isPacked()) break;
      ComputeCursorOffset(p.display);
      if (!p.liveLink.active()) MakeLink(p, window);
      else p.liveLink.Publish(LiveViewImage(p), true);
      break;
    case kCmdDisableLink:
      // Must change before CheckWish, which reads it for the marks.
      p.liveLink.wanted = false;
      CheckWish(p);
      p.liveLink.End();
      break;
    default:
      break;
  }
  return 0;
}

void RegisterLiveLinkStrings() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {125, "Data acquisition device is in use by another application."},
      {126, "Could not communicate with data acquisition device."},
      {127, "Data acquisition device driver was not installed."},
      {128, "DAC Playback requires V1.97 or later of KIVREL/812 or 812 series SDK."},
  };
  ui::RegisterStrings(kTexts);
}

}  // namespace kx::pb
