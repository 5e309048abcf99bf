// The new version of a data file written beside it and renamed over it.
#include "playback/save/staged_data_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "playback/file/file_access.h"
#include "playback/save/header_writer.h"

namespace kx::pb {

namespace {

// Builds a file's replacement under a second name and swaps it in by a rename, so a failure before
// the rename leaves the original untouched. The calls run in the order Begin, the caller's writes
// through file(), Finish, Replace. The flag created_ tells whether the staged name is this
// object's to delete: Begin sets it, a successful Replace clears it, and the failure paths and the
// destructor go through Remove. ReplaceViewedFile runs the whole sequence around the viewed file's
// own handle.
constexpr std::uint64_t kCopyPiece = std::uint64_t{1} << 20;

std::string StagedPath(const std::string& path) { return path + ".new"; }

}  // namespace

StagedDataFile::~StagedDataFile() { Remove(); }

void StagedDataFile::RemoveLeftOver(const std::string& path) {
  if (plat::GetFileAttributes(StagedPath(path)) != plat::INVALID_FILE_ATTRIBUTES) plat::DeleteFile(StagedPath(path));
}

void StagedDataFile::Remove() {
  if (!created_) return;
  staged_.close();
  plat::DeleteFile(stagedPath_);
  created_ = false;
}

std::optional<PbString> StagedDataFile::Begin(plat::File& source, const std::string& path, std::uint64_t keep) {
  Remove();
  path_ = path;
  stagedPath_ = StagedPath(path);
  staged_ = plat::File::Open(stagedPath_, plat::FileAccess::ReadWrite, plat::FileShare::None,
                             plat::FileDisposition::CreateAlways);
  // created_ is still false here, so a copy that another save holds under this name is not
  // deleted.
  if (!staged_) return PbString::cannotWrite;
  created_ = true;
  const auto failed = [this](PbString message) {
    Remove();
    return message;
  };
  struct stat st {};
  if (::fstat(source.fd(), &st) != 0 || ::fchmod(staged_.fd(), st.st_mode & 07777) != 0) return failed(PbString::cannotWrite);
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(keep, kCopyPiece)));
  for (std::uint64_t at = 0; at < keep;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(keep - at, piece.size()));
    // A short read is a failure, so keep must not reach past the source's end. A keep of 2.5 MiB
    // is copied as 1, 1 and 0.5 MiB.
    if (ReadAt(source, at, piece.data(), want) != static_cast<std::int64_t>(want)) return failed(PbString::cannotRead);
    if (!WriteFileAt(staged_, at, piece.data(), want)) return failed(PbString::cannotWrite);
    at += want;
  }
  return std::nullopt;
}

bool StagedDataFile::Finish() {
  const bool synced = staged_.flush();
  // close() stands first so that the copy is closed even when the sync failed.
  if (staged_.close() && synced) return true;
  Remove();
  return false;
}

bool StagedDataFile::Replace() {
  if (!created_) return false;
  if (!plat::MoveFileEx(stagedPath_, path_, plat::MOVEFILE_REPLACE_EXISTING)) {
    Remove();
    return false;
  }
  created_ = false;
  return true;
}

Replacement ReplaceViewedFile(OpenFileState& state, std::uint64_t keep, const std::function<bool(plat::File&)>& writes) {
  const std::string& path = state.openRecord.fullPath.empty() ? state.fileName : state.openRecord.fullPath;
  StagedDataFile staged;
  // Begin returns a message on failure, so a value here means stop; on the early return the
  // destructor removes the copy.
  if (staged.Begin(state.fileHandle, path, keep) || !writes(staged.file()) || !staged.Finish()) {
    return Replacement::notReplaced;
  }
  // The program's own handle refuses deletion, and a file held that way is not replaced: the
  // handle lets the file go for the replace and is opened again, in the same mode, on whichever
  // file then bears the name.
  const std::uint32_t mode = state.accessMode;
  CloseHandle(state);
  const bool replaced = staged.Replace();
  ReopenDataFile(state, mode);
  if (replaced) return Replacement::replaced;
  // A reopen that fell back to another mode shows as a changed accessMode.
  return state.accessMode == mode ? Replacement::notReplaced : Replacement::handleLost;
}

}  // namespace kx::pb
