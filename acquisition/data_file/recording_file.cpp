// Creating, closing and reopening a recording's files (see recording_file.h).
#include "acquisition/data_file/recording_file.h"

#include <algorithm>

#include "common/file_trailer.h"
#include "common/recording_format.h"
#include "platform/last_error.h"

namespace kx::acq {
namespace {

using plat::File;
using plat::FileAccess;
using plat::FileDisposition;
using plat::FileFlags;
using plat::FileShare;

// Write-through is only an extra: durability does not rest on this flag, since the side-file
// writes below are each followed by a flush.
FileFlags SideFileFlags(const RecordingEnvironment& env) {
  return env.writeThrough ? FileFlags::Sequential | FileFlags::WriteThrough : FileFlags::Sequential;
}

// Every writer of .KVE appends (the server too): an entry group written here lands after what
// the server wrote, and the server's after it, whatever each saw of the file's size.
FileFlags EventFileFlags(const RecordingEnvironment& env) { return SideFileFlags(env) | FileFlags::Append; }

// The cut comes first so that shorter new contents leave no tail of the old ones. It also makes
// offset 0 the end of the file, which .KVE needs because its handle appends. A failure part way
// can leave the file empty or partly written.
bool WriteWhole(File& file, std::string_view bytes) {
  return CutAt(file, 0) && WriteAt(file, 0, bytes.data(), bytes.size()) && file.flush();
}

}  // namespace

// Tries both files even when the first fails, so that a caller can tell from kve_.isOpen() which
// name to put in its warning. Whichever did open stays open; the caller must call forgetSideFiles.
bool RecordingFile::openSideFiles(RecordingEnvironment& env, FileDisposition disposition) {
  kve_ = File::Open(kvePath_, FileAccess::ReadWrite, FileShare::ReadWrite, disposition, EventFileFlags(env));
  kvn_ = File::Open(kvnPath_, FileAccess::ReadWrite, FileShare::ReadWrite, disposition, SideFileFlags(env));
  return kve_.isOpen() && kvn_.isOpen();
}

// Closes the handles but leaves the files on disk for a later reopen. From then on appendMarkAtEnd
// and appendComment refuse, as both test isOpen().
void RecordingFile::forgetSideFiles() {
  kve_.close();
  kvn_.close();
}

// Replaces the whole .KVU each time and holds it open only for this call, unlike .KVE and .KVN,
// whose handles last as long as the recording.
int RecordingFile::writeAnnotations(const std::vector<std::string>& annotations, RecordingEnvironment& env) {
  File kvu = File::Open(kvuPath_, FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways,
                        SideFileFlags(env));
  if (!kvu) {
    env.warn(RecordingText::cannotOpen, kvuPath_);
    return 1;
  }
  if (!WriteWhole(kvu, AnnotationBlock(annotations)) || !kvu.flush()) {
    env.warn(RecordingText::cannotWrite, kvuPath_);
    return 1;
  }
  return 0;
}

// Makes the data file first but writes its header last, once the side files are in place. `image`
// is a copy, so resetting its counts does not touch the caller's header.
int RecordingFile::create(const std::string& path, DataFileImage image,
                          const std::vector<std::string>& annotations, RecordingEnvironment& env) {
  path_ = path;
  kvePath_ = SideFilePath(path, kEventSideFileExtension);
  kvnPath_ = SideFilePath(path, kCommentSideFileExtension);
  kvuPath_ = SideFilePath(path, kAnnotationSideFileExtension);
  closed_ = false;
  // A file of that name that was not appended to is written anew.
  File data = File::Open(path, FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways);
  if (!data) {
    env.warn(RecordingText::cannotOpen, path);
    return 1;
  }
  // The handle shares the file for reading only, so it is closed before the deletion. `result` is
  // passed through to let each failure return its own code in one statement.
  const auto undo = [&](int result) {
    forgetSideFiles();
    data.close();
    plat::DeleteFile(path);
    return result;
  };
  const auto fail = [&](StringId id, const std::string& name, int result) {
    env.warn(id, name);
    return undo(result);
  };
  // A missing .KVE costs only the marks, because appendMarkAtEnd then returns false. A missing
  // .KVN or .KVU ends the creation with -1.
  kve_ = File::Open(kvePath_, FileAccess::ReadWrite, FileShare::ReadWrite, FileDisposition::CreateAlways,
                    EventFileFlags(env));
  if (!kve_) env.warn(RecordingText::cannotOpen, kvePath_);  // marks are not kept
  kvn_ = File::Open(kvnPath_, FileAccess::ReadWrite, FileShare::ReadWrite, FileDisposition::CreateAlways,
                    SideFileFlags(env));
  if (!kvn_) return fail(RecordingText::cannotOpen, kvnPath_, -1);
  if (writeAnnotations(annotations, env) != 0) return undo(-1);
  // This value stands in for a length while samples are still being added; close and reopen then
  // work out the real length from the file size.
  image.header.dataBytes = kUnfinishedDataBytes;
  image.header.eventMarkBytes = 0;
  image.header.annotationBytes = 0;
  const std::vector<std::uint8_t> bytes = image.bytes();
  // The only place that writes the full image from offset 0. Later header writes use
  // rewriteBytes() at offset 4 and leave the first four bytes as they were written here.
  if (!WriteAt(data, 0, bytes.data(), bytes.size()) || !data.flush()) {
    return fail(RecordingText::cannotWrite, path, 1);
  }
  if (!data.close()) return fail(RecordingText::cannotClose, path, 1);
  // .KVN was just made empty, so the first comment goes to offset 0.
  kvnLength_ = 0;
  existingDataBytes_ = 0;
  onDisk_ = image;
  open_ = true;
  return 0;
}

// Merges two sources: settings come from `wanted`, while the fields that reopen and close own come
// from the disk image. Without this, a header rewrite in mid-recording could replace the
// unfinished mark with a stale length.
std::optional<DataFileImage> RecordingFile::headerFor(const DataFileImage& wanted) const {
  if (!open_ || closed_ || !onDisk_) return std::nullopt;
  DataFileImage image = wanted;
  DataFileHeader& h = image.header;
  const DataFileHeader& disk = onDisk_->header;
  h.dataBytes = disk.dataBytes;
  h.eventMarkBytes = disk.eventMarkBytes;
  h.annotationBytes = disk.annotationBytes;
  h.startTime = disk.startTime;
  h.stopTime = disk.stopTime;
  h.cursorScan = disk.cursorScan;
  h.timeMarkerScan = disk.timeMarkerScan;
  // Takes one bit from disk and the rest from `wanted`: if the program has the time marker on and
  // the disk header has it off, the result has it off and the other display options are as wanted.
  h.displayOptions = static_cast<std::uint8_t>((h.displayOptions & ~kDisplayTimeMarker) |
                                               (disk.displayOptions & kDisplayTimeMarker));
  return image;
}

// An image whose record count differs from the one on disk is refused before the file is opened.
// onDisk_ changes only after write, flush and close have all succeeded, so after a failure it
// still holds the last header known to be written.
bool RecordingFile::rewriteHeader(const DataFileImage& image) {
  if (!open_ || closed_ || !onDisk_ || image.recordCount() != onDisk_->recordCount()) return false;
  File data = File::Open(path_, FileAccess::ReadWrite, FileShare::Read, FileDisposition::OpenExisting);
  if (!data) return false;
  const std::vector<std::uint8_t> bytes = image.rewriteBytes();
  if (!WriteAt(data, 4, bytes.data(), bytes.size()) || !data.flush() || !data.close()) return false;
  onDisk_ = image;
  return true;
}

// Puts the file in one of its in-between states: the real sample length means closing,
// kUnfinishedDataBytes means unfinished, and both have no trailer counts. `image` is a copy, so
// the caller's counts stay as they were.
bool RecordingFile::setCounts(File& data, DataFileImage image, std::uint32_t dataBytes, RecordingEnvironment& env) {
  image.header.dataBytes = dataBytes;
  image.header.eventMarkBytes = 0;
  image.header.annotationBytes = 0;
  const std::vector<std::uint8_t> bytes = image.rewriteBytes();
  if (!WriteAt(data, 4, bytes.data(), bytes.size()) || !data.flush()) {
    env.warn(RecordingText::cannotWrite, path_);
    return false;
  }
  return true;
}

// Works in stages: find the sample length, write a closing header, build the trailer from the side
// files, write the finished header, then drop the side files. Returning 1 before the end leaves
// closed_ false and the side files in place, so the call can be repeated.
int RecordingFile::close(DataFileImage& image, const std::vector<std::string>& annotations,
                         RecordingEnvironment& env) {
  File data = File::Open(path_, FileAccess::ReadWrite, FileShare::Read, FileDisposition::OpenExisting);
  if (!data) {
    // The error code must be read straight after the failed open. A data file that is gone leaves
    // nothing to finish, so this counts as a successful close; the side files are released but not
    // deleted.
    if (plat::GetLastError() == plat::ERROR_FILE_NOT_FOUND) {
      forgetSideFiles();
      open_ = false;
      closed_ = true;
      return 0;
    }
    env.warn(RecordingText::cannotOpen, path_);
    return 1;
  }
  const std::uint32_t hs = image.headerSize();
  if (closed_) {  // only the header again, with the counts and the stop time the close wrote
    if (finished_) {
      DataFileHeader& h = image.header;
      h.dataBytes = finished_->dataBytes;
      h.eventMarkBytes = finished_->eventMarkBytes;
      h.annotationBytes = finished_->annotationBytes;
      h.stopTime = finished_->stopTime;
      h.cursorScan = finished_->cursorScan;
      h.timeMarkerScan = finished_->timeMarkerScan;
      h.displayOptions |= kDisplayTimeMarker;
    }
    const std::vector<std::uint8_t> bytes = image.rewriteBytes();
    if (!WriteAt(data, 4, bytes.data(), bytes.size())) {
      env.warn(RecordingText::cannotWrite, path_);
      return 1;
    }
    if (!data.close()) {
      env.warn(RecordingText::cannotClose, path_);
      return 1;
    }
    return 0;
  }
  const std::int64_t size = data.size();
  // Guards the unsigned subtraction below, which would wrap to a huge length if the file were
  // shorter than its header.
  if (size < static_cast<std::int64_t>(hs)) {
    env.warn(RecordingText::cannotSeek, path_);
    return 1;
  }
  // The sample length: the one a closing header already holds, else the file's whole scans.
  std::uint64_t sampleBytes = WholeScanBytes(static_cast<std::uint64_t>(size) - hs, image.channels());
  // A closing header means an earlier close or reopen stopped half way, and trailer bytes may
  // already follow the samples. Going by the file size would then count them as samples, so the
  // header's length wins, with its lowest bit cleared.
  if (std::optional<DataFileImage> onDisk = ReadHeaderImage(data)) {
    const HeaderCheck check = CheckHeader(*onDisk, static_cast<std::uint64_t>(size));
    if (check.valid && check.state == DataFileState::closing) sampleBytes = onDisk->header.dataBytes & ~1u;
  }
  const auto scanBytes = image.scanBytes();
  // With 8-byte scans, 8020 bytes after the header give 8016 bytes of whole scans, so 1002 scans
  // and a time marker at scan 1001. With no scans the marker stays at 0 instead of wrapping below
  // it.
  const std::uint64_t scans = sampleBytes / scanBytes;
  image.header.stopTime = env.now();
  image.header.cursorScan = 0;
  image.header.timeMarkerScan = scans ? static_cast<std::uint32_t>(scans - 1) : 0;
  image.header.displayOptions |= kDisplayTimeMarker;
  const auto dataBytes = static_cast<std::uint32_t>(sampleBytes);
  // The samples must be on disk before a header states their length; otherwise a crash could leave
  // a length that the file does not hold.
  if (!data.flush()) {
    env.warn(RecordingText::cannotWrite, path_);
    return 1;
  }
  if (!setCounts(data, image, dataBytes, env)) return 1;

  // The trailer from the side files.
  std::string entryBytes, kvn;
  // A side file that is not open, for instance .KVN after a failed comment write, is read by its
  // path instead. If that fails too, its string stays empty and the trailer is built without it. A
  // file that opens but cannot be read stops the close.
  for (auto [file, bytes, name] : {std::tuple{&kve_, &entryBytes, &kvePath_}, std::tuple{&kvn_, &kvn, &kvnPath_}}) {
    File byPath;
    File* source = file;
    if (!file->isOpen()) {
      byPath = File::Open(*name, FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting);
      if (!byPath) continue;  // reported when it could not be made; nothing to read
      source = &byPath;
    }
    std::optional<std::string> read = ReadWhole(*source);
    if (!read) {
      env.warn(RecordingText::cannotRead, *name);
      return 1;
    }
    *bytes = std::move(*read);
  }
  const std::vector<EventMarkEntry> entries = EntriesOf(entryBytes);
  const SideEntryWalk walk = WalkSideEntries(entries, kvn, scans);
  const std::string block = AnnotationBlock(annotations);
  const auto annotationBytes = static_cast<std::uint32_t>(block.size());
  // The trailer is entries, annotation block, comment pool, in that order; reloadTrailer splits it
  // the same way. Three entries and a 40-byte block put the pool at byte 52 of the trailer.
  const TrailerParts parts = AssembleTrailer(walk.kept, CompleteCommentTexts(kvn), annotationBytes);
  const std::string trailer = EntryBytes(parts.entries) + block + parts.pool;
  // The header has no field for the pool's length: reloadTrailer takes everything up to the end of
  // the file. The cut is therefore part of the format, as leftover bytes would be read as comment
  // text.
  if (!WriteAt(data, hs + sampleBytes, trailer.data(), trailer.size()) ||
      !CutAt(data, hs + sampleBytes + trailer.size()) || !data.flush()) {
    env.warn(RecordingText::cannotWrite, path_);
    return 1;
  }
  // All three counts go out in one header write, and only after the trailer is synced, so the
  // header never announces a trailer that is not there.
  image.header.dataBytes = dataBytes;
  image.header.eventMarkBytes = static_cast<std::uint32_t>(4 * parts.entries.size());
  image.header.annotationBytes = static_cast<std::uint16_t>(annotationBytes);
  const std::vector<std::uint8_t> header = image.rewriteBytes();
  if (!WriteAt(data, 4, header.data(), header.size()) || !data.flush()) {
    env.warn(RecordingText::cannotWrite, path_);
    return 1;
  }
  if (!data.close()) {
    env.warn(RecordingText::cannotClose, path_);
    return 1;
  }
  // Kept for a repeated close, which writes these counts and times back instead of working them
  // out again from a file that now ends in a trailer.
  finished_ = image.header;
  // The data file is complete by now, so trouble with a side file gives a warning at most and does
  // not change the result. The handles are closed before the deletion is tried.
  for (File* side : {&kve_, &kvn_}) {
    if (side->isOpen() && !side->close()) env.warn(RecordingText::cannotClose, side->path());
  }
  sideFilesLeft_ = {kvePath_, kvnPath_, kvuPath_};
  deleteSideFilesLeft();
  open_ = false;
  closed_ = true;
  return 0;
}

// A name leaves the list when its file is deleted or was not there at all, as with a .KVE that
// could not be made. Names refused for another reason stay for the next call.
bool RecordingFile::deleteSideFilesLeft() {
  std::erase_if(sideFilesLeft_, [](const std::string& path) {
    return plat::DeleteFile(path) || plat::GetLastError() == plat::ERROR_FILE_NOT_FOUND;
  });
  return sideFilesLeft_.empty();
}

std::int64_t RecordingFile::eventFileBytes() { return kve_.isOpen() && !closed_ ? kve_.size() : -1; }

// The data file is opened only to read its size, sharing writes so that another handle may go on
// writing. If it cannot be opened, size is -1 and fails the header test, so no mark is written.
bool RecordingFile::appendMarkAtEnd(const DataFileImage& image, std::uint32_t seconds,
                                    std::optional<std::uint32_t> commentReference, RecordingEnvironment& env,
                                    std::uint64_t scansStored) {
  if (!kve_.isOpen() || closed_) return false;
  File data = File::Open(path_, FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting);
  const std::int64_t size = data ? data.size() : -1;
  const std::uint32_t hs = image.headerSize();
  if (size <= static_cast<std::int64_t>(hs)) return false;
  // With 500 whole scans in the file and 520 stored by the producer, the mark goes to scan 519 and
  // its entry is -519.
  const std::uint64_t scans = std::max(
      WholeScanBytes(static_cast<std::uint64_t>(size) - hs, image.channels()) / image.scanBytes(), scansStored);
  // Keeps `last` at 0x7FFFFFFF or below, so that its negation fits a signed 32-bit entry.
  if (scans == 0 || scans > 0x80000000u) return false;
  const auto last = static_cast<std::uint32_t>(scans - 1);
  // Scan 0 cannot be told as a negated scan number: that mark takes the time-stamped form.
  std::vector<EventMarkEntry> entries;
  if (last == 0) {
    entries = {0, static_cast<EventMarkEntry>(seconds)};
  } else {
    entries = {-static_cast<EventMarkEntry>(last)};
  }
  if (commentReference) entries.push_back(makeCommentReference(*commentReference));
  const std::string bytes = EntryBytes(entries);
  // One appending write: the mark and its reference stay together after whatever the server
  // has appended meanwhile.
  plat::DWORD done = 0;
  // A short write counts as a failure, as it could leave part of an entry or a mark without its
  // reference.
  if (!kve_.write(bytes.data(), static_cast<plat::DWORD>(bytes.size()), &done) || done != bytes.size() ||
      !kve_.flush()) {
    env.warn(RecordingText::cannotWrite, kvePath_);
    return false;
  }
  return true;
}

// Texts are stored one after another, each ending in a zero byte, and a reference is the text's
// offset plus the count of predefined comments. In an empty .KVN "abc" takes 4 bytes and returns
// 3; the next text starts at offset 4 and returns 7.
std::optional<std::uint32_t> RecordingFile::appendComment(const std::string& text, RecordingEnvironment& env) {
  if (!kvn_.isOpen()) return std::nullopt;
  const std::string bytes = text + '\0';
  const std::uint32_t offset = kvnLength_;
  // After a failed write the end of .KVN is uncertain. kvnLength_ is not advanced and the file is
  // closed, so no later comment can get a reference into a damaged stretch.
  if (!WriteAt(kvn_, offset, bytes.data(), bytes.size()) || !kvn_.flush()) {
    env.warn(RecordingText::cannotWrite, kvnPath_);
    kvn_.close();
    return std::nullopt;
  }
  kvnLength_ += static_cast<std::uint32_t>(bytes.size());
  return kPredefinedCommentCount + offset;
}

// Turns a finished file back into one being recorded. The trailer is read into memory and written
// out to the side files before the data file is touched, so a failure up to that point leaves the
// finished file as it was. `image` must have passed CheckHeader, since the offsets below rely on
// its counts.
int RecordingFile::reloadTrailer(File& data, const DataFileImage& image, std::vector<std::string>& annotations,
                                 RecordingEnvironment& env) {
  const DataFileHeader& h = image.header;
  const std::uint64_t samples = h.dataBytes & ~1u;
  const std::uint64_t trailerAt = image.headerSize() + samples;
  const std::int64_t size = data.size();
  // Everything from the end of the samples to the end of the file; a file without a trailer gives
  // an empty string and skips the read.
  std::string trailer(static_cast<std::size_t>(static_cast<std::uint64_t>(size) - trailerAt), '\0');
  if (!trailer.empty() && !ReadAt(data, trailerAt, trailer.data(), trailer.size())) {
    env.warn(RecordingText::cannotRead, path_);
    return -1;
  }
  const std::string_view all(trailer);
  const std::vector<EventMarkEntry> entries = EntriesOf(all.substr(0, h.eventMarkBytes));
  annotations = AnnotationTexts(all.substr(h.eventMarkBytes, h.annotationBytes), image.channels());
  const std::string_view pool = all.substr(h.eventMarkBytes + h.annotationBytes);
  const std::vector<EventMarkEntry> side =
      TrailerToSideEntries(entries, h.annotationBytes, static_cast<std::uint32_t>(pool.size()));
  // CreateAlways empties any side files left under these names, whose entries would otherwise mix
  // with this trailer. Handles left open by a failure here are closed by reopen.
  if (!openSideFiles(env, FileDisposition::CreateAlways)) {
    env.warn(RecordingText::cannotOpen, kve_.isOpen() ? kvnPath_ : kvePath_);
    return -1;
  }
  File kvu = File::Open(kvuPath_, FileAccess::ReadWrite, FileShare::Read, FileDisposition::CreateAlways,
                        SideFileFlags(env));
  const std::string entryBytes = EntryBytes(side);
  const std::string block = AnnotationBlock(annotations);
  for (auto [file, bytes] : {std::pair{&kve_, std::string_view(entryBytes)}, std::pair{&kvn_, pool},
                             std::pair{&kvu, std::string_view(block)}}) {
    if (!file->isOpen() || !WriteWhole(*file, bytes)) {
      // .KVE and .KVN are known to be open at this point, so a file that is not open can only be
      // .KVU.
      env.warn(RecordingText::cannotWrite, file->isOpen() ? file->path() : kvuPath_);
      return -1;
    }
  }
  kvu.close();
  // New comments go on after the texts already in the pool, so the references in the reloaded
  // entries stay good.
  kvnLength_ = static_cast<std::uint32_t>(pool.size());
  existingDataBytes_ = samples;
  // Closing state with the sample length, the trailer cut off, then unfinished.
  if (!setCounts(data, image, static_cast<std::uint32_t>(samples), env)) return -1;
  // The order matters: cutting under a finished header would leave it counting a trailer that is
  // gone, and marking the file unfinished before the cut would make the next reopen count trailer
  // bytes as samples.
  if (!CutAt(data, trailerAt) || !data.flush()) {
    env.warn(RecordingText::cannotWrite, path_);
    return -1;
  }
  return setCounts(data, image, kUnfinishedDataBytes, env) ? 0 : -1;
}

// Recovers a file that was not closed. All three side files are opened and read before anything is
// changed, so a missing or unreadable one ends the attempt with the files as they were.
int RecordingFile::rebuildFromSideFiles(File& data, const DataFileImage& image, std::uint64_t sampleBytes,
                                        std::vector<std::string>& annotations, RecordingEnvironment& env) {
  File kvu = File::Open(kvuPath_, FileAccess::ReadWrite, FileShare::Read, FileDisposition::OpenExisting);
  if (!kvu) {
    env.warn(RecordingText::cannotOpen, kvuPath_);
    return -1;
  }
  const std::optional<std::string> block = ReadWhole(kvu);
  if (!block) {
    env.warn(RecordingText::cannotRead, kvuPath_);
    return -1;
  }
  annotations = AnnotationTexts(*block, image.channels());
  if (!openSideFiles(env, FileDisposition::OpenExisting)) {
    env.warn(RecordingText::cannotOpen, kve_.isOpen() ? kvnPath_ : kvePath_);
    forgetSideFiles();
    return -1;
  }
  const std::optional<std::string> entryBytes = ReadWhole(kve_);
  const std::optional<std::string> kvn = ReadWhole(kvn_);
  if (!entryBytes || !kvn) {
    env.warn(RecordingText::cannotRead, entryBytes ? kvnPath_ : kvePath_);
    forgetSideFiles();
    return -1;
  }
  const std::vector<EventMarkEntry> entries = EntriesOf(*entryBytes);
  const SideEntryWalk walk = WalkSideEntries(entries, *kvn, sampleBytes / image.scanBytes());
  // Entries that disagree with the samples or with .KVN are cut, and the user is told that the
  // recording was recovered without them.
  if (!walk.consistent || walk.droppedReferences || entryBytes->size() % 4 != 0) {
    env.warn(RecordingText::recoveredWithoutEntries, path_);
  }
  if (!WriteWhole(kve_, EntryBytes(walk.kept))) {
    env.warn(RecordingText::cannotWrite, kvePath_);
    return -1;
  }
  // .KVN is cut to the length the walk kept, and kvnLength_ follows it, so that the next comment
  // is written exactly at the new end.
  if (!CutAt(kvn_, walk.kvnKeep) || !kvn_.flush()) {
    env.warn(RecordingText::cannotWrite, kvnPath_);
    return -1;
  }
  kvnLength_ = walk.kvnKeep;
  existingDataBytes_ = sampleBytes;
  // Removes a broken last scan, and with a closing header any trailer bytes as well, so that new
  // samples start on a scan boundary. This must come before the unfinished mark, under which the
  // length is taken from the file size.
  if (!CutAt(data, image.headerSize() + sampleBytes) || !data.flush()) {
    env.warn(RecordingText::cannotWrite, path_);
    return -1;
  }
  return setCounts(data, image, kUnfinishedDataBytes, env) ? 0 : -1;
}

// Checks the header, then takes one of two ways: a finished file gives back its trailer, any other
// is rebuilt from its side files. open_ stays false until all steps have succeeded, and `image` is
// filled only then.
int RecordingFile::reopen(const std::string& path, DataFileImage& image, std::vector<std::string>& annotations,
                          RecordingEnvironment& env) {
  path_ = path;
  kvePath_ = SideFilePath(path, kEventSideFileExtension);
  kvnPath_ = SideFilePath(path, kCommentSideFileExtension);
  kvuPath_ = SideFilePath(path, kAnnotationSideFileExtension);
  closed_ = false;
  open_ = false;
  File data = File::Open(path, FileAccess::ReadWrite, FileShare::Read, FileDisposition::OpenExisting);
  if (!data) {
    env.warn(RecordingText::cannotOpen, path);
    return -1;
  }
  std::optional<DataFileImage> read = ReadHeaderImage(data);
  const std::int64_t size = data.size();
  // An unreadable header leaves a default HeaderCheck, which must count as not valid: the test
  // below relies on that to stop before it dereferences `read`.
  const HeaderCheck check = read ? CheckHeader(*read, static_cast<std::uint64_t>(size)) : HeaderCheck{};
  if (!check.valid || read->channels() == 0) {
    env.warn(RecordingText::invalidHeader, path);
    return -1;
  }
  const std::uint64_t hs = read->headerSize();
  int result = 0;
  if (check.state == DataFileState::finished) {
    result = reloadTrailer(data, *read, annotations, env);
  } else {
    // Asked before anything is changed, so answering No leaves the data file and its side files as
    // they are.
    if (!env.askYesNo(RecordingText::fileSystemFixed, path)) return -1;
    // A closing header already holds the sample length, and trailer bytes may follow the samples.
    // An unfinished one holds no length, so the file size less the header is used, rounded down to
    // whole scans.
    const std::uint64_t samples = check.state == DataFileState::closing
                                      ? WholeScanBytes(read->header.dataBytes, read->channels())
                                      : WholeScanBytes(static_cast<std::uint64_t>(size) - hs, read->channels());
    if (samples == 0) {
      env.warn(RecordingText::nothingWritten, path);
      return -1;
    }
    result = rebuildFromSideFiles(data, *read, samples, annotations, env);
  }
  // The one place that releases the side files after either way has failed; reloadTrailer relies
  // on it, as it returns without closing them.
  if (result != 0) {
    forgetSideFiles();
    return -1;
  }
  // This handle shares reading only, so it has to be closed before another writer can open the
  // file to append samples.
  if (!data.close()) {
    env.warn(RecordingText::cannotClose, path);
    forgetSideFiles();
    return -1;
  }
  image = *read;
  image.header.dataBytes = kUnfinishedDataBytes;
  image.header.eventMarkBytes = 0;
  image.header.annotationBytes = 0;
  // Copied before the time-marker bit is cleared, because the file still holds the old bit.
  // headerFor takes that bit from this copy, so header rewrites leave it as it is on disk until
  // close sets it.
  onDisk_ = image;  // as setCounts left it
  image.header.displayOptions &= static_cast<std::uint8_t>(~kDisplayTimeMarker);
  open_ = true;
  return 0;
}

}  // namespace kx::acq
