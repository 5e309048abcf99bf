// Data-file access: the one handle of the viewed file in its access modes (shared reading while
// the acquisition program may still write the file; deny-write reading or writing only inside one
// command), the open with retry that asks for a missing removable medium, the file seek, and the
// uniform reports of read, seek, header and data-block errors. On a removable disk the handle is
// opened and closed around every access (HeldForAccess).
#pragma once

#include <cstdint>
#include <string>

#include "playback/file/open_file_state.h"

namespace kx::pb {

inline constexpr std::int64_t kSeekFailed = -1;  // FileSeek's 0xFFFFFFFF

// The new position, or kSeekFailed.
std::int64_t FileSeek(plat::File& handle, std::int64_t distance, plat::SeekFrom method);

// Opens `path` (or, with OF_REOPEN, the record's stored path) with the access and sharing of
// `flags`; with OF_PROMPT a missing file asks with message 13 until it is there or the user
// cancels (OF_CANCEL offers Cancel). An invalid File when it cannot be opened; the record keeps
// the system error.
plat::File OpenWithRetry(const std::string& path, OpenRecord& record, std::uint32_t flags,
                         ui::HWND owner = 0);

// Makes the handle one in `mode` (kModeDenyWriteRead or kModeDenyWriteWrite); failures are
// reported and the file goes back to shared reading (exception 2 when even that fails).
void ReopenDataFile(OpenFileState& state, std::uint32_t mode);
// Ends write access and returns to shared reading: 0, or 1 when closing the write handle failed.
int ReopenDataFileReadOnly(OpenFileState& state);

// Message 1 with the file name; closes the file: the system error number, or -1 when it is 0.
int ReportReadError(OpenFileState& state);
// Message 7 with the offset; closes the file: 13.
int ReportBadHeaderValue(OpenFileState& state, std::uint64_t offset);
// Message 12 with the block (position / 512) and the system error; the file stays open. The
// state's beforeDataBlockBox runs first.
void ReportDataBlockError(OpenFileState& state, std::int64_t position);

// Reopens the viewed file for shared reading by its stored path, asking for a missing medium;
// error message 2 and the program's exception 2 when it cannot be had.
void ReopenSharedOrFail(OpenFileState& state);

// Closes the viewed file's handle and marks it not held.
void CloseHandle(OpenFileState& state);

// Keeps the handle for one access: on a removable disk whose handle is not held it reopens the
// file for shared reading (asking for the medium; error message 2 and exception 2 when it cannot)
// and closes it again at the end of the scope.
class HeldForAccess {
 public:
  explicit HeldForAccess(OpenFileState& state);
  ~HeldForAccess();
  HeldForAccess(const HeldForAccess&) = delete;
  HeldForAccess& operator=(const HeldForAccess&) = delete;

 private:
  OpenFileState& state_;
  bool opened_ = false;
};

// Reads `count` bytes at `offset` of the handle, each piece in one call that leaves the file
// position alone: the bytes read (fewer at the end), -1 when the read failed.
std::int64_t ReadAt(plat::File& handle, std::uint64_t offset, void* buffer, std::size_t count);

}  // namespace kx::pb
