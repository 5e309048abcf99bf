// The live link: the header of the viewed file, with its cursor, time marker and display
// compression, published through a driver library's published-header service so that the
// programs that follow a driver instance's header follow the playback view. The wish (918, 919)
// survives file changes; the link holds the library and its device until it is ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/live/driver_link.h"

namespace kx::pb {

// Messages of the link's failures.
inline constexpr int kMsgDeviceInUse = 125;         // "Data acquisition device is in use by another application."
inline constexpr int kMsgNoCommunication = 126;     // "Could not communicate with data acquisition device."
inline constexpr int kMsgDriverNotInstalled = 127;  // "Data acquisition device driver was not installed."
inline constexpr int kMsgOldDriver = 128;           // "DAC Playback requires V1.97 or later of ..."

// The view's fields the published image carries.
struct LinkViewFields {
  std::uint32_t cursorScan = 0;
  std::uint32_t markerScan = 0;
  bool markerOn = false;
  std::int32_t compression = 1;  // or minus the expansion factor when expanded
  int paneSixteenths = 0;        // byte 108 bits 0-5 (0 when the lower pane is removed)
};

// The published image: the header image (header and channel records) in kLinkHeaderLength
// bytes, with the cursor's scan at 48, the marker's at 52, bit 3 of byte 64 set while the marker
// is on, the compression at 44 and the pane size in bits 0-5 of byte 108.
std::vector<std::uint8_t> LinkHeaderImage(const std::vector<std::uint8_t>& headerImage, const LinkViewFields& view);

struct LiveLinkSettings {
  std::string libraryOption;  // "-D"
  int deviceNumber = -1;      // "-N"
  int boardKind = 0;          // parameter byte 42
  bool ntPlatform = true;
};

struct LinkResult {
  bool linked = false;
  int message = 0;  // the message the caller shows (0: none)
};

class LiveLink {
 public:
  bool wanted = false;  // set by 918, cleared by 919
  bool active() const { return published_ != nullptr; }
  DriverLink& driver() { return driver_; }
  const DriverLink& driver() const { return driver_; }
  int boardKind() const { return boardKind_; }
  int boardPort() const { return boardPort_; }

  // LinkLiveAcquisition: binds the library, opens the device, publishes `image` and keeps the
  // published header's address. Nothing without a library of the board kind 8 (unless one is
  // loaded already); the library is freed again whenever the link does not come up.
  LinkResult Link(const LiveLinkSettings& settings, const std::vector<std::uint8_t>& image);
  // Publishes the image when the link is active and it differs from the last one published (or
  // always with `force`); true when it was sent.
  bool Publish(const std::vector<std::uint8_t>& image, bool force = false);
  // The link ended as 919 ends it: the header withdrawn, kx_close, the library freed.
  void End();

 private:
  DriverLink driver_;
  const void* published_ = nullptr;  // the published copy's address in this process
  std::vector<std::uint8_t> last_;
  int boardKind_ = 0, boardPort_ = 0;
};

}  // namespace kx::pb
