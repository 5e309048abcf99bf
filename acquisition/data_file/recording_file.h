// One recording's files: the data file and its side files .KVE (event-mark entries, appended by
// the server and here; every writer opens it for appending), .KVN (comment texts, appended here) and .KVU (annotations). Creates a new
// recording, closes it into a finished data file, and reopens an existing one to record more
// into it: a finished file's trailer goes back into side files, an unfinished one is rebuilt
// from its side files. Formats: common/data_file_header.h, common/file_trailer.h; the trailer
// rules: common/recording_format.h; the header states: acquisition/data_file/data_file.h.
//
// Crash safety: every step that changes a file is made durable (fsync) before the next one
// depends on it, so that a crash between any two steps leaves a file the next reopen recovers:
//   close    samples synced; header says "closing" with the sample length (synced); trailer
//            written and the file cut after the comment pool (synced); finished header (synced);
//            side files deleted last.
//   reopen   (finished file) side files written and synced; header set to "closing" with the
//            sample length (synced); the trailer cut off (synced); header set to "unfinished"
//            (synced), after which the disk writer appends.
//            (unfinished or closing file) the side files are cut to what agrees with the samples
//            (synced), the data file to whole scans (synced), the header set to "unfinished".
//   comment  the text reaches .KVN and is synced before its reference can be written.
// A new recording writes its file anew, whether or not one of that name exists: the start-up and
// the Open dialog decide beforehand whether a name may be recorded over (or is appended to).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/data_file/data_file.h"
#include "acquisition/messages/program_strings.h"
#include "platform/file.h"

namespace kx::acq {

// What the recording's file routines need from the program.
struct RecordingEnvironment {
  std::function<void(StringId, const std::string&)> warn;       // warning box with one argument
  std::function<bool(StringId, const std::string&)> askYesNo;   // Yes/No question
  std::function<std::uint32_t()> now;                           // calendar time, seconds
  bool writeThrough = false;                                    // side files written through
};

// Texts of the program's string table that these routines show.
namespace RecordingText {
inline constexpr StringId cannotOpen = StringId::cannotOpen;
inline constexpr StringId cannotRead = StringId::cannotRead;
inline constexpr StringId cannotWrite = StringId::cannotWrite;
inline constexpr StringId cannotClose = StringId::cannotClose;
inline constexpr StringId cannotSeek = StringId::cannotSeek;
inline constexpr StringId invalidHeader = static_cast<StringId>(93);
inline constexpr StringId nothingWritten = static_cast<StringId>(171);
inline constexpr StringId fileSystemFixed = static_cast<StringId>(172);
inline constexpr StringId recordingEndedWith = static_cast<StringId>(56);
inline constexpr StringId endedDiskFull = static_cast<StringId>(57);
inline constexpr StringId recoveredWithoutEntries = static_cast<StringId>(480);
}  // namespace RecordingText

class RecordingFile {
 public:
  RecordingFile() = default;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // A new recording: the data file with `image` (dataBytes 1), .KVE and .KVN open, .KVU written.
  // 0; 1 when the data file cannot be made (it exists, or a write fails; warning shown); -1 when a
  // side file cannot be made (.KVE alone is only reported and the recording goes on without it).
  int create(const std::string& path, DataFileImage image, const std::vector<std::string>& annotations,
             RecordingEnvironment& env);

  // Reopens an existing data file to record more into it (see the header comment): 0, or -1
  // after its message. `image` receives the file's header (counts reset: dataBytes 1, no trailer),
  // `annotations` its channels' annotations.
  int reopen(const std::string& path, DataFileImage& image, std::vector<std::string>& annotations,
             RecordingEnvironment& env);

  // Writes the trailer and the header: 0, or 1 after its message (the side files then stay, so
  // a later reopen rebuilds the file). `image` is the program's current header image; its
  // counts and times are set from the file. A second close only rewrites the header, with the
  // counts and the stop time of the first.
  int close(DataFileImage& image, const std::vector<std::string>& annotations, RecordingEnvironment& env);

