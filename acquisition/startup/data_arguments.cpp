// Data-file arguments, the size check and the header source.
#include "acquisition/startup/data_arguments.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/data_file/data_file.h"
#include "acquisition/data_file/next_file_name.h"
#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/display/display_geometry.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/recording/recording_calls.h"
#include "acquisition/recording/reference_header.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/data_file/auto_record.h"
#include "common/parameter_block.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "ui/bus/message_bus.h"
#include "ui/window/system_metrics.h"

namespace kx::acq {
namespace {

constexpr std::uint64_t kLargestFileBytes = 0xFFFFFDFFull;

// The folder a new data file would be created in exists.
bool DataFolderExists(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
  return !ec && std::filesystem::is_directory(folder, ec);
}

std::string Kilobytes(std::uint64_t bytes) { return std::to_string(bytes / 1024); }

// Bytes of one block of the disk buffer for this device and screen.
std::uint32_t BlockBytes(const DeviceBinding& s) {
  return 2 * BlockSamplesFor(s.device, static_cast<std::uint32_t>(ui::GetSystemMetrics(ui::SM_CXSCREEN)));
}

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

namespace {

// Where a named file is: its own folder when it names one, else the current folder, then the
// program's folder. Empty when it is in none of them.
std::string SearchFile(const std::string& name) {
  std::error_code ec;
  if (plat::FolderPart(name).empty()) {
    for (const std::string& folder : {plat::CurrentFolder(), plat::ProgramFolder()}) {
      if (std::filesystem::is_regular_file(folder + name, ec)) return folder + name;
    }
    return "";
  }
  return std::filesystem::is_regular_file(name, ec) ? name : "";
}

bool EmptyFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::file_size(path, ec) == 0 && !ec;
}

// A recording killed before its first scan reached it: its header and nothing recorded.
bool RecordingWithoutScan(const std::string& path) {
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                     plat::FileDisposition::OpenExisting);
  const std::optional<DataFileImage> image = file ? ReadHeaderImage(file) : std::nullopt;
  if (!image) return false;
  const std::int64_t size = file.size();
  const HeaderCheck check = CheckHeader(*image, static_cast<std::uint64_t>(size));
  return check.valid && check.state == DataFileState::unfinished &&
         static_cast<std::uint64_t>(size) < image->headerSize() + image->scanBytes();
}

bool CanOpen(const std::string& path, plat::FileAccess access) {
  plat::File file = plat::File::Open(path, access, plat::FileShare::Read, plat::FileDisposition::OpenExisting);
  return static_cast<bool>(file);
}

// Channel count, data bytes and total sample rate of a header source's first bytes.
struct HeaderStart {
  unsigned channels = 1;
  std::uint32_t dataBytes = 0;
  double totalRate = 0;  // samples per second of all its channels as recorded; 0 when it does not say
  std::uint32_t fileHeaderSize = 0;  // the header of the data file recorded from it
};
// The channels a header holds: its count read with the mask of its own record count (bit 5 of
// a small header's count marks a small channel table, not 32 channels more).
unsigned HeaderChannels(const DataFileHeader& h) {
  const std::optional<unsigned> records = recordCountFromHeaderSize(h.headerSize);
  return recordedChannels(h.channelCount, records ? *records : 0);
}
double TotalRateOf(unsigned channels, double sampleInterval) {
  return sampleInterval > 0 && channels > 0 ? channels / sampleInterval : 0;
}
// A new file recorded from a header's records: the channels among them this instrument records
// (as far as it is known before the device answers) at the header's seconds per scan, at the
// rate the set-up makes of that on this instrument (on its divisors and within its bounds), and
// a header of its own for them (29 records for inputs up to 16): not the source's header, which
// a range copy keeps large for fewer channels.
void EstimateNewFile(const ProgramState& s, HeaderStart& h, const DataFileHeader& header,
                     const std::vector<ChannelRecord>& records, unsigned channels) {
  const std::uint8_t numberMask = physicalChannelMask(static_cast<unsigned>(records.size()));
  unsigned kept = 0;
  bool above16 = false;
  for (unsigned i = 0; i < channels && i < records.size(); ++i) {
    const unsigned number = records[i].physicalChannel & numberMask;
    if (number == 0 || !ChannelSupported(s, number)) continue;
    ++kept;
    above16 = above16 || number > 16;
  }
  kept = std::max(kept, 1u);
  const double rate = TotalRateOf(kept, header.sampleInterval);
  h.totalRate = rate > 0 ? RateRunFor(s, kept, rate).rate : 0;
  h.fileHeaderSize = headerSizeFor(std::min(channelRecordCountFor(kept, above16), kHeaderImageMaxRecords));
}
std::optional<HeaderStart> ReadHeaderStart(ProgramState& s, const std::string& path, bool appending) {
  if (path.empty()) {
    HeaderStart h;
    h.channels = s.parameterFile.file ? s.parameterFile.file->imageRecords() : 1;
    if (s.parameterFile.file) {
      if (const std::optional<HeaderImage> image = s.parameterFile.file->readHeaderImage()) {
        EstimateNewFile(s, h, image->header, image->records, HeaderChannels(image->header));
      }
    }
    return h;
  }
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::Read,
                                     plat::FileDisposition::OpenExisting);
  DataFileHeader header{};
  plat::DWORD done = 0;
  if (!file || !file.read(&header, sizeof header, &done) || done < 8) return std::nullopt;
  HeaderStart h;
  h.channels = HeaderChannels(header);
  h.dataBytes = header.dataBytes;
  h.fileHeaderSize = header.headerSize;
  if (done != sizeof header) return h;
  if (appending) {
    // A file appended to goes on at its own rate, after its own header.
    h.totalRate = TotalRateOf(h.channels, header.sampleInterval);
  } else if (std::optional<DataFileImage> image = (file.seek(0), ReadHeaderImage(file))) {
    EstimateNewFile(s, h, image->header, image->records, image->channels());
  }
  return h;
}

