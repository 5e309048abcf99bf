// Data-file arguments, the size check and the header source.
#include "acquisition/startup/data_arguments.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "acquisition/messages/message_boxes.h"
#include "acquisition/window/program_menu.h"
#include "platform/file.h"
#include "ui/bus/message_bus.h"

namespace kx::acq {
namespace {

constexpr std::uint64_t kLargestFileBytes = 0xFFFFFDFFull;

std::uint64_t FreeBytesFor(const std::string& path) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
  const auto space = std::filesystem::space(folder.empty() ? "." : folder, ec);
  return ec ? 0 : space.available;
}

std::string Kilobytes(std::uint64_t bytes) { return std::to_string(bytes / 1024); }

}  // namespace

int CheckFileSize(std::uint32_t& size, const SizeLimits& limits, bool recordAtStart,
                  std::uint32_t* exitCode, ui::HWND owner) {
  const std::uint64_t largest = kLargestFileBytes - limits.headerSize - limits.existingDataBytes;
  if (size > largest || size > limits.freeBytes) {
    if (recordAtStart) {
      *exitCode = 7;
      return -1;
    }
    if (size > largest) {
      WarnBoxS(owner, StringId::sizeTooLarge, Kilobytes(largest));
      size = static_cast<std::uint32_t>(largest);
    } else {
      WarnBoxS(owner, StringId::diskSpace, Kilobytes(limits.freeBytes));
    }
    return 0;
  }
  const std::uint64_t minimum = 36ull * limits.channels + 2ull * limits.blockSize + 112;
  if (size < minimum) {
    if (recordAtStart) {
      *exitCode = 7;
      return -1;
    }
    WarnBoxS(owner, StringId::sizeTooSmall, std::to_string((minimum + 512) / 1024));
    return 0;
  }
  return 1;
}

int ApplyDataArguments(ProgramState& s, ui::HWND window) {
  s.data = ParseDataArguments(s.link.rest);
  if (!s.data.any) return 0;
  if (s.data.sizeWord || s.data.recordAtStart) {
    const std::uint32_t headerSize = s.parameterFile.file ? s.parameterFile.file->imageHeaderSize() : 0;
    const double samplesPerSecond = s.settings.maximumAggregateRate > 0 ? s.settings.maximumAggregateRate : 1;
    std::uint32_t size = s.data.sizeWord ? SizeWordBytes(*s.data.sizeWord, samplesPerSecond, headerSize)
                                         : static_cast<std::uint32_t>(s.parameterFile.defaultFileSize);
    SizeLimits limits;
    limits.freeBytes = FreeBytesFor(s.data.dataFile.empty() ? "." : s.data.dataFile);
    limits.headerSize = headerSize;
    limits.channels = s.parameterFile.file ? s.parameterFile.file->imageRecords() : 1;
    limits.blockSize = 2 * 16383;
    const int checked = CheckFileSize(size, limits, s.data.recordAtStart, &s.exitCode, window);
    if (checked < 0) return -1;
    if (checked > 0) {
      s.fileSizeBytes = size;
      s.fileSizeKB = (size + 1023) / 1024;
    }
  }
  if (s.data.slaveMode) {
    GrayTopLevelMenus(s, 5);
    s.percentMessage = ui::RegisterWindowMessage("KivrelPercent");
  }
  return 0;
}

int ReadHeaderSource(ProgramState& s, ui::HWND window) {
  if (!s.data.referenceFile.empty()) {
    plat::File file = plat::File::Open(s.data.referenceFile, plat::FileAccess::Read,
                                       plat::FileShare::Read, plat::FileDisposition::OpenExisting);
    if (!file) {
      WarnBoxS(window, StringId::cannotOpen, s.data.referenceFile);
      return -1;
    }
    DataFileHeader header{};
    plat::DWORD done = 0;
    if (!file.read(&header, sizeof header, &done) || done != sizeof header || header.headerSize < 112) {
      WarnBoxS(window, StringId::cannotRead, s.data.referenceFile);
      return -1;
    }
    std::vector<ChannelRecord> records((header.headerSize - 112) / 36);
    const auto bytes = static_cast<plat::DWORD>(records.size() * sizeof(ChannelRecord));
    if (!file.read(records.data(), bytes, &done) || done != bytes) {
      WarnBoxS(window, StringId::cannotRead, s.data.referenceFile);
      return -1;
    }
    s.header = header;
    s.headerRecords = std::move(records);
  } else {
    std::optional<HeaderImage> image = s.parameterFile.file->readHeaderImage();
    if (!image) {
      WarnBoxS(window, StringId::cannotRead, s.parameterFile.path);
      return -1;
    }
    s.header = image->header;
    s.headerRecords = std::move(image->records);
  }
  if (s.parameterFile.file && !s.parameterFile.file->close()) {
    WarnBoxS(window, StringId::cannotClose, s.parameterFile.path);
    return -1;
  }
  return 0;
}

}  // namespace kx::acq
