// Data-file access: the shared handle and its modes, and the error reports.
#include "playback/file/file_access.h"

#include <limits>
#include <string>

#include "platform/last_error.h"
#include "playback/file/message_boxes.h"
#include "playback/file/older_header_import.h"
#include "playback/file/program_exception.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::pb {
namespace {

constexpr ui::DWORD kErrorFileNotFound = 2;
constexpr ui::DWORD kErrorPathNotFound = 3;
constexpr ui::DWORD kErrorNotReady = 21;

// Two flag bits decide the open: OF_READWRITE picks the access and OF_SHARE_DENY_NONE the sharing.
// With any other sharing bits, other programs may read but not write. OpenExisting means that a
// missing file fails here and is not created.
plat::File OpenOnce(const std::string& path, std::uint32_t flags) {
  const auto access = (flags & OF_READWRITE) ? plat::FileAccess::ReadWrite : plat::FileAccess::Read;
  const auto share = (flags & OF_SHARE_DENY_NONE) ? plat::FileShare::ReadWrite : plat::FileShare::Read;
  return plat::File::Open(path, access, share, plat::FileDisposition::OpenExisting);
}

// Reopens for shared reading after a failed write reopen; exception 2 when that fails too.
void BackToSharedReading(OpenFileState& state) {
  // On a removable disk, or when the file was not valid before the write, nothing is reopened:
  // only the mode changes, and HeldForAccess opens the handle at the next access.
  if (state.fileValidBeforeWrite && state.openRecord.fixedDisk) {
    state.fileHandle = OpenWithRetry(state.openRecord.fullPath, state.openRecord,
                                     OF_REOPEN | OF_SHARE_DENY_NONE, state.owner);
    if (!state.fileHandle) {
      // The state is marked lost before the exception is raised, because the raise leaves this
      // function and the lines below do not run.
      state.fileValid = false;
      state.handleHeld = 0;
      ErrorByIdWithText(state.owner, PbString::cannotReopen, state.openRecord.fullPath);
      RaiseProgramException(kExceptionFileLost);
    }
    state.handleHeld = OF_REOPEN | OF_SHARE_DENY_NONE;
  }
  state.accessMode = kModeSharedRead;
}

// An older-layout file holds no times of its own: the open counts its stop time (header image
// bytes 40-43) from its modification time and its start back from that. Writes into it that leave
// it in that layout (marks in the samples) give that time back, so that its time axis does not
// move to the moment of the edit. A file the save converted holds its times in its new header.
void KeepOlderFileTime(const OpenFileState& state) {
  if (!state.newHeader) DateOlderFile(state.openRecord.fullPath, state.field<std::uint32_t>(40));
}

}  // namespace

std::int64_t FileSeek(plat::File& handle, std::int64_t distance, plat::SeekFrom method) {
  const std::int64_t at = handle.seek(distance, method);
  return at < 0 ? kSeekFailed : at;
}

plat::File OpenWithRetry(const std::string& path, OpenRecord& record, std::uint32_t flags,
                         ui::HWND owner) {
  // A reopen ignores `path` and takes the full path stored at the first open.
  const std::string name = (flags & OF_REOPEN) ? record.fullPath : path;
  for (;;) {
    // Keeps the upper 16 bits and the low byte of the flags, and drops bits 0x80, 0x20 and 0x08 of
    // the byte between, which in the Win32 values are OF_REOPEN, OF_PROMPT and OF_CANCEL: 0xA842
    // is stored as 0x0042.
    record.openState = ((((flags >> 16) << 8) | ((flags >> 8) & 0x57)) << 8) | (flags & 0xFF);
    plat::File file = OpenOnce(name, flags);
    if (file) return file;
    ui::DWORD error = plat::GetLastError();
    // An empty drive (21) and a missing folder (3) count as a missing file (2), so each of them
    // can lead to the prompt below, and the record then holds 2.
    if (error == kErrorNotReady || error == kErrorPathNotFound) error = kErrorFileNotFound;
    record.openState = 0;
    record.lastError = error;
    // Other errors, such as a sharing conflict, end the loop at once even with OF_PROMPT.
    // lastError is set only on failure, so a later success leaves the old number in it.
    if (!(flags & OF_PROMPT) || error != kErrorFileNotFound) return {};
    const std::string drive = name.empty() ? std::string() : name.substr(0, 1);
    const ui::UINT buttons = (flags & OF_CANCEL) ? ui::MB_OKCANCEL : ui::MB_OK;
    if (AskByIdWithTexts(owner, PbString::insertMedium, buttons | ui::MB_ICONEXCLAMATION, name,
                         drive) == ui::IDCANCEL) {
      return {};
    }
  }
}