// What a size is checked against: the free space where the data file goes, the largest file,
// and the smallest that holds the header's channel records and two blocks.
SizeLimits SizeLimitsFor(const ProgramState& s, std::uint32_t headerSize, unsigned channels,
                         std::uint32_t existingDataBytes) {
  SizeLimits limits;
  limits.freeBytes = DiskFreeBytes(s.data.dataFile);
  limits.headerSize = headerSize;
  limits.existingDataBytes = existingDataBytes;
  limits.channels = channels ? channels : 1;
  limits.blockSize = BlockBytes(s);
  return limits;
}

void TakeFileSize(DataFileSetup& s, std::uint32_t size) {
  SetFileSize(s, size);
  s.fileSizeChecked = true;
}

// The size check of the arguments: 1, 0 (the dialog decides) or -1.
int CheckArgumentSize(ProgramState& s, ui::HWND window, const std::optional<HeaderStart>& start,
                      const std::string& headerSource, bool appending) {
  if (!s.data.sizeWord && !s.data.recordAtStart) return 0;
  if (!start) {
    WarnBoxS(window, StringId::cannotRead, headerSource);
    return -1;
  }
  // The header of the file to be recorded (or appended to): a duration fills what follows it.
  const std::uint32_t headerSize = start->fileHeaderSize;
  // A duration is counted at the rate the acquisition is set up with from the header source.
  const double samplesPerSecond = start->totalRate > 0 ? start->totalRate : 1;
  const std::uint32_t newFileSize = s.data.sizeWord ? SizeWordBytes(*s.data.sizeWord, samplesPerSecond, headerSize)
                                                    : static_cast<std::uint32_t>(s.parameterFile.defaultFileSize);
  // A file appended to has its header already: the size to add is the duration's samples alone.
  std::uint32_t size = appending && s.data.sizeWord ? SizeWordBytes(*s.data.sizeWord, samplesPerSecond, 0) : newFileSize;
  const SizeLimits limits = SizeLimitsFor(s, headerSize, start->channels, appending ? start->dataBytes : 0);
  const int checked = CheckFileSize(size, limits, s.data.recordAtStart, &s.exitCode, window);
  if (checked > 0) {
    // Every new file (this one when the append is refused, the next ones after a full file)
    // takes the duration after its own header; the file appended to takes the size to add.
    TakeFileSize(s, appending ? newFileSize : size);
    if (appending) SetFileSize(s, size, false);
    s.data.recordingTimeTaken = s.data.sizeWord && s.data.sizeWord->find(':') != std::string::npos;
  }
  return checked;
}

}  // namespace

