// Trailer and side-file entries: the worked trailer example read byte by byte, and the rules that
// tell comment references from marks in a trailer and in a .KVE side file.
#include "common/file_trailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"

namespace kx {
namespace {

// Checks the 32-bit entries that trailers and side files share, where a value is either a mark or,
// with its top bit set, a reference to a comment text. A bound made from the scan count or from
// the .KVN size tells the two apart. One test takes a 19-byte trailer apart and builds it again;
// the others try values on both sides of each bound and the arithmetic behind the references.
TEST(FileTrailerBytes, WorkedExampleRoundTrips) {
  const std::vector<std::uint8_t> trailer = {0xF4, 0x01, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
                                             0x04, 0x00, 0x00, 0x80, 0x54, 0x31, 0x00, 0x00,
                                             0x68, 0x69, 0x00};
  const std::uint32_t eventMarkBytes = 12, annotationBytes = 4, scans = 1000;
  std::vector<EventMarkEntry> entries;
  for (std::uint32_t at = 0; at < eventMarkBytes; at += 4) {
    // The loop ends at byte 12, so each four-byte read lies inside the trailer and no annotation
    // text is taken for an entry.
    entries.push_back(*loadLe<EventMarkEntry>(trailer, at));
  }
  ASSERT_EQ(entries.size(), 3u);
  const auto bound = trailerCommentBound(scans);
  EXPECT_EQ(entries[0], 500);  // stamped mark at scan 500 ...
  EXPECT_EQ(entries[1], 12);   // ... 12 s after the start
  // The bytes 04 00 00 80 make 0x80000004, which as a signed number lies far below minus 1000, the
  // limit for 1000 scans.
  ASSERT_TRUE(isCommentReference(entries[2], bound));
  EXPECT_EQ(entries[2], trailerCommentReference(annotationBytes, 0));

  // The reference counts from the start of the annotation block.
  const char* block = reinterpret_cast<const char*>(trailer.data()) + eventMarkBytes;
  // "T1" and its NUL take three bytes and the empty second text takes one, so the comments start
  // at offset 4, the value of annotationBytes.
  EXPECT_STREQ(block, "T1");
  EXPECT_STREQ(block + 3, "");
  EXPECT_STREQ(block + commentReferenceOffset(entries[2]), "hi");

  std::vector<std::uint8_t> rebuilt(trailer.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_TRUE(storeLe(std::span<std::uint8_t>(rebuilt), 4 * i, entries[i]));
  }
  // The length is given because the text holds NULs that would end a string copy early; the
  // seventh byte is the NUL after "hi".
  std::memcpy(rebuilt.data() + eventMarkBytes, "T1\0\0hi", 7);
  EXPECT_EQ(rebuilt, trailer);
}

TEST(FileTrailerEntries, TrailerReferencesLieAtOrBelowMinusTheScanCount) {
  const std::uint32_t scans = 500;
  // A negative value alone does not make a reference: with 500 scans -499 is still a mark, and
  // -500 is the first reference.
  const auto bound = trailerCommentBound(scans);
  struct Case { EventMarkEntry entry; bool reference; };
  for (const Case& c : {Case{0, false}, Case{499, false}, Case{-1, false}, Case{-499, false},
                        Case{-500, true}, Case{trailerCommentReference(33, 0), true},
                        Case{trailerCommentReference(4, 1000), true}}) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(isCommentReference(c.entry, bound), c.reference);
  }
}

TEST(FileTrailerEntries, SideFileReferencesStopAtTheCommentFileSize) {
  const std::uint32_t kvnBytes = 10;
  // Ten bytes of text allow comment offsets 0 to 9. After the three predefined values these are
  // 0x80000003 to 0x8000000C, so offset 10 falls outside.
  const auto bound = sideFileCommentBound(kvnBytes);
  struct Case { EventMarkEntry entry; bool reference; };
  for (const Case& c :
       {Case{sideFilePredefinedReference(PredefinedComment::gapRestart), true},
        Case{sideFilePredefinedReference(PredefinedComment::checkEnd), true},
        Case{sideFileCommentReference(0), true}, Case{sideFileCommentReference(9), true},
        Case{sideFileCommentReference(10), false}, Case{-1, false}, Case{7, false}}) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(isCommentReference(c.entry, bound), c.reference);
  }
  // With an empty .KVN only the three predefined comments are references.
  EXPECT_TRUE(isCommentReference(static_cast<EventMarkEntry>(0x80000002u), sideFileCommentBound(0)));
  // This value would be comment offset 0, which an empty file does not have.
  EXPECT_FALSE(isCommentReference(static_cast<EventMarkEntry>(0x80000003u), sideFileCommentBound(0)));
}

TEST(FileTrailerEntries, ReferenceValuesAndTexts) {
  EXPECT_EQ(static_cast<std::uint32_t>(sideFilePredefinedReference(PredefinedComment::gapRestart)),
            0x80000000u);
  // Side-file offsets are moved up by the three predefined comments: 5 + 3 = 8.
  EXPECT_EQ(static_cast<std::uint32_t>(sideFileCommentReference(5)), 0x80000008u);
  // A trailer has no such shift; the annotation bytes are added instead: 40 + 12 = 52, which is
  // 0x34.
  EXPECT_EQ(static_cast<std::uint32_t>(trailerCommentReference(40, 12)), 0x80000034u);
  EXPECT_EQ(commentReferenceOffset(trailerCommentReference(40, 12)), 52u);
  EXPECT_EQ(predefinedCommentText(PredefinedComment::gapRestart), "gap restart");
  EXPECT_EQ(predefinedCommentText(PredefinedComment::checkBegin), "check begin");
  EXPECT_EQ(predefinedCommentText(PredefinedComment::checkEnd), "check end");
}

}  // namespace
}  // namespace kx
