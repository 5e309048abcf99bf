// The screen metrics the playback window is placed and laid out with: screen size (the work
// area, its height plus the caption), frames, the menu and scroll-bar heights (current and
// normal: the sync-hidden view sets the current ones to 0), the caption.
#pragma once

namespace kx::pb {

struct ScreenMetrics {
  int screenWidth = 0;
  int screenHeight = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  int menuHeight = 0;
  int normalMenuHeight = 0;
  int scrollHeight = 0;
  int normalScrollHeight = 0;
  int captionHeight = 0;
};

ScreenMetrics ReadScreenMetrics();

}  // namespace kx::pb