int ApplyDataArguments(ProgramState& s, ui::HWND window) {
  s.data = ParseDataArguments(s.link.rest);
  if (!s.data.any) return 0;
  if (s.data.autoName) {
    std::optional<std::string> name = ReadAutoRecordName(s.parameterFile.path, window);
    if (!name) return -1;
    // The program's own numbering: alternating names go on from this step after a full file.
    FileNameNumbering& numbering = s.status.numbering;
    const std::uint16_t options = s.parameterFile.block.acquisitionOptions;
    numbering.openNewFileOnFull = (options & AcquisitionOption::openNewFileOnFull) != 0;
    numbering.recordNextFileOnFull = (options & AcquisitionOption::recordNextFileOnFull) != 0;
    numbering.fileNumberLimit = s.parameterFile.block.fileNumberLimit;
    // The last recording itself (a name that cannot step) and a name with no free number left
    // are taken as files named directly: appended to (a killed one recovered), never written
    // anew unasked.
    // The last recording killed before it held a scan has nothing to recover: it is recorded
    // anew, as the next name would be.
    const std::string last = *name;
    const auto taken = [](const std::string& n) { return !SearchFile(n).empty(); };
    if (!NextAutoRecordName(*name, numbering, taken)) s.data.autoName = *name == last && RecordingWithoutScan(last);
    s.data.dataFile = *name;
  }
  // The header source: an existing data file named directly (it is appended to), else the
  // reference file when one is given, else the parameter file's default image.
  std::string headerSource;
  bool appending = false;
  if (s.data.referenceFirst) {
    if (SearchFile(s.data.referenceFile).empty() || !CanOpen(s.data.referenceFile, plat::FileAccess::Read)) {
      WarnBoxS(window, StringId::cannotOpen, s.data.referenceFile);
      return -1;
    }
    headerSource = s.data.referenceFile;
  } else {
    const std::string found = SearchFile(s.data.dataFile);
    // A file that holds nothing (a kill while it was being created) is a new file: there is no
    // header to append after or to check a size against.
    if (!found.empty() && !s.data.autoName && !EmptyFile(found)) {
      // A name from "*" is always a file to create: an existing one is never opened here, so
      // that nothing is cut off before the recording asks about it.
      if (!CanOpen(found, plat::FileAccess::ReadWrite)) {
        WarnBoxS(window, StringId::cannotOpen, s.data.dataFile);
        return -1;
      }
      s.data.dataFile = found;
      s.dataFileGiven = true;
      appending = true;
      headerSource = found;
      s.data.referenceFile.clear();  // a reference after an existing data file is passed over
    } else if (!s.data.referenceFile.empty()) {
      if (!CanOpen(s.data.referenceFile, plat::FileAccess::Read)) {
        WarnBoxS(window, StringId::cannotOpen, s.data.referenceFile);
        return -1;
      }
      headerSource = s.data.referenceFile;
    }
  }
  // A new file in a folder that does not exist cannot be created: said as such (with "-A" the
  // size check's exit code, as for a size that cannot be used), never as a disk without room.
  if (!appending && !s.data.dataFile.empty() && !DataFolderExists(s.data.dataFile)) {
    if (s.data.recordAtStart) {
      s.exitCode = 7;
    } else {
      WarnBoxS(window, StringId::cannotOpen, s.data.dataFile);
    }
    return -1;
  }
  const std::optional<HeaderStart> start = ReadHeaderStart(s, headerSource, appending);
  const int checked = CheckArgumentSize(s, window, start, headerSource, appending);
  if (checked < 0) return -1;
  if (checked == 0 && s.exitCode == 0) {
    // The File Size dialog decides; its Cancel ends the start.
    FileSizeSetup setup;
    setup.appendMode = appending;
    setup.dataInFile = appending && start ? start->dataBytes : 0;
    setup.totalRate = start ? start->totalRate : 0;
    setup.newFileHeaderBytes = start && !appending ? start->fileHeaderSize : 0;
    setup.dataPath = s.data.dataFile;
    if (RunFileSizeDialog(s, window, setup) != 1) return -1;
    s.fileSizeChecked = true;
  }
  if (s.exitCode != 0) return -1;
  if (appending && ConfirmAppend(s, window, s.data.dataFile, s.data.sizeWord.has_value()) != 0) return -1;
  // Not appended: the file is written anew at Record, with the size a new file takes.
  if (appending && !s.dataFileGiven) SetFileSize(s, s.chosenFileSizeBytes);
  if (s.data.recordAtStart && !s.data.dataFile.empty() &&
      !WriteAutoRecordFile(s.parameterFile.path, s.data.dataFile, window)) {
    return -1;
  }
  if (s.data.slaveMode) {
    GrayTopLevelMenus(s, 5);
    s.percentMessage = ui::RegisterWindowMessage("KivrelPercent");
  }
  return 0;
}

