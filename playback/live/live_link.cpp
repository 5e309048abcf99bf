// LinkLiveAcquisition, the published image and the end of the link.
#include "playback/live/live_link.h"

#include <algorithm>
#include <cstring>

namespace kx::pb {

namespace {

// Copies the value's bytes in the machine's own byte order. Nothing checks the bounds, so `at`
// plus the value's size must stay within the image.
template <typename T>
void Put(std::vector<std::uint8_t>& image, std::size_t at, T value) {
  std::memcpy(image.data() + at, &value, sizeof value);
}

}  // namespace

// A shorter header is padded with zeros and a longer one cut, so the result has kLinkHeaderLength
// bytes whatever came in.
std::vector<std::uint8_t> LinkHeaderImage(const std::vector<std::uint8_t>& headerImage, const LinkViewFields& view) {
  std::vector<std::uint8_t> image(kLinkHeaderLength, 0);
  std::copy_n(headerImage.begin(), std::min<std::size_t>(headerImage.size(), kLinkHeaderLength), image.begin());
  Put<std::int32_t>(image, 44, view.compression);
  Put<std::uint32_t>(image, 48, view.cursorScan);
  Put<std::uint32_t>(image, 52, view.markerScan);
  image[64] = static_cast<std::uint8_t>(view.markerOn ? image[64] | 0x08 : image[64] & ~0x08);
  // The top two bits belong to another field and stay: 0x85 with a pane size of 0 becomes 0x80.
  image[108] = static_cast<std::uint8_t>((image[108] & 0xC0) | (view.paneSixteenths & 0x3F));
  return image;
}

LinkResult LiveLink::Link(const LiveLinkSettings& settings, const std::vector<std::uint8_t>& image) {
  // An active link reports success without sending `image`; a changed view goes out through
  // Publish.
  if (active()) return {true, 0};
  if (settings.boardKind != 8 && !driver_.loaded()) return {};
  if (!driver_.Load(settings.libraryOption, settings.ntPlatform)) return {};
  const bool longKind = driver_.choice().longKind;
  if (!driver_.HasBoardQuery() && !longKind) {
    driver_.Release();
    return {false, kMsgOldDriver};
  }
  if (!driver_.BindLinkExports()) {
    driver_.Release();
    return {};
  }
  driver_.ReadInfo();
  const std::int32_t opened = driver_.OpenDevice(settings.deviceNumber);
  int message = 0;
  if (opened == kOpenInUse) {
    // Index 13 is the first version digit in "SDK VERSION  3.64", so a zero there means ReadInfo
    // found no version text. That is why ReadInfo runs before the open.
    message = kMsgDeviceInUse;
  } else if (driver_.info().sdkVersion[13] == 0) {
    // Without a version text the open's result is checked; with one it is not.
    if (opened == kOpenNotInstalled) message = kMsgDriverNotInstalled;
    else if (opened != kOpenDone) message = kMsgNoCommunication;
    else driver_.ReadInfo();
  }
  if (message != 0) {
    driver_.Release();
    return {false, message};
  }
  if (!longKind) {
    const DriverLink::BoardQuery board = driver_.QueryBoard();
    boardKind_ = board.kind;
    boardPort_ = board.port;
  }
  driver_.SendLinkHeader(image.data());
  last_ = image;
  // This address doubles as the active flag that Publish and a later Link test.
  published_ = driver_.PublishedHeader();
  if (!active()) End();  // nothing was published: the device and the library are let go
  return {active(), 0};
}

bool LiveLink::Publish(const std::vector<std::uint8_t>& image, bool force) {
  if (!active() || image.size() < kLinkHeaderLength) return false;
  // An unchanged image is skipped unless forced, but even `force` cannot send without a link or
  // with a short image.
  if (!force && image == last_) return false;
  driver_.SendLinkHeader(image.data());
  last_ = image;
  return true;
}

// The order matters: withdrawing the header and closing the device both go through the library, so
// it is released last.
void LiveLink::End() {
  if (!driver_.loaded()) return;
  driver_.WithdrawHeader();
  driver_.CloseDevice();
  driver_.Release();
  published_ = nullptr;
  last_.clear();
}

}  // namespace kx::pb
