// The rules that turn a recording's side files into a data file's trailer and back, shared by
// the writer of data files and by everything that rebuilds an unfinished one. Pure functions over
// byte and entry vectors; no I/O. Layouts: common/file_trailer.h (entries, annotation block,
// comment pool and side files) and common/data_file_header.h (header and samples).
//
// Reading a .KVE side file (`WalkSideEntries`), with S the number of whole scans in the data
// file and K the size of .KVN:
//   - e >= 0 is a mark at scan e followed by its time stamp (an entry >= 0). A mark at or beyond
//     S ends the walk (the samples it points at were never written); a mark whose stamp is
//     missing or negative makes the side file inconsistent from that mark on.
//   - 0x80000000 + k with k < 3 + K is a comment reference of the mark before it: k < 3 a
//     predefined comment, else the .KVN text at byte k - 3. The reference is kept only when that
//     text is complete (a NUL before K); a reference whose text never reached .KVN is dropped.
//     A reference that follows no mark (first entry, two in a row) is inconsistent.
//   - Another negative entry is a mark without stamp at scan -e; at or beyond S it ends the walk,
//     except directly after a mark when -e >= 2^30: that is a comment reference whose text is
//     missing (k beyond .KVN), which is dropped.
//   - Inconsistent side files are cut before the first entry that breaks the rules: everything
//     before it stays.
//   The .KVN bytes kept are those up to the NUL of the last complete text that a kept entry refers
//   to (a text of a later, dropped mark, and a partial text, go).
//
// Assembling the trailer (`AssembleTrailer`): .KVN references become pool references counted from
// the start of the annotation block; a predefined reference inserts its text into the pool right
// after the comment of the reference before it (or where the last insertion ended), shifting
// later texts. `TrailerToSideEntries` is the inverse for the entries of an appended file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_trailer.h"

namespace kx {

// The side file's path: the data file's path with its extension (from the last '.' after the
// last '\', '/' or ':') replaced by `extension` (".KVE"); appended when there is none.
std::string SideFilePath(std::string_view dataPath, std::string_view extension);

// True when the name's extension is one of the side files' (KVE, KVN, KVU, any case).
bool HasSideFileExtension(std::string_view path);

// Bytes of whole scans among `sampleBytes` (channels x 2 bytes per scan).
std::uint64_t WholeScanBytes(std::uint64_t sampleBytes, unsigned channels);

struct SideEntryWalk {
  std::vector<EventMarkEntry> kept;  // the entries that stay, in order
  std::size_t cutAt = 0;             // entries read before the walk ended
  bool consistent = true;            // false when the file broke the rules at cutAt
  bool droppedReferences = false;    // a reference whose text is missing was left out
  std::uint32_t kvnKeep = 0;         // .KVN bytes to keep
};

SideEntryWalk WalkSideEntries(std::span<const EventMarkEntry> entries, std::string_view kvn,
                              std::uint64_t scans);

// The annotation block: per text at most `maxChars` characters (up to a NUL), then a NUL.
std::string AnnotationBlock(const std::vector<std::string>& texts, std::size_t maxChars = kAnnotationMaxChars);
// The texts of an annotation block, `count` of them (missing ones are empty).
std::vector<std::string> AnnotationTexts(std::string_view block, std::size_t count);

struct TrailerParts {
  std::vector<EventMarkEntry> entries;
  std::string pool;
};

// The bytes of .KVN up to the NUL of its last complete text (a text cut off by a crash is left
// out).
std::string_view CompleteCommentTexts(std::string_view kvn);

// Side-file entries (already walked) and .KVN texts -> trailer entries and comment pool.
TrailerParts AssembleTrailer(std::span<const EventMarkEntry> sideEntries, std::string_view kvn,
                             std::uint32_t annotationBytes);

// Trailer entries of a finished file back into side-file form: every reference to the pool
// (below 0x80000000 + annotationBytes + poolBytes) loses annotationBytes - 3.
std::vector<EventMarkEntry> TrailerToSideEntries(std::span<const EventMarkEntry> entries,
                                                 std::uint32_t annotationBytes,
                                                 std::uint32_t poolBytes);

// Trailer entries after the annotation block changed size by `shift` bytes with the comment pool
// moved along: every reference (below 0x80000000 + annotationBytes + poolBytes, the old sizes)
// moves by `shift`, the other entries stay.
std::vector<EventMarkEntry> ShiftPoolReferences(std::span<const EventMarkEntry> entries,
                                                std::uint32_t annotationBytes, std::uint32_t poolBytes,
                                                std::int32_t shift);

// Little-endian bytes of entries and back (a trailing partial entry is left out).
std::string EntryBytes(std::span<const EventMarkEntry> entries);
std::vector<EventMarkEntry> EntriesOf(std::string_view bytes);

}  // namespace kx
