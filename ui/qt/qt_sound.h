// The desktop's side of the recorded sound service under the Qt host: beeps ring the desktop's
// bell; a sound file played with PlaySound goes to the sound device (Qt Multimedia's sound
// effect, asynchronous, looping with SND_LOOP) until the next PlaySound (an empty name stops it).
// Only where no sound device exists, or the file cannot be played, does the bell stand in: once,
// and once a second with SND_LOOP; a file the device could not play rings the bell every time
// it is asked for again.
#pragma once

#include <functional>
#include <memory>

namespace ui::qthost {

class DesktopSounds {
 public:
  // Installs itself as the sound player; `hasDevice` says whether a sound device exists (by
  // default the toolkit's list of audio outputs; tests stand a list in).
  explicit DesktopSounds(std::function<bool()> hasDevice = {});
  ~DesktopSounds();  // and removes itself
  DesktopSounds(const DesktopSounds&) = delete;
  DesktopSounds& operator=(const DesktopSounds&) = delete;

  // What plays now (for tests): a file through the sound device, or the bell's loop.
  bool playsFile() const;
  bool bellLoops() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> d_;
};

}  // namespace ui::qthost
