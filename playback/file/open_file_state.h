// OpenFileState: the open data file's state shared by the playback program's file layer and the
// layers above it (display, save, export): the one handle every reader and writer shares with
// its access mode, the full path, the geometry worked out from the header (channels, records,
// first data byte, end of data, trailer start), the header image, the side files of an
// unfinished recording, the event-mark image, the annotation text and the view state that the
// header carries from the last close. FileEdition is the seam through which the memory-card
// edition changes what the shared code does with a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/byte_order.h"
#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "common/file_trailer.h"
#include "platform/file.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Open flags in the classic open-file sense, as OpenWithRetry and the access modes use them.
inline constexpr std::uint32_t OF_READWRITE = 0x0002;
inline constexpr std::uint32_t OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr std::uint32_t OF_SHARE_DENY_NONE = 0x0040;
inline constexpr std::uint32_t OF_CANCEL = 0x0800;
inline constexpr std::uint32_t OF_PROMPT = 0x2000;
inline constexpr std::uint32_t OF_REOPEN = 0x8000;

// Access modes of the viewed file's handle.
inline constexpr std::uint32_t kModeSharedRead = 0x40;     // read; others read and write
inline constexpr std::uint32_t kModeDenyWriteRead = 0x20;  // read; others only read
inline constexpr std::uint32_t kModeDenyWriteWrite = 0x22; // read and write; others only read

inline constexpr std::size_t kHeaderImageBytes = 9516;  // file bytes 0..9515 in memory
inline constexpr std::uint32_t kOldHeaderDataStart = 1156;
inline constexpr std::uint32_t kOldHeaderMarkOffsets = 256;  // entries of its event-mark table
inline constexpr std::uint64_t kOldHeaderMarkTableAt = 4;     // word offsets, 32 bits each

// The full path of the viewed file (however long), whether it lies on a fixed disk, the last
// open error and the open-state word of the last try.
struct OpenRecord {
  std::string fullPath;
  bool fixedDisk = true;
  ui::DWORD lastError = 0;
  std::uint32_t openState = 0;
};

struct SideFile {
  plat::File handle;
  std::string path;
  bool present() const { return handle.isOpen(); }
};

// The display state a header carries from the last close, as ReadFileHeader restores it.
struct ViewState {
  std::int32_t compression = 1;  // K: scans per display column
  std::int32_t expansion = 1;    // E: display columns per scan
  unsigned palette = 0;
  std::int64_t cursorSample = 0;
  std::int32_t cursorSubColumn = 0;
  std::int64_t markerSample = 0;
  std::int64_t totalSampleWords = 0;
  std::int64_t samplesPerColumn = 0;
  std::int64_t middleSample = 0;  // sample offset of the file's middle column
  std::int16_t cursorColumn = 0;
  std::uint8_t displayOptions = 0;   // header byte 64 (bit 0 forced on from the parameter file)
  std::uint8_t displayOptions2 = 0;  // byte 65
  std::uint8_t selectedWaveform = 0; // byte 66
  std::uint8_t paletteOptions = 0;   // byte 67
  unsigned readoutMode = 0;          // byte 65 bits 2-3
  unsigned columnMethod = 0;         // byte 65 bits 4-7: 0 MID, 1 MIN, 2 MAX, 3 MxMn
  unsigned timeReadout = 0;          // byte 67 bits 4-5
  unsigned liveDisplayMode = 0;      // fileFlags bits 10-11
  unsigned markerDisplayMode = 0;    // fileFlags bits 12-13
  int scrollDirection = 1;
  bool timeMarkerOn() const { return (displayOptions & kDisplayTimeMarker) != 0; }
  bool eventMarksShown() const { return (displayOptions & kDisplayEventMarks) != 0; }
  bool dataCursorOn() const { return (displayOptions & kDisplayDataCursor) != 0; }
};

