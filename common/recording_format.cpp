// Side files to trailer and back (see recording_format.h).
#include "common/recording_format.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kx {
namespace {

// Moves event marks and comment references between the side files' numbering and the trailer's.
// WalkSideEntries reduces raw entries to a consistent run, which AssembleTrailer then expects as
// its input; TrailerToSideEntries leads back. A reference is recognised by its distance from this
// base, the lowest 32-bit value. The base is held in 64 bits so that sums and negations near it
// cannot overflow.
constexpr std::int64_t kReferenceBase = static_cast<std::int64_t>(INT32_MIN);

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// End (one past the NUL) of the text that starts at `at`, or npos when it has no NUL.
std::size_t TextEnd(std::string_view texts, std::size_t at) {
  if (at >= texts.size()) return std::string_view::npos;
  const std::size_t nul = texts.find('\0', at);
  return nul == std::string_view::npos ? nul : nul + 1;
}

}  // namespace

std::string SideFilePath(std::string_view dataPath, std::string_view extension) {
  std::size_t dot = dataPath.rfind('.');
  // The full length stands for "no separator", as a real separator has a smaller index.
  std::size_t separator = dataPath.size();
  for (std::size_t i = dataPath.size(); i-- > 0;) {
    if (IsSeparator(dataPath[i])) {
      separator = i;
      break;
    }
  }
  // A dot before the last separator belongs to a folder name: in "a.b/c" the dot at 1 lies before
  // the separator at 3, so the extension is appended.
  if (dot == std::string_view::npos || (separator != dataPath.size() && dot < separator)) {
    dot = dataPath.size();
  }
  return std::string(dataPath.substr(0, dot)) + std::string(extension);
}

bool HasSideFileExtension(std::string_view path) {
  const std::string kve = SideFilePath(path, "");
  // Equal lengths mean that nothing was stripped, so the name has no extension.
  if (kve.size() == path.size()) return false;
  std::string ext(path.substr(kve.size()));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  return ext == kEventSideFileExtension || ext == kCommentSideFileExtension ||
         ext == kAnnotationSideFileExtension;
}

std::uint64_t WholeScanBytes(std::uint64_t sampleBytes, unsigned channels) {
  // Zero channels count as one, which avoids a division by zero. With 3 channels a scan is 6
  // bytes, so 20 sample bytes give 18.
  const std::uint64_t scan = 2ull * (channels ? channels : 1);
  return sampleBytes / scan * scan;
}

SideEntryWalk WalkSideEntries(std::span<const EventMarkEntry> entries, std::string_view kvn,
                              std::uint64_t scans) {
  SideEntryWalk walk;
  const std::int64_t K = static_cast<std::int64_t>(kvn.size());
  const std::int64_t S = static_cast<std::int64_t>(scans);
  // True while the entry just read is a mark that has not yet had a reference; a reference is only
  // valid in that state.
  bool afterMark = false;
  std::size_t i = 0;
  // Reads i at the time of the call, so cutAt is the index of the offending entry.
  const auto inconsistent = [&] {
    walk.consistent = false;
    walk.cutAt = i;
  };
  while (i < entries.size()) {
    const std::int64_t e = entries[i];
    if (e >= 0) {
      if (e >= S) break;
      if (i + 1 >= entries.size() || entries[i + 1] < 0) {
        inconsistent();
        return walk;
      }
      walk.kept.push_back(entries[i]);
      walk.kept.push_back(entries[i + 1]);
      i += 2;
      afterMark = true;
      continue;
    }
    const std::int64_t k = e - kReferenceBase;
    const bool reference = k < kPredefinedCommentCount + K;
    // The -e >= S test keeps a mark inside the recorded scans from being taken for a lost
    // reference.
    const bool missingText = !reference && afterMark && -e >= S && -e >= kFarScan;
    if (reference || missingText) {
      if (!afterMark) {
        inconsistent();
        return walk;
      }
      afterMark = false;
      // Advances before the text is checked, so a dropped reference is passed over while its mark
      // stays; the kept entry is therefore entries[i - 1] below.
      ++i;
      if (missingText) {
        walk.droppedReferences = true;
        continue;
      }
      if (k >= static_cast<std::int64_t>(kPredefinedCommentCount)) {
        const std::size_t end = TextEnd(kvn, static_cast<std::size_t>(k - kPredefinedCommentCount));
        if (end == std::string_view::npos) {
          walk.droppedReferences = true;
          continue;
        }
        // The maximum is needed because a later reference may point to an earlier text. With .KVN
        // "ABC", NUL, "DE", NUL, k = 3 needs 4 bytes and k = 7 needs 7.
        walk.kvnKeep = std::max<std::uint32_t>(walk.kvnKeep, static_cast<std::uint32_t>(end));
      }
      walk.kept.push_back(entries[i - 1]);
      continue;
    }
    if (-e >= S) break;
    walk.kept.push_back(entries[i]);
    ++i;
    afterMark = true;
  }
  walk.cutAt = i;
  return walk;
}

