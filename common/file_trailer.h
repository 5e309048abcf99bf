// FileTrailer and EventMarkEntry: what follows the samples of a data file, and the side files that
// hold the same information while a recording is open.
//
// Trailer, from trailerStart = headerSize + dataBytes:
//   offset                          size              content
//   0                               eventMarkBytes    EventMarkEntry (i32) x eventMarkBytes / 4
//   eventMarkBytes                  annotationBytes   per enabled channel in record order: its
//                                                     annotation (at most 32 chars) and a NUL
//   eventMarkBytes+annotationBytes  rest of the file  comment pool: NUL-terminated texts
//
// EventMarkEntry values:
//   e >= 0                     mark with time stamp at scan e; the next entry is the stamp
//                              (seconds since startTime)
//   bound < e < 0              mark without time stamp at scan -e
//   e <= bound                 comment reference of the preceding mark: (e & 0x7FFFFFFF) is a
//                              byte offset
// In a trailer the reference is 0x80000000 + annotationBytes + n for the comment at pool byte n
// (an offset from the start of the annotation block); the bound is -(number of scans).
// In the .KVE side file 0x80000000 + k (k = 0, 1, 2) are the predefined comments and
// 0x80000003 + n the comment at byte n of .KVN; every entry below 0x80000003 + (.KVN size)
// (compared as signed) is a reference.
//
// Worked example (trailer of a file with annotations "T1" and "" and one commented mark at scan
// 500 stamped 12 s after the start): eventMarkBytes 12, annotationBytes 4,
//   F4 01 00 00  0C 00 00 00  04 00 00 80  54 31 00 00  68 69 00
//   mark 500     stamp 12     ref pool 0   "T1"  ""     pool: "hi"
//
// Side files (beside the data file, same name, these extensions), written while the recording
// is open and turned into the trailer when it is closed (rules: common/recording_format.h):
//   file  offset  size  content
//   .KVE  4 x i   4     entry i (EventMarkEntry, little-endian), appended by the server: a start
//                       entry (scan, seconds since startTime) at each Record, marks, references
//   .KVN  n       any   comment texts, each NUL-terminated; a comment starting at byte n is
//                       referred to from .KVE as 0x80000003 + n (0x80000000 + 0..2: predefined)
//   .KVU  0       any   per enabled channel in record order: annotation (at most 32 chars), NUL
// Worked example (the recording of the trailer example above, still open; its start entry at
// scan 0 and second 0, then the commented mark):
//   .KVE  00 00 00 00  00 00 00 00  F4 01 00 00  0C 00 00 00  03 00 00 80
//         start scan 0 stamp 0      mark 500     stamp 12     ref .KVN byte 0
//   .KVN  68 69 00                  "hi"
//   .KVU  54 31 00 00               "T1", ""
//
// AUTORCRD.INI (in the folder of the parameter file, rewritten at each automatic recording):
// the data file's name without its folder, then CR LF: "RUN1.KVR" -> 52 55 4E 31 2E 4B 56 52 0D 0A.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

using EventMarkEntry = std::int32_t;
static_assert(sizeof(EventMarkEntry) == 4);

inline constexpr std::uint32_t kCommentReferenceBit = 0x80000000u;
inline constexpr unsigned kAnnotationMaxChars = 32;
// The playback program's annotation editor keeps texts of up to 39 characters in a finished file.
inline constexpr unsigned kEditedAnnotationMaxChars = 39;

// Predefined comments of the side file, referred to as 0x80000000 + k.
enum class PredefinedComment : std::uint32_t { gapRestart = 0, checkBegin = 1, checkEnd = 2 };
inline constexpr std::uint32_t kPredefinedCommentCount = 3;
inline constexpr std::string_view kPredefinedCommentTexts[kPredefinedCommentCount] = {
    "gap restart", "check begin", "check end"};

constexpr std::string_view predefinedCommentText(PredefinedComment which) {
  return kPredefinedCommentTexts[static_cast<std::uint32_t>(which)];
}

// The entry that refers to byte `offset` (counted as each place's rule says).
constexpr EventMarkEntry makeCommentReference(std::uint32_t offset) {
  return static_cast<EventMarkEntry>(kCommentReferenceBit | (offset & 0x7FFFFFFFu));
}
constexpr std::uint32_t commentReferenceOffset(EventMarkEntry entry) {
  return static_cast<std::uint32_t>(entry) & 0x7FFFFFFFu;
}

// Side file: reference to predefined comment k and to byte n of .KVN.
constexpr EventMarkEntry sideFilePredefinedReference(PredefinedComment which) {
  return makeCommentReference(static_cast<std::uint32_t>(which));
}
constexpr EventMarkEntry sideFileCommentReference(std::uint32_t kvnOffset) {
  return makeCommentReference(kPredefinedCommentCount + kvnOffset);
}
// Trailer: reference to byte n of the comment pool.
constexpr EventMarkEntry trailerCommentReference(std::uint32_t annotationBytes,
                                                 std::uint32_t poolOffset) {
  return makeCommentReference(annotationBytes + poolOffset);
}

// Highest value that is a comment reference: entries at or below it are references.
constexpr std::int64_t sideFileCommentBound(std::uint32_t kvnBytes) {
  return static_cast<std::int64_t>(makeCommentReference(kPredefinedCommentCount)) + kvnBytes - 1;
}
constexpr std::int64_t trailerCommentBound(std::uint32_t scans) {
  return -static_cast<std::int64_t>(scans);
}
// A side-file entry this far below zero, beyond the recording's scans, is a comment reference
// whose text never reached .KVN (a .KVN cut short by a crash), never a mark.
inline constexpr std::int64_t kFarScan = std::int64_t{1} << 30;
constexpr bool isCommentReference(EventMarkEntry entry, std::int64_t bound) {
  return entry <= bound;
}

// Side-file and data-file extensions, and the file that names an automatically recorded file.
inline constexpr std::string_view kDataFileExtension = ".KVR";
inline constexpr std::string_view kCardFileExtension = ".KVD";
inline constexpr std::string_view kEventSideFileExtension = ".KVE";
inline constexpr std::string_view kCommentSideFileExtension = ".KVN";
inline constexpr std::string_view kAnnotationSideFileExtension = ".KVU";
// The three side files of a recording in progress: its marks, their comments, its annotations.
inline constexpr std::string_view kSideFileExtensions[] = {kEventSideFileExtension, kCommentSideFileExtension,
                                                           kAnnotationSideFileExtension};
inline constexpr std::string_view kAutoRecordFileName = "AUTORCRD.INI";

}  // namespace kx
