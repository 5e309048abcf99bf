// The export's buffered output file.
#include "playback/export/export_output.h"

namespace kx::pb {

bool ExportOutput::Create(const std::string& path) {
  path_ = path;
  file_ = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None,
                           plat::FileDisposition::CreateAlways);
  created_ = file_.isOpen();
  failed_ = !created_;
  used_ = 0;
  written_ = 0;
  return created_;
}

bool ExportOutput::Append(const std::string& path) {
  path_ = path;
  file_ = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None, plat::FileDisposition::OpenExisting);
  failed_ = !file_.isOpen() || file_.seek(0, plat::SeekFrom::End) < 0;
  used_ = 0;
  written_ = file_.isOpen() ? static_cast<std::uint64_t>(file_.size()) : 0;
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

bool ExportOutput::Close() {
  Flush();
  if (file_.isOpen() && !file_.close()) failed_ = true;
  return !failed_;
}

void ExportOutput::Discard() {
  used_ = 0;
  if (file_.isOpen()) file_.close();
  if (created_ && plat::IsRegularFile(path_)) plat::DeleteFile(path_);
  created_ = false;
}

}  // namespace kx::pb
