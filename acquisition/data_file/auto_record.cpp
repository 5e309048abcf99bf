// AUTORCRD.INI (see auto_record.h).
#include "acquisition/data_file/auto_record.h"

#include "acquisition/messages/message_boxes.h"
#include "platform/file.h"
#include "platform/staged_copy.h"

namespace kx::acq {
namespace {

constexpr char kAutoRecordFile[] = "AUTORCRD.INI";

// The folder part of a path: up to and including its last '\', '/' or ':'.
std::size_t FolderLength(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? 0 : at + 1;
}

}  // namespace

std::string AutoRecordPath(const std::string& parameterFilePath) {
  return parameterFilePath.substr(0, FolderLength(parameterFilePath)) + kAutoRecordFile;
}

std::optional<std::string> ReadAutoRecordName(const std::string& parameterFilePath, ui::HWND owner) {
  const std::string path = AutoRecordPath(parameterFilePath);
  const std::size_t folder = FolderLength(path);
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::Read,
                                     plat::FileDisposition::OpenExisting);
  if (!file) {
    WarnBoxS(owner, StringId::cannotOpen, path);
    return std::nullopt;
  }
  std::string text(kDataFileNameChars > folder ? kDataFileNameChars - folder : 0, '\0');
  plat::DWORD done = 0;
  const bool read = file.read(text.data(), static_cast<plat::DWORD>(text.size()), &done);
  if (!read) {
    WarnBoxS(owner, StringId::cannotRead, path);
    return std::nullopt;
  }
  if (!file.close()) {
    WarnBoxS(owner, StringId::cannotClose, path);
    return std::nullopt;
  }
  text.resize(done);
  const std::size_t end = text.find('\r');
  if (end == std::string::npos) {
    WarnBoxS(owner, StringId::cannotRead, path);
    return std::nullopt;
  }
  return path.substr(0, folder) + text.substr(0, end);
}

bool WriteAutoRecordFile(const std::string& parameterFilePath, const std::string& dataFileName, ui::HWND owner) {
  const std::string path = AutoRecordPath(parameterFilePath);
  // The new line is put in place whole, so that a reader (the next start, a playback window
  // following the recordings) finds the earlier name or the new one, never a mix of the two.
  plat::StagedCopy staged(path);
  plat::File copy = staged.create();
  if (!copy) {
    WarnBoxS(owner, StringId::cannotOpen, path);
    return false;
  }
  const std::string line = dataFileName.substr(FolderLength(dataFileName)) + "\r\n";
  plat::DWORD done = 0;
  const bool written = copy.write(line.data(), static_cast<plat::DWORD>(line.size()), &done) && done == line.size();
  if (!staged.finish(copy, written) || !staged.replace()) {
    WarnBoxS(owner, StringId::cannotWrite, path);
    return false;
  }
  return true;
}

void RemoveAutoRecordLeftOver(const std::string& parameterFilePath) {
  plat::StagedCopy::RemoveLeftOver(AutoRecordPath(parameterFilePath));
}

}  // namespace kx::acq
