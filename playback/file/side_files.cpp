// Side files, the event-mark image, annotation and comment texts.
#include "playback/file/side_files.h"

#include <algorithm>
#include <new>

#include "common/recording_format.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"

namespace kx::pb {
namespace {

// Reads the side files of a recording and the matching trailer parts of the data file into
// OpenFileState, and looks up the comment texts that mark entries refer to. OpenSideFiles comes
// first; LoadEventMarks then builds the mark image, and AppendSideFileMarks extends it from the
// byte position the load recorded. ReadAnnotationText refreshes the block that ChannelAnnotation
// splits up. Comment lookups go from CommentText through TextAt, and CommentTextOrReport decides
// whether a missing text deserves a message. Failed reads leave the marks or annotation text held
// before the read as they were.
constexpr std::size_t kPieceBytes = 32768;

// A size that cannot be taken counts as 0, so such a file reads as empty. Callers that must tell
// failure from emptiness ask file.size() themselves.
std::uint64_t SizeOf(plat::File& file) {
  const std::int64_t size = file.size();
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// Reads `count` entries at `offset` in 32 KB pieces: 0, 1 after a reported read or seek failure,
// -1 after the report of missing memory.
int ReadEntries(OpenFileState& state, plat::File& file, const std::string& name, std::uint64_t offset,
                 std::size_t count, std::vector<EventMarkEntry>& out) {
  // Entries already in `out` stay: every failure below shrinks back to this length, dropping the
  // pieces read so far as well.
  const std::size_t first = out.size();
  try {
    out.resize(first + count);
  } catch (const std::bad_alloc&) {
    out.resize(first);
    MessageById(state.owner, PbString::noMemoryForMarkImage);
    return -1;
  }
  std::size_t done = 0;
  while (done < count) {
    // An entry takes 4 bytes, so a piece holds 8192 entries; 20000 entries are read as 8192, 8192
    // and 3616.
    const std::size_t piece = std::min(count - done, kPieceBytes / 4);
    if (file.seek(static_cast<std::int64_t>(offset + 4 * done)) < 0) {
      out.resize(first);
      MessageByIdWithText(state.owner, PbString::cannotSeek, name);
      return 1;
    }
    // A short read counts as a failure too, because the file may have shrunk since its size was
    // taken.
    if (ReadAt(file, offset + 4 * done, out.data() + first + done, 4 * piece) != static_cast<std::int64_t>(4 * piece)) {
      out.resize(first);
      MessageByIdWithText(state.owner, PbString::cannotRead, name);
      return 1;
    }
    done += piece;
  }
  return 0;
}

struct StoredText {
  std::string text;
  bool cutAtEnd = false;  // the file ends inside the text, before its NUL
};

// A NUL-terminated text of at most kCommentTextMax characters at `offset` of `file`.
std::optional<StoredText> TextAt(plat::File& file, std::uint64_t offset) {
  const std::uint64_t size = SizeOf(file);
  if (offset >= size) return std::nullopt;
  StoredText stored;
  std::string& text = stored.text;
  // The buffer never exceeds what the file still holds: at offset 990 of a 1000-byte file it is 10
  // bytes, not 255.
  text.assign(static_cast<std::size_t>(std::min<std::uint64_t>(kCommentTextMax, size - offset)), '\0');
  const std::int64_t got = ReadAt(file, offset, text.data(), text.size());
  if (got < 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(got));
  const std::size_t nul = text.find('\0');
  // Must be worked out before the resize below drops the tail. A text without a NUL in its first
  // 255 characters is merely shortened when the file goes on behind it; it counts as cut when
  // those characters reach the end of the file.
  stored.cutAtEnd = nul == std::string::npos && offset + text.size() >= size;
  // Without a NUL, find gives npos, the largest size_t, so min keeps the whole text.
  text.resize(std::min(text.size(), nul));
  return stored;
}

// The .KVN text at `offset`. A text that reaches the file's end without its NUL is still being
// written, or was cut off by a crash: the recovery and the close leave its mark without a
// comment, and so does every reader here.
std::optional<std::string> SideCommentAt(plat::File& kvn, std::uint64_t offset) {
  std::optional<StoredText> stored = TextAt(kvn, offset);
  // A failed read and a cut text look the same to the caller from here on; TextStillToCome reads
  // again to tell them apart.
  if (!stored || stored->cutAtEnd) return std::nullopt;
  return std::move(stored->text);
}

}  // namespace

void OpenSideFiles(OpenFileState& state) {
  const std::pair<SideFile*, std::string_view> files[] = {{&state.kve, kEventSideFileExtension},
                                                          {&state.kvn, kCommentSideFileExtension},
                                                          {&state.kvu, kAnnotationSideFileExtension}};
  for (auto [side, extension] : files) {
    side->path = SideFilePath(state.openRecord.fullPath, extension);
    side->handle = plat::File::Open(side->path, plat::FileAccess::Read,
                                    plat::FileShare::ReadWrite | plat::FileShare::Delete,
                                    plat::FileDisposition::OpenExisting);
    // A missing file does not stop the loop, and its path stays set so that later messages can
    // still name it.
    if (!side->present()) MessageByIdWithText(state.owner, PbString::cannotOpen, side->path);
  }
}

bool SideFilesBeside(const OpenFileState& state) {
  for (const std::string_view extension : kSideFileExtensions) {
    // Asks for attributes instead of opening, so the check neither needs nor disturbs the handles
    // in the state.
    if (plat::GetFileAttributes(SideFilePath(state.openRecord.fullPath, extension)) != plat::INVALID_FILE_ATTRIBUTES) {
      return true;
    }
  }
  return false;
}

void CloseSideFiles(OpenFileState& state) {
  // Only the handles go; the paths, the loaded marks and the recorded sizes stay in the state.
  for (SideFile* side : {&state.kve, &state.kvn, &state.kvu}) side->handle.close();
}

// .KVE takes precedence over the trailer. With neither source the image is empty and still counts
// as loaded. After a failure markImageLoaded stays false, so the next call tries again.
int LoadEventMarks(OpenFileState& state) {
  if (state.markImageLoaded) return 0;
  state.markImage.clear();
  if (state.kve.present()) {
    const std::uint64_t size = SizeOf(state.kve.handle);
    if (const int failed = ReadEntries(state, state.kve.handle, state.kve.path, 0, static_cast<std::size_t>(size / 4),
                                       state.markImage)) {
      return failed;
    }
    // Records whole entries only: a .KVE of 10 bytes gives 2 entries and 8 here, and
    // AppendSideFileMarks picks up at byte 8 once the third entry is complete.
    state.markImageSideBytes = size / 4 * 4;
  } else if (!state.unfinished() && state.markEntryCount > 0) {
    // Keeps the data file open for the read; on a removable disk this may reopen it, and it throws
    // when the file is lost.
    HeldForAccess held(state);
    // CheckDataLengths has seen the entries inside the file.
    if (const int failed = ReadEntries(state, state.fileHandle, state.fileName, state.trailerStart,
                                       state.markEntryCount, state.markImage)) {
      return failed;
    }
  }
  state.markImageLoaded = true;
  return 0;
}

int ReadAnnotationText(OpenFileState& state, bool force) {
  const std::uint16_t bytes = state.annotationBytes();
  // The stored text is one NUL longer than the block, hence the + 1. A block rewritten at the same
  // length goes unnoticed unless `force` is set.
  if (bytes != 0 && (force || bytes + 1u != state.annotationText.size())) {
    HeldForAccess held(state);
    // The annotation block follows directly after the event-mark entries in the trailer.
    const std::uint64_t at = state.trailerStart + state.eventMarkBytes();
    std::string text(bytes + 1u, '\0');
    if (state.fileHandle.seek(static_cast<std::int64_t>(at)) < 0) {
      MessageByIdWithText(state.owner, PbString::cannotSeek, state.fileName);
      return 1;
    }
    if (ReadAt(state.fileHandle, at, text.data(), bytes) != bytes) {
      MessageByIdWithText(state.owner, PbString::cannotRead, state.fileName);
      return 1;
    }
    // Replaced after the complete read, so a failure above leaves the previous text in use.
    state.annotationText = std::move(text);
    state.annotationChanged = true;
    return 0;
  }
  if (bytes != 0) return 0;
  if (state.kve.present() && SizeOf(state.kve.handle) != state.markImageSideBytes) {
    // Without clearing the flag LoadEventMarks would return at once. It rebuilds the whole image,
    // which also covers a .KVE that became shorter.
    state.markImageLoaded = false;
    LoadEventMarks(state);
  }
  if (!state.kvu.present()) return 0;
  // Taken directly and not through SizeOf, so that a failure is reported instead of passing for an
  // empty .KVU.
  const std::int64_t sized = state.kvu.handle.size();
  if (sized < 0) {
    MessageByIdWithText(state.owner, PbString::cannotSeek, state.kvu.path);
    state.kvu.handle.close();
    return 1;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(sized);
  if (size == state.annotationSideBytes && !force) return 0;
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(size, kAnnotationBlockMax));
  std::string text(keep + 1, '\0');
  if (ReadAt(state.kvu.handle, 0, text.data(), keep) != static_cast<std::int64_t>(keep)) {
    MessageByIdWithText(state.owner, PbString::cannotRead, state.kvu.path);
    return 1;
  }
  state.annotationText = std::move(text);
  // Stores the full size, not the capped `keep`; otherwise a .KVU longer than the cap would look
  // changed on every call.
  state.annotationSideBytes = size;
  state.annotationChanged = true;
  return 0;
}

int AppendSideFileMarks(OpenFileState& state) {
  // New entries need a loaded image to follow; before that, LoadEventMarks reads them all anyway.
  if (!state.kve.present() || !state.markImageLoaded) return 0;
  const std::int64_t sized = state.kve.handle.size();
  if (sized < 0) {
    MessageByIdWithText(state.owner, PbString::cannotSeek, state.kve.path);
    state.kve.handle.close();
    return 0;
  }
  // Leaves an entry still being written for the next call: with 8 bytes known and a size of 19,
  // `whole` is 16 and 2 entries are read.
  const std::uint64_t whole = static_cast<std::uint64_t>(sized) / 4 * 4;
  if (whole <= state.markImageSideBytes) return 0;
  const std::size_t count = static_cast<std::size_t>((whole - state.markImageSideBytes) / 4);
  if (ReadEntries(state, state.kve.handle, state.kve.path, state.markImageSideBytes, count, state.markImage) != 0) {
    state.kve.handle.close();
    return 0;
  }
  state.markImageSideBytes = whole;
  return 1;
}

std::string ChannelAnnotation(const OpenFileState& state, unsigned channel) {
  std::size_t at = 0;
  const std::string& block = state.annotationText;
  // Skips one NUL-terminated text per channel. In "one", "", "three" the start moves from 0 to 4
  // to 5, so channel 2 begins at "three"; empty texts must keep their NUL or later channels would
  // shift.
  for (unsigned i = 0; i < channel && at < block.size(); ++i) {
    const std::size_t nul = block.find('\0', at);
    if (nul == std::string::npos) return {};
    at = nul + 1;
  }
  if (at >= block.size()) return {};
  const std::size_t nul = block.find('\0', at);
  return block.substr(at, std::min<std::size_t>(kEditedAnnotationMaxChars, (nul == std::string::npos ? block.size() : nul) - at));
}

std::int64_t EntryCommentBound(OpenFileState& state) {
  // Limited to 31 bits so that the negated count still fits a 32-bit entry.
  const std::int64_t scans = static_cast<std::int64_t>(std::min<std::uint64_t>(state.totalScans(), 0x7FFFFFFF));
  if (state.marksInSideFile() && state.kvn.present()) {
    const std::int64_t kvn = state.kvn.handle.size();
    if (kvn >= 0 && kvn <= 0x7FFFFFFC) {
      // The higher of the two limits wins, so references up to the end of .KVN and values far
      // below the scans both count as comments.
      return std::max<std::int64_t>(sideFileCommentReference(static_cast<std::uint32_t>(kvn)),
                                    -std::max(scans, kFarScan));
    }
  }
  return trailerCommentBound(static_cast<std::uint32_t>(scans));
}

std::optional<std::string> CommentText(OpenFileState& state, EventMarkEntry reference) {
  const std::uint32_t offset = commentReferenceOffset(reference);
  if (state.kve.present() || state.unfinished()) {
    // Low offsets name built-in texts and the rest count from the start of .KVN: 0x80000001 gives
    // "check begin", 0x80000003 the text at byte 0.
    if (offset < kPredefinedCommentCount) return std::string(kPredefinedCommentTexts[offset]);
    if (!state.kvn.present()) return std::nullopt;
    return SideCommentAt(state.kvn.handle, offset - kPredefinedCommentCount);
  }
  // Trailer offsets count from the end of the marks, so they cover the annotation block first.
  // With 11 annotation bytes the first comment has offset 11, and anything lower would return
  // annotation text.
  if (offset < state.annotationBytes()) return std::nullopt;
  HeldForAccess held(state);
  std::optional<StoredText> stored = TextAt(state.fileHandle, state.trailerStart + state.eventMarkBytes() + offset);
  if (!stored) return std::nullopt;
  return std::move(stored->text);
}

namespace {

// Reports that the text of `reference` could not be read.
void ReportCommentReadFailure(OpenFileState& state, EventMarkEntry reference) {
  // The same condition as in CommentText, so the message names the place where the text was looked
  // for.
  if (state.kve.present() || state.unfinished()) {
    MessageByIdWithText(state.owner, PbString::cannotRead, state.kvn.path);
    return;
  }
  const std::uint64_t at = state.trailerStart + state.eventMarkBytes() + commentReferenceOffset(reference);
  ReportDataBlockError(state, static_cast<std::int64_t>(at));
}

// A reference to the end of .KVN: the acquisition program asks for a commented mark before its
// comment dialog and writes the text after it, so the text has not arrived yet (or never will,
// when the program ended meanwhile). Likewise a text that .KVN ends inside of. The mark has no
// comment; nothing failed to read.
bool TextStillToCome(OpenFileState& state, EventMarkEntry reference) {
  if (!state.readsSideFiles() || !state.kve.present() || !state.kvn.present()) return false;
  // Signed and 64 bits wide, so a predefined reference becomes negative instead of wrapping to a
  // huge offset.
  const std::int64_t offset = static_cast<std::int64_t>(commentReferenceOffset(reference)) - kPredefinedCommentCount;
  if (offset == state.kvn.handle.size()) return true;
  if (offset < 0) return false;
  const std::optional<StoredText> stored = TextAt(state.kvn.handle, static_cast<std::uint64_t>(offset));
  return stored && stored->cutAtEnd;
}

}  // namespace

std::optional<std::string> CommentTextOrReport(OpenFileState& state, EventMarkEntry reference, bool& reported) {
  std::optional<std::string> text = CommentText(state, reference);
  // The check for a text still to come reads .KVN again, so it is made last. Such a text leaves
  // `reported` unset, and a real failure later in the run still gets its message.
  if (!text && !reported && !TextStillToCome(state, reference)) {
    ReportCommentReadFailure(state, reference);
    reported = true;
  }
  return text;
}

}  // namespace kx::pb