// Layout values of a packed file (playback/file/packed_file.h); empty for an ordinary file.
struct PackedLayout {
  bool packed = false;
  std::vector<unsigned> divisors;  // d_i per channel
  std::uint64_t scans = 0;         // full-rate scans S (or f of an unfinished file)
  std::uint64_t packedBytes = 0;   // P
  std::uint64_t streamEnd = 0;     // file offset where the stream proper ends
  std::uint64_t virtualSize = 0;   // file size as if the data were not packed
  std::uint64_t realSize = 0;
  std::uint64_t virtualDataEnd = 0;
  bool finished = false;
  std::int64_t lastOffset = 0;     // the last offset PackedSeek was asked for
};

class FileEdition;
class TimePositions;

struct OpenFileState {
  plat::File fileHandle;
  OpenRecord openRecord;
  std::string fileName;  // as given to the open; used in most messages
  ui::HWND owner = 0;    // owner of the layer's message boxes

  std::uint32_t accessMode = kModeSharedRead;
  std::uint32_t handleHeld = 0;  // flags of the OpenWithRetry that gave the held handle; 0 closed
  bool fileValid = false;
  bool fileValidBeforeWrite = false;
  bool quietReopen = false;
  // Follow mode: a file that cannot be opened (yet) or has a header but no data yet is not
  // reported, and the latter gives 14.
  bool followMode = false;

  bool newHeader = false;
  unsigned N = 0;  // channels per scan
  unsigned R = 0;  // channel records
  std::uint64_t dataStart = 0;
  std::uint64_t scanBytes = 0;
  std::uint64_t endOfData = 0;
  std::uint64_t trailerStart = 0;
  std::uint64_t storedDataBytes = 0;  // dataBytes rounded down to even, or the packed byte count

  double packedRateFactor = 1.0;
  bool hasTrailerMarks = false;
  std::uint32_t markEntryCount = 0;
  std::int32_t timeBaseOffset = 0;

  SideFile kve, kvn, kvu;
  std::string calibrationFileName;
  std::uint8_t parameterDisplayOptions = 0;  // parameter-file byte 782

  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kHeaderImageBytes, 0);
  ViewState view;
  PackedLayout packed;
  std::vector<std::uint64_t> oldMarkOffsets;  // an older header's marks as file offsets (0: none)

  std::vector<EventMarkEntry> markImage;  // entries of .KVE (unfinished) or of the trailer
  bool markImageLoaded = false;
  std::uint64_t markImageSideBytes = 0;   // .KVE bytes the image holds
  std::string annotationText;             // the annotation block (NUL-terminated texts)
  bool annotationChanged = false;
  std::uint64_t annotationSideBytes = 0;  // .KVU length last read

  FileEdition* edition = nullptr;  // nothing: the standard edition
  // Runs when a refresh found the data grown (the display extends its scroll range there).
  std::function<void()> onDataGrew;
  // Counts the refreshes that changed the data or the marks: position tables built from the
  // marks (playback/file/time_positions.h) start again when it moves.
  std::uint32_t indexGeneration = 0;
  // Runs before the data-block error box (the display takes its cursors off the screen there).
  std::function<void()> beforeDataBlockBox;

  // Fields of the header image.
  template <class T>
  T field(std::size_t offset) const {
    return loadLe<T>(image, offset).value_or(T{});
  }
  template <class T>
  void setField(std::size_t offset, T value) {
    storeLe<T>(image, offset, value);
  }
  std::uint32_t dataBytes() const { return field<std::uint32_t>(8); }
  std::uint32_t eventMarkBytes() const { return field<std::uint32_t>(12); }
  std::uint16_t annotationBytes() const { return field<std::uint16_t>(16); }
  std::uint16_t headerSize() const { return field<std::uint16_t>(6); }
  std::uint16_t fileFlags() const { return field<std::uint16_t>(100); }
  double sampleInterval() const { return field<double>(28); }
  std::uint32_t startTime() const { return field<std::uint32_t>(36); }
  bool isPacked() const { return (fileFlags() & kFilePacked) != 0; }
  // A recording its writer has not closed yet: a current header whose data-byte count is still
  // below 2. An older header has no such count (its image holds none): its samples end where the
  // file ends and no program writes it any more.
  bool unfinished() const { return newHeader && dataBytes() < 2; }
  // The header holds the sample length but no trailer counts: a finishing (File Save, or the
  // acquisition program's close) that stopped before its trailer was written, or a file that
  // never had one.
  bool trailerCountsMissing() const { return !unfinished() && eventMarkBytes() == 0 && annotationBytes() == 0; }
  // Such a file with the side files of its recording open beside it: they still hold its marks,
  // comments and annotations, and the next save writes them into the trailer.
  bool trailerInSideFiles() const {
    return trailerCountsMissing() && (kve.present() || kvn.present() || kvu.present());
  }
  // The marks, comments and annotations come from the side files, not from a trailer.
  bool readsSideFiles() const { return unfinished() || trailerInSideFiles(); }
  // Its marks are the .KVE entries.
  bool marksInSideFile() const { return readsSideFiles() && kve.present(); }
  // The viewed file's name as the program names it after the open: its full path.
  const std::string& currentName() const { return openRecord.fullPath.empty() ? fileName : openRecord.fullPath; }
  // Total scans of the data as the program sees it.
  std::uint64_t totalScans() const {
    return scanBytes && endOfData > dataStart ? (endOfData - dataStart) / scanBytes : 0;
  }
  // The record of channel position i.
  ChannelRecord record(unsigned i) const {
    return recordFromBytes<ChannelRecord>(std::span<const std::uint8_t>(image).subspan(
               DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i))
        .value_or(ChannelRecord{});
  }
};