std::string_view CompleteCommentTexts(std::string_view kvn) {
  const std::size_t nul = kvn.rfind('\0');
  return nul == std::string_view::npos ? std::string_view{} : kvn.substr(0, nul + 1);
}

std::string AnnotationBlock(const std::vector<std::string>& texts, std::size_t maxChars) {
  std::string block;
  for (const std::string& text : texts) {
    const std::string_view t(text.c_str());  // up to a NUL
    block.append(t.substr(0, maxChars));
    // Even an empty text gets its NUL, so AnnotationTexts finds each text at its own index.
    block.push_back('\0');
  }
  return block;
}

std::vector<std::string> AnnotationTexts(std::string_view block, std::size_t count) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (at >= block.size()) {
      texts.emplace_back();
      continue;
    }
    const std::size_t nul = block.find('\0', at);
    const std::size_t end = nul == std::string_view::npos ? block.size() : nul;
    texts.emplace_back(block.substr(at, end - at));
    // After a last text without a NUL this lies beyond the block, and the remaining texts come out
    // empty.
    at = end + 1;
  }
  return texts;
}

// Works in three passes: place each reference, build the pool, then compute the offsets. For
// example, with .KVN "A", NUL, "B", NUL, a reference to A followed by a predefined one of 4
// characters inserts 5 bytes at position 2. The predefined text then starts at pool offset 2 and B
// moves from 2 to 7.
TrailerParts AssembleTrailer(std::span<const EventMarkEntry> sideEntries, std::string_view kvn,
                             std::uint32_t annotationBytes) {
  // Predefined texts are inserted at positions of the original .KVN bytes; each one is recorded
  // as (position, order at that position) and every offset is computed once all are known.
  std::map<std::size_t, std::vector<std::uint32_t>> insertions;  // position -> predefined ids
  struct Target {
    bool isReference = false;
    bool predefined = false;
    std::size_t position = 0;  // .KVN offset, or the insertion's position
    std::size_t order = 0;     // index among the insertions at that position
  };
  std::vector<Target> targets(sideEntries.size());
  std::size_t cursor = 0, cursorOrder = 0;
  bool afterKvnReference = false;
  const std::int64_t kvnBound = kReferenceBase + kPredefinedCommentCount + static_cast<std::int64_t>(kvn.size());
  for (std::size_t i = 0; i < sideEntries.size(); ++i) {
    const std::int64_t e = sideEntries[i];
    if (e >= kvnBound) continue;  // a mark or a stamp
    const std::uint32_t k = commentReferenceOffset(sideEntries[i]);
    Target& t = targets[i];
    t.isReference = true;
    if (k >= kPredefinedCommentCount) {
      t.position = k - kPredefinedCommentCount;
      cursor = t.position;
      cursorOrder = 0;
      afterKvnReference = true;
      continue;
    }
    // The end of the referenced text is looked up only when a predefined reference follows it.
    // Further predefined references keep this cursor and line up behind one another through
    // cursorOrder.
    if (afterKvnReference) {
      const std::size_t end = TextEnd(kvn, cursor);
      cursor = end == std::string_view::npos ? kvn.size() : end;
      cursorOrder = insertions[cursor].size();
      afterKvnReference = false;
    }
    std::vector<std::uint32_t>& at = insertions[cursor];
    at.insert(at.begin() + static_cast<std::ptrdiff_t>(std::min(cursorOrder, at.size())), k);
    for (Target& other : targets) {  // later insertions at the same place move after this one
      if (&other != &t && other.predefined && other.position == cursor && other.order >= cursorOrder) ++other.order;
    }
    t.predefined = true;
    t.position = cursor;
    t.order = cursorOrder++;
  }
  // The pool, and the offset of each insertion point.
  TrailerParts parts;
  std::map<std::size_t, std::size_t> shiftBefore;  // position -> bytes inserted before it
  std::size_t copied = 0, shift = 0;
  // The map runs in ascending position, so the .KVN bytes are copied forward, each stretch once.
  for (const auto& [position, ids] : insertions) {
    parts.pool.append(kvn.substr(copied, position - copied));
    copied = position;
    shiftBefore[position] = shift;
    for (std::uint32_t id : ids) {
      parts.pool.append(kPredefinedCommentTexts[id]);
      parts.pool.push_back('\0');
      shift += kPredefinedCommentTexts[id].size() + 1;
    }
  }
  parts.pool.append(kvn.substr(std::min(copied, kvn.size())));
  const auto shiftAt = [&](std::size_t position, bool includeAtPosition) {
    std::size_t s = 0;
    for (const auto& [p, ids] : insertions) {
      if (p > position || (p == position && !includeAtPosition)) break;
      for (std::uint32_t id : ids) s += kPredefinedCommentTexts[id].size() + 1;
    }
    return s;
  };
  for (std::size_t i = 0; i < sideEntries.size(); ++i) {
    const Target& t = targets[i];
    if (!t.isReference) {
      parts.entries.push_back(sideEntries[i]);
      continue;
    }
    std::size_t offset;
    if (t.predefined) {
      // Counts only insertions at earlier positions; the loop below adds the texts placed before
      // this one at the same position.
      offset = t.position + shiftAt(t.position, false);
      const std::vector<std::uint32_t>& ids = insertions[t.position];
      for (std::size_t j = 0; j < t.order; ++j) offset += kPredefinedCommentTexts[ids[j]].size() + 1;
    } else {
      // A .KVN text follows everything inserted at its own position, so those bytes count as well.
      offset = t.position + shiftAt(t.position, true);
    }
    parts.entries.push_back(trailerCommentReference(annotationBytes, static_cast<std::uint32_t>(offset)));
  }
  return parts;
}

