// The side-file rules: side-file paths and refused extensions, the trailer assembled from .KVE
// and .KVN (predefined comments inserted where they belong, every later text shifted), the way
// back for an appended file, and the walk that keeps what agrees with the samples.
#include "common/recording_format.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(RecordingFormat, SideFilePathsReplaceTheExtension) {
  EXPECT_EQ(SideFilePath("C:\\DATA\\RUN1.KVR", ".KVE"), "C:\\DATA\\RUN1.KVE");
  EXPECT_EQ(SideFilePath("/tmp/a.b/run", ".KVN"), "/tmp/a.b/run.KVN");
  EXPECT_EQ(SideFilePath("/tmp/run.x.kvr", ".KVU"), "/tmp/run.x.KVU");
  for (const char* name : {"/d/run.kve", "/d/RUN.KVN", "run.Kvu"}) EXPECT_TRUE(HasSideFileExtension(name)) << name;
  for (const char* name : {"/d/run.kvr", "/d.kve/run", "run"}) EXPECT_FALSE(HasSideFileExtension(name)) << name;
}

TEST(RecordingFormat, AGapRestartBeforeAnyCommentComesFirstAndShiftsTheOthers) {
  const std::string kvn("one\0two\0", 8);
  const std::vector<EventMarkEntry> side = {
      5, 0, sideFilePredefinedReference(PredefinedComment::gapRestart),
      10, 1, sideFileCommentReference(0),
      20, 2, sideFileCommentReference(4),
      30, 3, sideFilePredefinedReference(PredefinedComment::checkBegin)};
  const std::uint32_t annotationBytes = 6;
  const TrailerParts parts = AssembleTrailer(side, kvn, annotationBytes);
  EXPECT_EQ(parts.pool, std::string("gap restart\0one\0two\0check begin\0", 32));
  ASSERT_EQ(parts.entries.size(), side.size());
  EXPECT_EQ(parts.entries[2], trailerCommentReference(annotationBytes, 0));
  EXPECT_EQ(parts.entries[5], trailerCommentReference(annotationBytes, 12)) << "shifted by 12";
  EXPECT_EQ(parts.entries[8], trailerCommentReference(annotationBytes, 16));
  EXPECT_EQ(parts.entries[11], trailerCommentReference(annotationBytes, 20)) << "after the comment before it";

  // And back: the trailer's references in side-file form point at the same texts of the pool.
  const std::vector<EventMarkEntry> back =
      TrailerToSideEntries(parts.entries, annotationBytes, static_cast<std::uint32_t>(parts.pool.size()));
  EXPECT_EQ(back[5], sideFileCommentReference(12));
  EXPECT_EQ(back[0], 5);
  EXPECT_EQ(back[2], sideFileCommentReference(0));
}

TEST(RecordingFormat, AReferenceIntoTheAnnotationsIsDroppedOnTheWayBack) {
  const std::vector<EventMarkEntry> trailer = {7, 1, trailerCommentReference(0, 2)};
  EXPECT_EQ(TrailerToSideEntries(trailer, 4, 3), (std::vector<EventMarkEntry>{7, 1}));
}

TEST(RecordingFormat, TheWalkKeepsCompleteCommentsAndCutsTheRest) {
  const std::string kvn("ab\0cd\0ef", 8);  // "ef" has no NUL yet
  const std::vector<EventMarkEntry> entries = {1, 0, sideFileCommentReference(0), -2, sideFileCommentReference(6),
                                               3, 0, sideFileCommentReference(3), -40};
  const SideEntryWalk walk = WalkSideEntries(entries, kvn, 10);
  EXPECT_TRUE(walk.consistent);
  EXPECT_TRUE(walk.droppedReferences);
  EXPECT_EQ(walk.kept, (std::vector<EventMarkEntry>{1, 0, sideFileCommentReference(0), -2, 3, 0,
                                                    sideFileCommentReference(3)}));
  EXPECT_EQ(walk.cutAt, 8u) << "the mark beyond the samples ends the walk";
  EXPECT_EQ(walk.kvnKeep, 6u);
}

TEST(RecordingFormat, EntryBytesAreLittleEndian) {
  const std::vector<EventMarkEntry> entries = {500, -3, makeCommentReference(4)};
  const std::string bytes = EntryBytes(entries);
  EXPECT_EQ(bytes, std::string("\xF4\x01\x00\x00\xFD\xFF\xFF\xFF\x04\x00\x00\x80", 12));
  EXPECT_EQ(EntriesOf(bytes + "\x01"), entries) << "a partial entry is left out";
}

}  // namespace
}  // namespace kx
