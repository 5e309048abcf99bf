// The export's buffered output file.
#include "playback/export/export_output.h"

#include <algorithm>

#include "platform/last_error.h"

namespace kx::pb {

bool ExportOutput::Create(const std::string& path) {
  path_ = path;
  // A file that may not be written, or that another open holds without sharing it (a window
  // shows it, a recorder writes it), is refused at once, as an open to write it anew would be.
  if (plat::IsRegularFile(path) &&
      !plat::File::Open(path, plat::FileAccess::Write, plat::FileShare::None, plat::FileDisposition::OpenExisting)) {
    failed_ = true;
    return false;
  }
  if (Stage(path)) return true;
  if (!plat::StagedCopy::FolderRefusedCopy(path)) return false;
  file_ = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None, plat::FileDisposition::CreateAlways);
  failed_ = !file_.isOpen();
  return !failed_;
}


bool ExportOutput::Stage(const std::string& path) {
  path_ = path;
  staged_ = std::make_unique<plat::StagedCopy>(path);
  file_ = staged_->create();
  failed_ = !file_.isOpen();
  if (failed_) {
    const plat::DWORD error = plat::GetLastError();
    staged_.reset();
    plat::SetLastError(error);
  }
  used_ = 0;
  written_ = 0;
  return !failed_;
}

bool ExportOutput::Append(const std::string& path) {
  // Opened as the writers of the suite open it, so that a file another window shows or a recorder
  // writes is refused rather than copied part-way.
  plat::File earlier =
      plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None, plat::FileDisposition::OpenExisting);
  appendedAfter_ = -1;
  if (!earlier) {
    failed_ = true;
    return false;
  }
  if (!Stage(path)) return plat::StagedCopy::FolderRefusedCopy(path) && AppendInPlace(std::move(earlier));
  std::vector<std::uint8_t> piece(buffer_.size());
  for (;;) {
    plat::DWORD done = 0;
    if (!earlier.read(piece.data(), static_cast<plat::DWORD>(piece.size()), &done)) {
      Discard();
      return !(failed_ = true);
    }
    if (done == 0) break;
    Write(piece.data(), done);
    appendedAfter_ = piece[done - 1];
  }
  return !failed_;
}

void ExportOutput::WriteThrough(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (count > 0 && !failed_) {
    const auto piece = static_cast<plat::DWORD>(std::min<std::size_t>(count, 1u << 30));
    plat::DWORD done = 0;
    if (!file_.write(p, piece, &done) || done != piece) failed_ = true;
    written_ += done;
    p += done;
    count -= done;
  }
}

bool ExportOutput::Flush() {
  if (used_ > 0) {
    const std::size_t n = used_;
    used_ = 0;
    if (!failed_) WriteThrough(buffer_.data(), n);
  }
  return !failed_;
}

bool ExportOutput::WriteAt(std::uint64_t offset, const void* bytes, std::size_t count) {
  if (!Flush()) return false;
  if (file_.seek(static_cast<std::int64_t>(offset)) < 0) return !(failed_ = true);
  const std::uint64_t before = written_;
  WriteThrough(bytes, count);
  written_ = before;
  return !failed_;
}

bool ExportOutput::AppendInPlace(plat::File earlier) {
  const std::int64_t size = earlier.size();
  std::uint8_t last = 0;
  plat::DWORD done = 0;
  if (size < 0 || (size > 0 && (earlier.seek(size - 1, plat::SeekFrom::Begin) < 0 || !earlier.read(&last, 1, &done) || done != 1)) ||
      earlier.seek(0, plat::SeekFrom::End) < 0) {
    failed_ = true;
    return false;
  }
  if (size > 0) appendedAfter_ = last;
  file_ = std::move(earlier);
  written_ = static_cast<std::uint64_t>(size);
  failed_ = false;
  return true;
}

bool ExportOutput::Seal() {
  Flush();
  if (file_.isOpen() && !(staged_ ? staged_->finish(file_, !failed_) : file_.close())) failed_ = true;
  if (failed_) staged_.reset();
  return !failed_;
}

bool ExportOutput::Close() {
  if (!Seal()) return false;
  if (staged_ && !staged_->replace()) failed_ = true;
  staged_.reset();
  return !failed_;
}

void ExportOutput::Discard() {
  used_ = 0;
  if (file_.isOpen()) file_.close();
  staged_.reset();  // deletes the new file that was not put in place
}

}  // namespace kx::pb