// What an edition of the playback program decides about a file. The standard edition reads data
// files with side files and packed files; the memory-card edition answers otherwise and takes
// over files the standard edition refuses (its card recordings).
class FileEdition {
 public:
  virtual ~FileEdition() = default;
  virtual bool readsPackedFiles() const { return true; }
  virtual bool usesSideFiles() const { return true; }
  // True when the edition takes the file whose first bytes these are as its own kind.
  virtual bool ownsFile(std::span<const std::uint8_t> /*firstBytes*/) const { return false; }
  // Reads the header of a file it owns (the first 8 bytes are in the image, trailerStart holds the
  // file size): 0, and the open goes on as for any current header; or the error value after its
  // message. Nothing: the edition cannot read it here.
  virtual std::optional<int> OpenOwnFile(OpenFileState& /*state*/) { return std::nullopt; }
  // ReadFileHeader: whether a calibration slope of 0.0 is accepted in every record.
  virtual bool acceptsZeroSlope(const OpenFileState& /*state*/) const { return false; }
  // ReadFileHeader: sets the end of the data and the trailer start its own way (0, or the
  // result of the report used). Nothing: the standard rules.
  virtual std::optional<int> SetEndOfData(OpenFileState& /*state*/, std::uint64_t /*fileSize*/) {
    return std::nullopt;
  }
  // The channels the display shows (the waveform assignment keeps to them).
  virtual unsigned displayChannels(const OpenFileState& state) const { return state.N; }
  // Loads the block at file offset `start` (as the program sees the file) into `out`: the bytes
  // read, or -1 after the data-block error was reported. Nothing: the standard read.
  virtual std::optional<std::int64_t> ReadBlock(OpenFileState& /*state*/, std::int64_t /*start*/,
                                                std::uint8_t* /*out*/, std::size_t /*size*/) {
    return std::nullopt;
  }
  // RefreshGrowingFile for a current header. Nothing: the standard refresh.
  virtual std::optional<int> RefreshFile(OpenFileState& /*state*/) { return std::nullopt; }
  // Whether a long operation's sample index that reaches the end of the data goes on at its start.
  virtual bool wrapsLongOperations(const OpenFileState& /*state*/) const { return false; }
  // Whether the event-mark entries of the time positions come from markImage.
  virtual bool marksFromImage(const OpenFileState& /*state*/) const { return false; }
  // A mark edit changed the flag bits of sample words: an edition whose event marks are the ones
  // found in the samples finds them again, so that its list and what a save writes follow.
  virtual void MarksEdited(OpenFileState& /*state*/) {}