std::vector<EventMarkEntry> ShiftPoolReferences(std::span<const EventMarkEntry> entries,
                                                std::uint32_t annotationBytes, std::uint32_t poolBytes,
                                                std::int32_t shift) {
  const std::int64_t bound = kReferenceBase + annotationBytes + poolBytes;
  std::vector<EventMarkEntry> shifted(entries.begin(), entries.end());
  // The lower limit stops a negative shift from wrapping a reference into a positive entry. With a
  // shift of -40, offset 120 becomes 80 and offset 10 becomes 0.
  for (EventMarkEntry& e : shifted)
    if (e < bound) e = static_cast<EventMarkEntry>(std::max(kReferenceBase, std::int64_t{e} + shift));
  return shifted;
}

std::vector<EventMarkEntry> TrailerToSideEntries(std::span<const EventMarkEntry> entries,
                                                 std::uint32_t annotationBytes,
                                                 std::uint32_t poolBytes) {
  const std::int64_t bound = kReferenceBase + annotationBytes + poolBytes;
  std::vector<EventMarkEntry> side;
  for (EventMarkEntry e : entries) {
    if (e < bound) {
      // Such a reference has no counterpart in .KVN, so the result can be shorter than the input.
      if (commentReferenceOffset(e) < annotationBytes) continue;  // points into the annotations
      const std::uint32_t offset = commentReferenceOffset(e) - annotationBytes;
      // With 100 annotation bytes, trailer offset 104 is pool byte 4, which is stored as
      // 0x80000000 + 7 in side-file form.
      side.push_back(sideFileCommentReference(offset));
    } else {
      side.push_back(e);
    }
  }
  return side;
}

std::string EntryBytes(std::span<const EventMarkEntry> entries) {
  std::string bytes(entries.size() * 4, '\0');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Goes through unsigned so that the shifts work on the plain bit pattern: 0x80000003 becomes
    // 03 00 00 80.
    const auto v = static_cast<std::uint32_t>(entries[i]);
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  return bytes;
}

std::vector<EventMarkEntry> EntriesOf(std::string_view bytes) {
  std::vector<EventMarkEntry> entries(bytes.size() / 4);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint32_t v = 0;
    // The unsigned char step prevents sign extension, which would set the higher bits for bytes
    // from 0x80 up.
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 * i + b])) << (8 * b);
    entries[i] = static_cast<EventMarkEntry>(v);
  }
  return entries;
}

}  // namespace kx
