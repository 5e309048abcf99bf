// The playback program's link to a driver library, shared by the live link and analog-output
// playback: the library named with "-D" (or the platform's default), the two kinds of library
// (a name of 11 characters or more is the 32-bit kind, a shorter one the older kind), opening the
// device, the information record and the version it carries, publishing the header image and
// releasing the library.
//
// Libraries are looked up by name in the program's folder (then the system folder), or by an
// absolute path; never in the current folder. A name longer than 15 characters is refused. Every
// export is bound by its plain name to a typed pointer of the form the library's kind or version
// calls for; nothing of the library is kept in a shared record, only in this process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/info_record.h"
#include "platform/dynamic_library.h"

namespace kx::pb {

inline constexpr std::size_t kDriverLibraryNameMax = 15;
inline constexpr std::uint32_t kLinkHeaderLength = 9516;
inline constexpr int kTwoArgumentHeaderVersion = 157;
inline constexpr char kDefaultNtLibrary[] = "KX853NT.DLL";
inline constexpr char kDefaultOtherLibrary[] = "KX2S32.DLL";

// What a "-D" option (or its absence) selects.
struct DriverChoice {
  std::string name;        // the file name, without a folder
  std::string path;        // what is loaded: the name, or the absolute path given
  bool longKind = false;   // the 32-bit kind (a name of 11 characters or more)
  std::string code;        // the three characters after the first two ("853")
  std::string bufferName;  // "kxFileBuf" followed by the code
};

// The library for "-D" `option` (empty: the default of the platform). Unset when the name is
// longer than 15 characters or the option names a folder that is not an absolute path.
std::optional<DriverChoice> ChooseDriverLibrary(const std::string& option, bool ntPlatform);

// True for a library of the KX-853 family (the third character of its name is '8').
bool IsKx853Family(const DriverChoice& choice);

// The argument kx_open gets from a library of the 32-bit kind: 9 for device number 0 (or none)
// with a library of the KX-853 family, else the number modulo 10.
std::uint32_t OpenDeviceArgument(const DriverChoice& choice, int deviceNumber);

// 100 a + 10 b + c from the SDK version digits a.bc of the information record (bytes 75, 77
// and 78); 0 when the record holds no version text (byte 75 is 0).
int DriverVersionOf(const KxInfoRecord& info);

// kx_open's results as the callers read them.
inline constexpr std::int32_t kOpenDone = 0;
inline constexpr std::int32_t kOpenNotInstalled = 1;
inline constexpr std::int32_t kOpenInUse = 21;

class DriverLink {
 public:
  // LoadDriverLibrary: chooses the library and loads it; false (nothing loaded) when the name
  // is refused or the library cannot be loaded. A library already loaded is kept.
  bool Load(const std::string& option, bool ntPlatform);
  bool loaded() const { return static_cast<bool>(library_); }
  const DriverChoice& choice() const { return choice_; }
  const plat::Library& library() const { return library_; }

  // Binds kx_info, kx_close, set_acq_header and kx_get_acq_header; false when one is missing.
  bool BindLinkExports();
  // True when the library exports kx_int (required of the older kind).
  bool HasBoardQuery() const;
  // kx_int (0): bits 16-23 the board kind, bits 24-31 times 4 the board's port.
  struct BoardQuery {
    int kind = 0;
    int port = 0;
  };
  BoardQuery QueryBoard() const;

  // kx_info into the record; the driver version follows it.
  void ReadInfo();
  const KxInfoRecord& info() const { return info_; }
  int version() const { return version_; }

  // OpenDevice: kx_open with the device argument (32-bit kind) or without one (older kind).
  // Binding failure gives -1.
  std::int32_t OpenDevice(int deviceNumber);
  std::int32_t CloseDevice();
  // kx_set_port_mode with the tens of the device number (0 when none was given): its result
  // (0 is a failure), or nothing when the library does not export it.
  std::optional<std::int32_t> SetPortMode(int deviceNumber);

  // SendLinkHeader: `image` (kLinkHeaderLength bytes) to set_acq_header, with the length for
  // version 157 or more, alone below; the time marker's scan at 52 is sent as -1 unless bit 3
  // of byte 64 is set. Returns set_acq_header's result (0 when it is not bound).
  std::uint32_t SendLinkHeader(const std::uint8_t* image);
  // The header withdrawn: set_acq_header without an image (length 0 for version 157 or more).
  void WithdrawHeader();
  // kx_get_acq_header: the address of the published copy in this process, or none.
  const void* PublishedHeader() const;

  // UnloadDriverLibrary: nothing without a library, and nothing while the live link holds the
  // library and its device (`liveLinkHolds`). Otherwise kx_close (unless the device class, record
  // byte 4, is 0), the header withdrawn and the library unloaded.
  void Unload(bool liveLinkHolds);
  // Unloads without any call into the library (a link that did not come up).
  void Release();

 private:
  DriverChoice choice_;
  plat::Library library_;
  KxInfoRecord info_{};
  int version_ = 0;
  std::int32_t (*kxInfo_)(KxInfoRecord*) = nullptr;
  std::int32_t (*kxClose_)() = nullptr;
  void* setHeader_ = nullptr;  // called in the form the version gives
  void* (*getHeader_)() = nullptr;
};

}  // namespace kx::pb