  // A sample word of channel position `channel` as a binary copy holds it.
  virtual std::int16_t CopyWord(const OpenFileState& /*state*/, unsigned /*channel*/, std::int16_t word) const {
    return word;
  }
  // Whether the data bytes lie in the file in the order they are read (a copy may take them as
  // they are stored).
  virtual bool storedInReadingOrder(const OpenFileState& /*state*/) const { return true; }
  // The record of channel position `channel` as a copy holds it.
  virtual ChannelRecord CopyRecord(const OpenFileState& state, unsigned channel) const { return state.record(channel); }
  // What a copy's header image needs beyond the standard changes.
  virtual void AdjustCopyHeader(const OpenFileState& /*state*/, std::vector<std::uint8_t>& /*image*/) const {}
  // The file name of output channel `outputIndex` of a per-channel export to `path`. Nothing:
  // the standard name.
  virtual std::optional<std::string> ChannelOutputName(const OpenFileState& /*state*/, const std::string& /*path*/,
                                                       unsigned /*outputIndex*/) const {
    return std::nullopt;
  }

  // Clock times of the exports. The time of the scan that holds sample word `sampleOffset` as
  // seconds << 32 | fraction; nothing: the time positions' own.
  virtual std::optional<std::uint64_t> SampleTime(OpenFileState& /*state*/, TimePositions& /*positions*/,
                                                  std::int64_t /*sampleOffset*/) const {
    return std::nullopt;
  }
  // The time just after the `scans` scans from the scan that holds sample word `sampleOffset`
  // (the stop time of a copy whose last row starts there); nothing: the time of the scan
  // `scans` further on.
  virtual std::optional<std::uint64_t> SampleTimeAfter(OpenFileState& /*state*/, TimePositions& /*positions*/,
                                                       std::int64_t /*sampleOffset*/, std::int64_t /*scans*/) const {
    return std::nullopt;
  }
  // Where the scan `scan` (as the program sees the file) lies in the recording, in scans after the
  // scan that the header's start time belongs to: the scan itself; nothing comes before that scan.
  virtual std::int64_t ScansAfterStart(const OpenFileState& /*state*/, std::int64_t scan) const { return scan; }
  // Whether clock times are whole seconds only (and no row is given a clock time for its mark
  // flags alone).
  virtual bool wholeSecondClock() const { return false; }

  // File dialogs. The "Input Files" filter (description, pattern) for the remembered extension
  // `extension`; nothing: the standard filter "Input Files (*.E)".
  virtual std::optional<std::pair<std::string, std::string>> InputFilter(const std::string& /*extension*/) const {
    return std::nullopt;
  }
  // The pattern of the data-file filter (string 465 names it).
  virtual std::string DataFilePattern() const { return "*.KVR"; }
  // Where the word at file offset `logical` (as the program sees the file) is stored, for the
  // reads and writes of single words outside the sample reader.
  virtual std::uint64_t physicalOffset(const OpenFileState& /*state*/, std::uint64_t logical) const { return logical; }
  // Whether the file is still being written (its end may move on a refresh).
  virtual bool stillBeingWritten(const OpenFileState& state) const { return state.unfinished(); }
  // The part of its input range's full scale that channel position `channel` counts over (the
  // input levels of a ranged linear input shrink by it).
  virtual double FullScaleFactor(const OpenFileState& /*state*/, unsigned /*channel*/) const { return 1.0; }
  // The bits of header byte 65 that are the file's own, not display options: the packing of the
  // display state into the header keeps them.
  virtual std::uint8_t keptDisplayBits65(const OpenFileState& /*state*/) const { return 0; }
};

// The edition in use for `state` (the standard edition when none is set).
const FileEdition& EditionOf(const OpenFileState& state);
// The recording time, in scans from the scan the start time belongs to, of the point `scans`
// scans into the file as the program sees it (a fraction for a point inside a scan).
double ScansFromStart(const OpenFileState& state, double scans);
// What turns scan index `scan` of the data into scans after the start: ScansAfterStart(scan) -
// scan, 0 but for the older part of a ring still written round (minus the ring's scans).
std::int64_t ScanShift(const OpenFileState& state, std::int64_t scan);

}  // namespace kx::pb