void ReopenDataFile(OpenFileState& state, std::uint32_t mode) {
  // Returns before fileValidBeforeWrite is touched, so a repeated request for the same mode keeps
  // the value from the real change of mode.
  if (state.handleHeld == mode && state.fileHandle) return;
  // The way back to shared reading reopens a file that was valid when it left it.
  state.fileValidBeforeWrite = state.fileValid;
  std::uint32_t flags = OF_REOPEN | mode;
  if (!state.openRecord.fixedDisk) flags |= OF_PROMPT | OF_CANCEL;
  // The old handle is closed first because the system's sharing rules count this program's own
  // handles too. From here on a failure leaves no handle, which is why the failing path ends in
  // BackToSharedReading.
  state.fileHandle.close();
  state.fileHandle = OpenWithRetry(state.openRecord.fullPath, state.openRecord, flags, state.owner);
  if (state.fileHandle) {
    // Stored without OF_REOPEN, so that the test at the top recognises the mode on the next call.
    state.handleHeld = mode;
    state.accessMode = mode;
    return;
  }
  state.handleHeld = 0;
  if (mode == kModeDenyWriteRead) {
    MessageByIdWithText(state.owner, PbString::otherProcessWrites, state.openRecord.fullPath);
  } else if (!state.quietReopen) {
    MessageByIdWithText(state.owner, PbString::cannotReopenForWrite, state.openRecord.fullPath);
  }
  // This returns normally once shared reading is restored, so a caller learns of the failure from
  // accessMode, which is then kModeSharedRead and not the mode it asked for.
  BackToSharedReading(state);
}

int ReopenDataFileReadOnly(OpenFileState& state) {
  // Has to come before BackToSharedReading, which overwrites the accessMode that tells whether the
  // file was open for writing.
  if (state.accessMode & OF_READWRITE) KeepOlderFileTime(state);
  if (state.accessMode & OF_SHARE_DENY_WRITE) {
    if (state.openRecord.fixedDisk || state.handleHeld) {
      const bool closed = state.fileHandle.close();
      state.handleHeld = 0;
      // A failed close may mean that written data did not reach the disk, so it is reported and
      // returned as 1. No reopen is tried: the file is left without a held handle.
      if (!closed) {
        MessageByIdWithText(state.owner, PbString::cannotClose, state.openRecord.fullPath);
        state.accessMode = kModeSharedRead;
        return 1;
      }
    }
    if (!state.openRecord.fixedDisk) state.handleHeld = 0;
  }
  BackToSharedReading(state);
  return 0;
}

// Leaves fileValid and accessMode alone, so a file that is only closed between accesses can be
// reopened by its stored path.
void CloseHandle(OpenFileState& state) {
  state.fileHandle.close();
  state.handleHeld = 0;
}

int ReportReadError(OpenFileState& state) {
  // Taken first, since the message box and the close can change the system's last error.
  const ui::DWORD error = plat::GetLastError();
  state.fileValid = false;
  MessageByIdWithText(state.owner, PbString::cannotRead, state.fileName);
  CloseHandle(state);
  return error ? static_cast<int>(error) : -1;
}

int ReportBadHeaderValue(OpenFileState& state, std::uint64_t offset) {
  state.fileValid = false;
  MessageByIdWithText(state.owner, PbString::illegalHeaderValue, std::to_string(offset));
  CloseHandle(state);
  return 13;
}

void ReportDataBlockError(OpenFileState& state, std::int64_t position) {
  const ui::DWORD error = plat::GetLastError();
  if (state.beforeDataBlockBox) state.beforeDataBlockBox();
  // Blocks are 512 bytes counted from 0: position 1300 is reported as block 2, and a negative
  // position as block 0.
  const std::int64_t block = position < 0 ? 0 : position / 512;
  MessageByIdWithTwoTexts(state.owner, PbString::dataBlockDiskError, std::to_string(block),
                          std::to_string(error));
}

void ReopenSharedOrFail(OpenFileState& state) {
  const std::uint32_t flags = OF_REOPEN | OF_PROMPT | OF_CANCEL | OF_SHARE_DENY_NONE;
  state.fileHandle = OpenWithRetry(state.openRecord.fullPath, state.openRecord, flags, state.owner);
  if (!state.fileHandle) {
    state.fileValid = false;
    state.handleHeld = 0;
    ErrorByIdWithText(state.owner, PbString::cannotReopen, state.openRecord.fullPath);
    RaiseProgramException(kExceptionFileLost);
  }
  // Any nonzero value marks the handle as held, which is what HeldForAccess tests.
  state.handleHeld = flags;
}

HeldForAccess::HeldForAccess(OpenFileState& state) : state_(state) {
  // Guards may be nested: an inner one finds the handle held and leaves opened_ false, so only the
  // guard that opened the file closes it.
  if (state.openRecord.fixedDisk || state.handleHeld || state.fileHandle) return;
  ReopenSharedOrFail(state);
  opened_ = true;
}

HeldForAccess::~HeldForAccess() {
  if (opened_) CloseHandle(state_);
}

std::int64_t ReadAt(plat::File& handle, std::uint64_t offset, void* buffer, std::size_t count) {
  // A larger offset would turn negative in the signed cast below.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return -1;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ui::DWORD got = 0;
    // Pieces of at most 1 GiB fit the 32-bit count, so a 3 GiB request takes at least three calls.
    const std::size_t piece = std::min<std::size_t>(count - done, 0x40000000u);
    // A failure drops the count of the pieces already read. Callers that need the whole block
    // compare the result with `count`: 8 bytes asked of a 5-byte file give 5, not -1.
    if (!handle.readAt(static_cast<std::int64_t>(offset + done), out + done, static_cast<ui::DWORD>(piece), &got)) return -1;
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace kx::pb
