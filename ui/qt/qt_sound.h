// The desktop's side of the recorded sound service under the Qt host: beeps ring the desktop's
// bell, and a sound played with SND_LOOP rings it once a second until the next PlaySound (an
// empty name stops it). Sound files are not decoded: this build of the toolkit has no audio
// output, so the desktop's bell stands in for them.
#pragma once

#include <memory>

namespace ui::qthost {

class DesktopSounds {
 public:
  DesktopSounds();   // installs itself as the sound player
  ~DesktopSounds();  // and removes itself
  DesktopSounds(const DesktopSounds&) = delete;
  DesktopSounds& operator=(const DesktopSounds&) = delete;

 private:
  struct Impl;
  std::shared_ptr<Impl> d_;
};

}  // namespace ui::qthost
