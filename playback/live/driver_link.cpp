// Choosing, loading, opening and releasing the driver library, and publishing through it.
#include "playback/live/driver_link.h"

#include <cstring>
#include <vector>

#include "platform/filenames.h"

namespace kx::pb {

namespace {

using SetHeaderWithLength = std::uint32_t (*)(const void*, std::uint32_t);
using SetHeaderAlone = std::uint32_t (*)(const void*);
using OpenWithDevice = std::int32_t (*)(std::uint32_t);
using OpenWithoutArgument = std::int32_t (*)();
using BoardQueryCall = std::uint32_t (*)(std::uint32_t);

// Anything but a digit counts as 0, so a malformed version text still gives a number.
int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

std::optional<DriverChoice> ChooseDriverLibrary(const std::string& option, bool ntPlatform) {
  DriverChoice c;
  c.path = option.empty() ? std::string(ntPlatform ? kDefaultNtLibrary : kDefaultOtherLibrary) : option;
  c.name = plat::FileNamePart(c.path);
  // A folder only as an absolute path: a relative one would be found from the current folder.
  if (c.name != c.path && c.path.front() != '/') return std::nullopt;
  // An option ending in a slash leaves an empty name and is refused here.
  if (c.name.empty() || c.name.size() > kDriverLibraryNameMax) return std::nullopt;
  // "KX853NT.DLL" has 11 characters: the long kind, code "853". "KX2S32.DLL" has 10: the older
  // kind, code "2S3".
  c.longKind = c.name.size() >= 11;
  c.code = c.name.size() > 2 ? c.name.substr(2, 3) : std::string();
  c.bufferName = "kxFileBuf" + c.code;
  return c;
}

bool IsKx853Family(const DriverChoice& choice) { return choice.name.size() > 2 && choice.name[2] == '8'; }

std::uint32_t OpenDeviceArgument(const DriverChoice& choice, int deviceNumber) {
  const int number = deviceNumber < 0 ? 0 : deviceNumber;
  // Tested before the modulo, so only device number 0 itself becomes 9: number 10 gives 0 and
  // number 13 gives 3.
  if (number == 0 && IsKx853Family(choice)) return 9;
  return static_cast<std::uint32_t>(number % 10);
}

int DriverVersionOf(const KxInfoRecord& info) {
  const char* text = info.sdkVersion;  // record byte 62: digits at 75, 77 and 78
  // Index 13 is record byte 62 + 13 = 75. The text "1.57" from there gives 100 + 50 + 7 = 157; the
  // point at index 14 is skipped.
  if (text[13] == 0) return 0;
  return Digit(text[13]) * 100 + Digit(text[15]) * 10 + Digit(text[16]);
}

bool DriverLink::Load(const std::string& option, bool ntPlatform) {
  // The option is not looked at again here: another library needs Release or Unload first.
  if (library_) return true;
  const std::optional<DriverChoice> choice = ChooseDriverLibrary(option, ntPlatform);
  if (!choice) return false;
  plat::Library library = plat::Library::Load(choice->path);
  if (!library) return false;
  // Set only once the load has succeeded, so a failed attempt leaves the earlier choice in place.
  choice_ = *choice;
  library_ = std::move(library);
  return true;
}

bool DriverLink::BindLinkExports() {
  kxInfo_ = library_.proc<std::int32_t (*)(KxInfoRecord*)>("kx_info");
  kxClose_ = library_.proc<std::int32_t (*)()>("kx_close");
  // Kept untyped because its parameters depend on the version, which ReadInfo finds only after
  // this binding.
  setHeader_ = library_.GetProcAddress("set_acq_header");
  getHeader_ = library_.proc<void* (*)()>("kx_get_acq_header");
  return kxInfo_ && kxClose_ && setHeader_ && getHeader_;
}

bool DriverLink::HasBoardQuery() const { return library_.GetProcAddress("kx_int") != nullptr; }

DriverLink::BoardQuery DriverLink::QueryBoard() const {
  const auto query = library_.proc<BoardQueryCall>("kx_int");
  if (!query) return {};
  const std::uint32_t r = query(0);
  // A result of 0x84050000 gives kind 5 and port 0x84 * 4 = 0x210.
  return {static_cast<int>((r >> 16) & 0xFF), static_cast<int>((r >> 24) & 0xFF) * 4};
}

void DriverLink::ReadInfo() {
  // Must follow BindLinkExports and precede SendLinkHeader, which picks its call form by the
  // version set here.
  if (kxInfo_) kxInfo_(&info_);
  version_ = DriverVersionOf(info_);
}

std::int32_t DriverLink::OpenDevice(int deviceNumber) {
  void* open = library_.GetProcAddress("kx_open");
  if (!open) return -1;
  // The kind decides the function's type; calling through the wrong one would be undefined
  // behaviour.
  if (choice_.longKind) return reinterpret_cast<OpenWithDevice>(open)(OpenDeviceArgument(choice_, deviceNumber));
  return reinterpret_cast<OpenWithoutArgument>(open)();
}

std::int32_t DriverLink::CloseDevice() { return kxClose_ ? kxClose_() : -1; }

std::optional<std::int32_t> DriverLink::SetPortMode(int deviceNumber) {
  const auto setPortMode = library_.proc<std::int32_t (*)(std::uint32_t)>("kx_set_port_mode");
  if (!setPortMode) return std::nullopt;
  // Device number 23 passes 2 here, while OpenDeviceArgument passes its units, 3.
  return setPortMode(static_cast<std::uint32_t>(deviceNumber < 0 ? 0 : deviceNumber) / 10);
}

std::uint32_t DriverLink::SendLinkHeader(const std::uint8_t* image) {
  if (!setHeader_ || !image) return 0;
  // The marker's scan is sent as -1 while the time marker is off (a copy: the image stays).
  std::vector<std::uint8_t> sent(image, image + kLinkHeaderLength);
  // Four bytes of 0xFF make a 32-bit -1.
  if (!(sent[64] & 0x08)) std::memset(sent.data() + 52, 0xFF, 4);
  if (version_ >= kTwoArgumentHeaderVersion)
    return reinterpret_cast<SetHeaderWithLength>(setHeader_)(sent.data(), kLinkHeaderLength);
  return reinterpret_cast<SetHeaderAlone>(setHeader_)(sent.data());
}

void DriverLink::WithdrawHeader() {
  if (!setHeader_) return;
  // The same version test as in SendLinkHeader, since the same export is called.
  if (version_ >= kTwoArgumentHeaderVersion) reinterpret_cast<SetHeaderWithLength>(setHeader_)(nullptr, 0);
  else reinterpret_cast<SetHeaderAlone>(setHeader_)(nullptr);
}

const void* DriverLink::PublishedHeader() const { return getHeader_ ? getHeader_() : nullptr; }

void DriverLink::Unload(bool liveLinkHolds) {
  if (!library_ || liveLinkHolds) return;
  // The device is closed and the header withdrawn before Release, which clears the pointers and
  // the version both calls rely on.
  if (info_.capabilityHigh != 0) CloseDevice();  // device class 0: nothing was opened
  WithdrawHeader();
  Release();
}

// The pointers lead into the library and would dangle once it is closed. The record and version
// are reset so the next library is not called in this one's form; choice_ keeps its last value.
void DriverLink::Release() {
  library_.close();
  kxInfo_ = nullptr;
  kxClose_ = nullptr;
  setHeader_ = nullptr;
  getHeader_ = nullptr;
  info_ = KxInfoRecord{};
  version_ = 0;
}

}  // namespace kx::pb