  // Appends to .KVE a mark at the last whole scan of the data file (`image` gives its geometry;
  // at scan 0 the mark takes the time-stamped form with `seconds`) and, for a commented mark, the
  // reference `commentReference` (0x80000000 not set) to its comment: true when written. `scansStored`
  // counts the scans the producer has stored for the file, which the disk writer may not have
  // written yet: the mark goes at the last of them when they are more. No scan, no .KVE or a
  // failed write (warning 2) write nothing.
  bool appendMarkAtEnd(const DataFileImage& image, std::uint32_t seconds,
                       std::optional<std::uint32_t> commentReference, RecordingEnvironment& env,
                       std::uint64_t scansStored = 0);

  // The header that an open recording's file is to hold now: the program's header image `wanted`
  // with the counts, times and time-marker state of the header on disk (those change only at
  // close); nothing while no recording is open.
  std::optional<DataFileImage> headerFor(const DataFileImage& wanted) const;
  // The header on disk as the file was created or reopened, or as last rewritten.
  const std::optional<DataFileImage>& headerOnDisk() const { return onDisk_; }
  // The header `image` (from headerFor) reached the file by another writer's hand.
  void headerWritten(const DataFileImage& image) { onDisk_ = image; }
  // Writes `image` (from headerFor) over the file's header at offset 4 and syncs: false when the
  // file cannot be opened for writing (the disk writer holds it) or written. No message.
  bool rewriteHeader(const DataFileImage& image);

  // Writes .KVU anew with the channels' annotations: 0, or 1 after its warning.
  int writeAnnotations(const std::vector<std::string>& annotations, RecordingEnvironment& env);

  // Appends a comment text to .KVN (synced): the .KVE reference offset (3 + its .KVN offset), or
  // nothing when there is no .KVN (after warning 2 on a failed write, .KVN is closed).
  std::optional<std::uint32_t> appendComment(const std::string& text, RecordingEnvironment& env);

  bool isOpen() const { return open_; }
  bool isClosed() const { return closed_; }
  const std::string& path() const { return path_; }
  std::uint64_t existingDataBytes() const { return existingDataBytes_; }
  std::uint32_t kvnLength() const { return kvnLength_; }
  bool takesComments() const { return kvn_.isOpen(); }
  bool keepsEventFile() const { return kve_.isOpen(); }
  // The size of .KVE as every writer has left it: -1 without one. A mark the producer took grows
  // it; one it could not store leaves it as it was.
  std::int64_t eventFileBytes();
  const std::string& eventFilePath() const { return kvePath_; }
  // The side files whose deletion at close was refused (another program holds them open without
  // sharing deletion); the finished data file does not need them.
  const std::vector<std::string>& sideFilesLeft() const { return sideFilesLeft_; }
  // Tries those deletions again; true when nothing is left.
  bool deleteSideFilesLeft();

 private:
  bool openSideFiles(RecordingEnvironment& env, plat::FileDisposition disposition);
  int rebuildFromSideFiles(plat::File& data, const DataFileImage& image, std::uint64_t sampleBytes,
                           std::vector<std::string>& annotations, RecordingEnvironment& env);
  int reloadTrailer(plat::File& data, const DataFileImage& image, std::vector<std::string>& annotations,
                    RecordingEnvironment& env);
  bool setCounts(plat::File& data, DataFileImage image, std::uint32_t dataBytes, RecordingEnvironment& env);
  void forgetSideFiles();

  std::string path_;
  std::string kvePath_, kvnPath_, kvuPath_;
  plat::File kve_, kvn_;
  bool open_ = false;
  bool closed_ = false;
  std::uint32_t kvnLength_ = 0;
  std::uint64_t existingDataBytes_ = 0;
  std::vector<std::string> sideFilesLeft_;
  std::optional<DataFileHeader> finished_;  // the header the close wrote
  std::optional<DataFileImage> onDisk_;     // the header on disk while the recording is open
};

}  // namespace kx::acq
