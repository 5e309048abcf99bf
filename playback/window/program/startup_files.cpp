// The parameter file and AUTORCRD.INI at start-up.
#include "playback/window/program/startup_files.h"

#include "common/byte_order.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "playback/file/message_boxes.h"
#include "playback/window/program/file_names.h"

namespace kx::pb {

namespace {

constexpr std::size_t kAutoRecordReadBytes = 4096;  // read at a time

plat::File OpenForReading(const std::string& path) {
  return plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting);
}

}  // namespace

// The parameter file of the current folder, else the program's; its name is matched without
// regard to case, as the other programs do (the device manager writes "Dizeraro.bin").
std::string FindParameterFile() {
  std::string found = plat::FindFileNoCase(plat::CurrentFolder(), kParameterFileName);
  if (found.empty()) found = plat::FindFileNoCase(plat::ProgramFolder(), kParameterFileName);
  return found.empty() ? plat::ProgramFolder() + kParameterFileName : found;
}

bool ReadParameterFile(ui::HWND owner, PlaybackParameters& p) {
  p.path = FindParameterFile();
  plat::File file = OpenForReading(p.path);
  if (!file) {
    MessageByIdWithText(owner, PbString::cannotOpen, kParameterFileName);
    return false;
  }
  plat::DWORD done = 0;
  if (!file.read(p.block.data(), static_cast<plat::DWORD>(p.block.size()), &done) || done < p.block.size()) {
    MessageByIdWithText(owner, PbString::cannotRead, kParameterFileName);
    return false;
  }
  const std::span<const std::uint8_t> b(p.block);
  p.boardBase = loadLe<std::uint16_t>(b, 32).value_or(0);
  p.boardKind = b[42];
  p.boardType = b[785];
  p.boardSetting = b[790];
  p.displayOptions = b[782];
  p.saveAsFormat = static_cast<char>('0' + (b[935] & 0x0F));
  if (p.saveAsFormat == '0') p.saveAsFormat = '2';
  p.rateDivisor = loadLe<std::uint16_t>(b, 946).value_or(0);
  p.exportOptions = static_cast<std::uint8_t>(b[950] ^ 3);
  p.playbackOptions = b[951];
  p.windowX = loadLe<std::int16_t>(b, 980).value_or(0);
  p.windowY = loadLe<std::int16_t>(b, 982).value_or(0);
  p.markChannel = b[989];
  return true;
}

std::optional<std::string> ReadAutoRecordName(ui::HWND owner, const std::string& parameterFilePath) {
  const std::string path = AutoRecordIniPath(parameterFilePath);
  plat::File file = OpenForReading(path);
  if (!file) {
    MessageByIdWithText(owner, PbString::cannotOpen, path);
    return std::nullopt;
  }
  // The first line, however long: read on until its carriage return or the end of the file.
  std::string text;
  std::size_t end = std::string::npos;
  bool read = true;
  for (;;) {
    char chunk[kAutoRecordReadBytes];
    plat::DWORD done = 0;
    read = file.read(chunk, sizeof chunk, &done);
    if (!read || done == 0) break;
    text.append(chunk, done);
    if ((end = text.find('\r')) != std::string::npos) break;
  }
  if (!read || end == std::string::npos) {
    MessageByIdWithText(owner, PbString::cannotRead, path);
    return std::nullopt;
  }
  if (!file.close()) {
    MessageByIdWithText(owner, PbString::cannotClose, path);
    return std::nullopt;
  }
  return FolderOf(parameterFilePath) + text.substr(0, end);
}

}  // namespace kx::pb