int ReadHeaderSource(ProgramState& s, ui::HWND window) {
  const std::string source = s.dataFileGiven ? s.data.dataFile : s.data.referenceFile;
  if (s.dataFileGiven && OpenRecordFile(s, window) != 0) return -1;
  if (!source.empty() && !s.dataFileGiven) {
    // A reference file: its header, checked as Open Reference File checks it, and its annotations.
    const std::optional<ReferenceSetup> setup = ReadReferenceSetup(s, window, source);
    if (!setup) return -1;
    TakeReferenceSetup(s, *setup);
  } else if (!source.empty()) {
    plat::File file = plat::File::Open(source, plat::FileAccess::Read,
                                       plat::FileShare::Read, plat::FileDisposition::OpenExisting);
    if (!file) {
      WarnBoxS(window, StringId::cannotOpen, source);
      return -1;
    }
    DataFileHeader header{};
    plat::DWORD done = 0;
    if (!file.read(&header, sizeof header, &done) || done != sizeof header || header.headerSize < 112) {
      WarnBoxS(window, StringId::cannotRead, source);
      return -1;
    }
    std::vector<ChannelRecord> records((header.headerSize - 112) / 36);
    const auto bytes = static_cast<plat::DWORD>(records.size() * sizeof(ChannelRecord));
    if (!file.read(records.data(), bytes, &done) || done != bytes) {
      WarnBoxS(window, StringId::cannotRead, source);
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
  // The screen format as the display shows it, from the start: the file and the published
  // header hold what is shown.
  NormalizeScreenFormat(s.header);
  if (s.parameterFile.file && !s.parameterFile.file->close()) {
    WarnBoxS(window, StringId::cannotClose, s.parameterFile.path);
    return -1;
  }
  return 0;
}

namespace {

// The next file's size: 0, or -1 after the check's message.
int ChooseNextFileSize(ProgramState& s, ui::HWND window) {
  const std::uint32_t headerSize = s.header.headerSize;
  const std::uint32_t imageBytes = s.header.dataBytes & ~1u;
  const double bytesPerSecond = 2 * TotalRateOf(HeaderChannels(s.header), s.header.sampleInterval);
  if (s.data.dataFile.empty() && imageBytes >= bytesPerSecond && imageBytes >= 4ull * BlockBytes(s)) {
    TakeFileSize(s, imageBytes + headerSize);
    return 0;
  }
  if (s.fileSizeChecked || s.parameterFile.defaultFileSize <= headerSize) return 0;
  std::uint32_t size = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.parameterFile.defaultFileSize, 0xFFFFFFFFu));
  const SizeLimits limits = SizeLimitsFor(s, headerSize, HeaderChannels(s.header), 0);
  if (CheckFileSize(size, limits, s.data.recordAtStart, &s.exitCode, window) <= 0) return -1;
  TakeFileSize(s, size);
  return 0;
}

}  // namespace

int CountRecordingTimeAsSetUp(ProgramState& s, ui::HWND window) {
  // The rate the set-up runs the header's rate at on this instrument (what the file claims).
  if (!s.data.recordingTimeTaken || !s.data.sizeWord) return 0;
  const double asked = AggregateRate(s);
  const double rate = asked > 0 ? RateRunFor(s, s.enabledCount(), asked).rate : 0;
  if (rate <= 0) return 0;
  const std::uint32_t headerSize = headerSizeFor(NewFileRecordCount(s));
  std::uint32_t size = SizeWordBytes(*s.data.sizeWord, rate, headerSize);
  if (s.recording.appendMode && s.dataFileGiven) {
    // The file appended to goes on at its own rate with the time's samples; the files after it
    // take the time after a header of their own.
    s.chosenFileSizeBytes = size;
    return 0;
  }
  const SizeLimits limits = SizeLimitsFor(s, headerSize, s.enabledCount(), 0);
  if (CheckFileSize(size, limits, s.data.recordAtStart, &s.exitCode, window) <= 0) return -1;
  TakeFileSize(s, size);
  return 0;
}

int SetNextFileSize(ProgramState& s, ui::HWND window) {
  if (ChooseNextFileSize(s, window) != 0) return -1;
  // From here the image is the header of a file being recorded: its counts are those of an
  // open recording until a file is closed.
  s.header.dataBytes = kUnfinishedDataBytes;
  s.header.eventMarkBytes = 0;
  s.header.annotationBytes = 0;
  return 0;
}

}  // namespace kx::acq
