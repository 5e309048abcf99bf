// Recording bookkeeping: start and stop requests, start positions, marks, comment references,
// segment close and resume entries of the .KVE side file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "stream/tests/support/decoder_rig.h"

namespace kx::stream::testing {
namespace {

class Bookkeeping : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.attach('6', 2, {kMethodLast, kMethodLast});
    ControlBlock& c = rig.view();
    c.sampleFlagMask = 3;
    c.sideFilesActive = 1;
    c.fileCapacityScans = 100000;
    c.fileBytesLeft = 4096;
    c.ringSegments = 123;
    for (int k = 0; k <= 123; ++k) c.segmentStarts[k] = static_cast<uint16_t>((15747 * k / 123) * 2);
    setRecordingPath(c, "C:\\DATA\\RUN1.KVR");
  }
  ControlBlock& c() { return rig.view(); }
  std::vector<int32_t>& entries() { return rig.eventFile.entries; }
  void Arm() {
    c().controlFlags = ControlFlag::ARM | ControlFlag::RECORDING;
    rig.bookkeeping.StartStopRequest(c());
  }
  // Stores scans of the two channels (each closes the one before).
  void Scans(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
      auto s = EncodeBinaryScan({0x0100, 0x0200});
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    rig.feed(bytes);
  }
  DecoderRig rig;
};

TEST_F(Bookkeeping, ArmWritesStartEntryAndSetsStartPositions) {
  c().writeIndex = 300;
  c().wrapCount = 7;
  c().startTimeOffset = 5;
  c().fileScanBase = 12;
  c().storageFlags = StorageFlag::writeThrough;
  rig.now = 4000;
  c().controlFlags = ControlFlag::ARM | ControlFlag::RECORDING;
  EXPECT_TRUE(rig.bookkeeping.StartStopRequest(c())) << "flag bits 3 due in the next sample";
  EXPECT_EQ(rig.eventFile.openedPath, "C:\\DATA\\RUN1.KVE");
  EXPECT_TRUE(rig.eventFile.openedWriteThrough);
  EXPECT_EQ(entries(), (std::vector<int32_t>{12, 5}));
  EXPECT_EQ(c().controlFlags, ControlFlag::RECORDING);
  EXPECT_EQ(c().armIndex, 300);
  EXPECT_EQ(c().firstIndexAfterArm, -1);
  EXPECT_EQ(markBase(c()), (RingPosition{300, 7}));
  EXPECT_EQ(segmentStart(c()), (RingPosition{300, 7}));
  EXPECT_EQ(c().segmentOpen, 1);
  EXPECT_EQ(c().startTick, 4000u);
  EXPECT_EQ(c().segmentIndex, 1);
  EXPECT_EQ(c().startMarkWritten, 1);
  EXPECT_EQ(c().startModeFlags, 2);
}

// The producer stores from the arm in every display mode and remote mode (it has no storing phase
// that waits for a trigger or for the instrument's storage input): a recording started in
// Triggered Storage, with or without a trigger channel, or in a remote-storage mode, begins with
// its start entry like any other, so that a recording appended to a file keeps the time that
// passed before it.
TEST_F(Bookkeeping, AnArmInEveryModeWritesTheStartEntry) {
  struct Case {
    const char* name;
    uint16_t displayMode;
    uint16_t triggerSlot;
    uint8_t storageFlags;
    std::vector<int32_t> expected;
  };
  for (const Case& k : {Case{"scroll", 0, 255, 0, {40, 7}},
                        Case{"triggered storage, trigger channel scanned", 0x0102, 1, 0, {40, 7}},
                        Case{"triggered storage, no channel trigger", 0x0102, 256, 0, {40, 7}},
                        Case{"triggered storage, trigger channel not scanned", 0x0102, 255, 0, {40, 7}},
                        Case{"remote storage 1", 0, 255, StorageFlag::remoteStorageOn, {40, 7}},
                        Case{"remote storage 0", 0, 255, StorageFlag::remoteStorageOn | StorageFlag::remoteStorageMode2, {40, 7}},
                        Case{"remote events", 0, 255, StorageFlag::remoteEventOn, {40, 7}}}) {
    SetUp();
    c().displayMode = k.displayMode;
    c().triggerSlot = k.triggerSlot;
    c().storageFlags = k.storageFlags;
    c().fileScanBase = 40;
    c().startTimeOffset = 7;
    entries().clear();
    Arm();
    EXPECT_EQ(entries(), k.expected) << k.name;
    EXPECT_EQ(c().startMarkWritten, k.expected.empty() ? 0 : 1) << k.name;
  }
}

TEST_F(Bookkeeping, StartEntryCarriesElapsedSecondsAcrossTickWraps) {
  Arm();
  entries().clear();
  c().segmentOpen = 0;
  c().tickWraps = 1;
  c().startTick = 0xFFFFF000u;  // 4096 ms before the wrap
  rig.now = 5904;              // 10000 ms after the start tick
  c().startTimeOffset = 3;
  EXPECT_TRUE(rig.bookkeeping.WriteStartEntry(c()));
  EXPECT_EQ(entries(), (std::vector<int32_t>{0, 13}));
}

TEST_F(Bookkeeping, MarkTwentyFiveScansAfterTheBaseOfAContinuedFile) {
  c().fileScanBase = 40;
  Arm();
  entries().clear();
  Scans(26);  // 25 scans stored, the 26th is still open
  c().controlFlags |= ControlFlag::MARK;
  Scans(2);
  EXPECT_EQ(entries(), (std::vector<int32_t>{-65}));
  EXPECT_EQ(rig.sample(50) & 3, 3) << "the marked scan carries both flag bits";
  EXPECT_EQ(c().controlFlags & ControlFlag::MARK, 0);
}

TEST_F(Bookkeeping, CommentReferenceFollowsItsMarkAndStaysPendingWhenNotWritten) {
  Arm();
  entries().clear();
  Scans(3);
  c().commentFileOffset = 3 + 10;
  c().controlFlags |= ControlFlag::MARK | ControlFlag::COMMENT;
  Scans(1);
  EXPECT_EQ(entries(), (std::vector<int32_t>{-2, static_cast<int32_t>(0x8000000Du)}));
  EXPECT_EQ(c().controlFlags & ControlFlag::COMMENT, 0);

  rig.eventFile.failWrites = true;
  c().controlFlags |= ControlFlag::COMMENT;
  rig.bookkeeping.WriteCommentRef(c());
  EXPECT_NE(c().controlFlags & ControlFlag::COMMENT, 0);
}

TEST_F(Bookkeeping, MarkInTheFirstScanIsKept) {
  struct Case {
    uint32_t base;
    std::vector<int32_t> expected;
  };
  for (const Case& k : {Case{40, {-40, static_cast<int32_t>(0x80000010u)}},
                        Case{0, {0, 0, static_cast<int32_t>(0x80000010u)}}}) {
    SetUp();
    c().fileScanBase = k.base;
    c().commentFileOffset = 0x10;
    Arm();
    entries().clear();
    c().controlFlags |= ControlFlag::MARK | ControlFlag::COMMENT;
    Scans(2);
    EXPECT_EQ(entries(), k.expected) << k.base;
    EXPECT_EQ(c().controlFlags & ControlFlag::COMMENT, 0);
  }
}

// Each entry with what belongs to it is one append, so that another writer of the file (the
// acquisition program writes marks of its own) never lands between them: a start entry with its
// stamp and the pending comment's reference, a mark with its reference (also at scan 0), a
// resume's start entry with its gap restart.
TEST_F(Bookkeeping, EachEntryGroupIsOneAppend) {
  const auto ref = [](uint32_t offset) { return static_cast<int32_t>(0x80000000u | offset); };
  c().fileScanBase = 40;
  c().commentFileOffset = 7;
  c().controlFlags = ControlFlag::ARM | ControlFlag::RECORDING | ControlFlag::COMMENT;
  rig.bookkeeping.StartStopRequest(c());
  Scans(4);
  c().commentFileOffset = 9;
  c().controlFlags |= ControlFlag::MARK | ControlFlag::COMMENT;
  Scans(1);
  rig.bookkeeping.CloseSegment(c());
  rig.bookkeeping.WriteResumeEntry(c());
  EXPECT_EQ(rig.eventFile.groups, (std::vector<std::vector<int32_t>>{{40, 0, ref(7)}, {-43, ref(9)}, {44, 0, ref(0)}}));
}

TEST_F(Bookkeeping, MarksAtOrBeyondTheFileCapacityAreNotWritten) {
  c().fileCapacityScans = 3;
  Arm();
  entries().clear();
  Scans(5);
  c().controlFlags |= ControlFlag::MARK;
  Scans(1);
  EXPECT_TRUE(entries().empty());
}

// The waveform and the event list show the same marks: the scan taken for a mark carries the
// mark's flag bits exactly when .KVE holds the mark's entry, and the request is taken either way.
TEST_F(Bookkeeping, AScanShowsAMarkOnlyWhenTheEventFileHoldsIt) {
  struct Case {
    const char* what;
    uint32_t capacity;
    bool fileExists;
    bool writesFail;
    bool stored;
  };
  for (const Case& k : {Case{"stored", 100000, true, false, true},
                        Case{"on the last scan the file takes", 5, true, false, true},
                        Case{"beyond the full file", 4, true, false, false},
                        Case{".KVE not there", 100000, false, false, false},
                        Case{".KVE refuses the write", 100000, true, true, false}}) {
    SCOPED_TRACE(k.what);
    SetUp();
    entries().clear();
    rig.eventFile.groups.clear();
    c().fileCapacityScans = k.capacity;
    Arm();
    Scans(5);  // scans 0-3 stored, scan 4 still open
    entries().clear();
    rig.eventFile.exists = k.fileExists;
    rig.eventFile.failWrites = k.writesFail;
    rig.bookkeeping.CloseEventFile(c(), RecordingBookkeeping::CloseForm::Abandon);
    const uint32_t at = c().writeIndex;  // where scan 4 goes
    c().controlFlags |= ControlFlag::MARK;
    Scans(2);  // scan 4 is stored and takes the mark
    const bool listed = entries() == std::vector<int32_t>{-4};
    EXPECT_EQ(listed, k.stored);
    EXPECT_EQ((rig.sample(at) & 3) == 3, listed) << "the marked scan's first sample";
    EXPECT_EQ(rig.sample(at + 1) & 3, 0);
    EXPECT_EQ(c().controlFlags & ControlFlag::MARK, 0);
  }
}

TEST_F(Bookkeeping, PauseAndResumeWriteAStartEntryAndAGapRestart) {
  c().fileScanBase = 100;
  Arm();
  entries().clear();
  Scans(11);  // 10 scans stored
  rig.now += 7000;
  rig.bookkeeping.CloseSegment(c());
  EXPECT_EQ(c().fileScanBase, 110u);
  const uint32_t gaps = c().gapCount;
  c().pauseState = kPauseStatePaused;
  rig.bookkeeping.WriteResumeEntry(c());
  EXPECT_EQ(entries(), (std::vector<int32_t>{110, 7, static_cast<int32_t>(0x80000000u)}));
  EXPECT_EQ(c().gapCount, gaps + 1);
  EXPECT_EQ(c().pauseState, 0);
}

// The resume entry says at which scan the file continues; a mark after it counts from there.
TEST_F(Bookkeeping, MarkAfterAResumeAgreesWithTheResumeEntry) {
  c().fileScanBase = 100;
  Arm();
  Scans(11);  // 10 scans stored
  rig.bookkeeping.CloseSegment(c());
  rig.bookkeeping.WriteResumeEntry(c());
  rig.decoder.setParserState(kStateBinWait);  // the server drops the frame cut by the pause
  entries().clear();
  Scans(6);  // 5 scans stored after the resume
  c().controlFlags |= ControlFlag::MARK;
  Scans(1);
  EXPECT_EQ(entries(), (std::vector<int32_t>{-(110 + 5)}));
}

// Scans the full ring drops while recording (the disk writer is behind) are time the file keeps:
// where the store goes on, a start entry with the scan at which the file continues and the seconds
// since the arm, with the gap-restart comment, on a scan whose first sample carries the flags; a
// later mark counts from there. A stop asked while the ring was full ends the recording instead.
TEST_F(Bookkeeping, ScansTheFullRingDropsLeaveAStartEntryWhereTheStoreGoesOn) {
  struct Case {
    const char* what;
    bool stopAsked;
  };
  for (const Case& k : {Case{"recording", false}, Case{"a stop asked while the ring was full", true}}) {
    SCOPED_TRACE(k.what);
    SetUp();
    entries().clear();
    c().fileScanBase = 100;
    Arm();
    Scans(11);  // 10 scans stored
    entries().clear();
    const uint32_t gaps = c().gapCount;
    c().armIndex = static_cast<uint16_t>(c().writeIndex + 2);  // the writer's position: no room
    Scans(4);                                                  // 4 scans dropped
    EXPECT_EQ(c().gapCount, gaps + 4);
    rig.now += 3000;
    if (k.stopAsked) c().controlFlags = ControlFlag::ARM;
    c().armIndex = static_cast<uint16_t>(c().writeIndex + 1000);  // the writer caught up
    const uint32_t at = c().writeIndex;
    Scans(3);  // 3 scans stored
    if (k.stopAsked) {
      EXPECT_TRUE(entries().empty());
      continue;
    }
    EXPECT_EQ(entries(), (std::vector<int32_t>{110, 3, static_cast<int32_t>(0x80000000u)}));
    EXPECT_EQ(c().gapCount, gaps + 5) << "the dropped scans and the gap restart";
    EXPECT_EQ(rig.sample(at) & 3, 3) << "the first scan stored again";
    EXPECT_EQ(rig.sample(at + 2) & 3, 0);
    entries().clear();
    c().controlFlags |= ControlFlag::MARK;
    Scans(1);
    EXPECT_EQ(entries(), (std::vector<int32_t>{-(110 + 3)}));
  }
}

// The seconds after the arm at which a reader of the entries tells each mark from entry `from` on
// (the start entries left out): a stamped mark at its stamp; a plain one at the latest stamp at or before its scan,
// a later entry on the same scan included (the file times the scan from its last start entry),
// counted on at `secondsPerScan`. Comment references are passed over.
std::vector<double> MarkTimes(const std::vector<int32_t>& e, std::size_t from, double secondsPerScan) {
  struct Stamp {
    int64_t scan, seconds;
  };
  std::vector<Stamp> stamps;
  std::vector<std::pair<int64_t, std::optional<int64_t>>> marks;  // scan, own stamp
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e[i] < -0x7FFF0000) continue;  // a comment reference
    if (e[i] < 0) {
      if (i >= from) marks.push_back({-int64_t{e[i]}, std::nullopt});
      continue;
    }
    const Stamp stamp{e[i], e.at(i + 1)};
    stamps.push_back(stamp);
    const bool startEntry = i + 2 < e.size() && e[i + 2] == static_cast<int32_t>(0x80000000u);
    if (!startEntry && i >= from) marks.push_back({stamp.scan, stamp.seconds});
    ++i;
  }
  std::vector<double> times;
  for (const auto& [scan, own] : marks) {
    if (own) {
      times.push_back(static_cast<double>(*own));
      continue;
    }
    std::optional<Stamp> ref;
    for (const Stamp& st : stamps) {
      if (st.scan <= scan) ref = st;
    }
    times.push_back(ref ? ref->seconds + (scan - ref->scan) * secondsPerScan : -1);
  }
  return times;
}

// A mark asked while the full ring drops scans is told at the time it was asked: the scan it
// names is the one the store goes on with, which the file times where the drop ends. Asked on
// that scan, or with a stop asked before the writer caught up, it keeps its time too; the scans
// after the drop keep theirs.
TEST_F(Bookkeeping, AMarkAskedWhileTheFullRingDropsScansKeepsTheTimeItWasAskedAt) {
  struct Case {
    const char* what;
    bool askedBeforeTheStoreGoesOn;
    bool stopAsked;
    double askedAt;  // seconds after the arm
  };
  for (const Case& k : {Case{"while scans are dropped", true, false, 2},
                        Case{"on the scan the store goes on with", false, false, 4},
                        Case{"while dropped, then a stop", true, true, 2}}) {
    SCOPED_TRACE(k.what);
    SetUp();
    c().fileScanBase = 100;
    c().commentFileOffset = 0x10;
    Arm();
    Scans(11);  // 10 scans stored
    const std::size_t before = entries().size();  // the arm's start entry
    c().armIndex = static_cast<uint16_t>(c().writeIndex + 2);  // the writer's position: no room
    Scans(2);
    rig.now += 2000;
    if (k.askedBeforeTheStoreGoesOn) {
      c().controlFlags |= ControlFlag::MARK | ControlFlag::COMMENT;
      Scans(2);  // still dropped
    }
    rig.now += 2000;
    if (k.stopAsked) c().controlFlags = ControlFlag::ARM;
    c().armIndex = static_cast<uint16_t>(c().writeIndex + 1000);  // the writer caught up
    if (!k.askedBeforeTheStoreGoesOn) c().controlFlags |= ControlFlag::MARK | ControlFlag::COMMENT;
    Scans(3);
    const std::vector<double> told = MarkTimes(entries(), before, 0.001);
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(entries());
    EXPECT_DOUBLE_EQ(told[0], k.askedAt) << ::testing::PrintToString(entries());
    EXPECT_NE(std::find(entries().begin(), entries().end(), static_cast<int32_t>(0x80000010u)), entries().end())
        << "the mark's comment";
    if (!k.stopAsked) {
      const std::vector<int32_t> tail(entries().end() - 3, entries().end());
      EXPECT_EQ(tail, (std::vector<int32_t>{110, 4, static_cast<int32_t>(0x80000000u)})) << "the store goes on at 4 s";
    }
  }
}

TEST_F(Bookkeeping, StopClosesOnlyWhenTheWriterIsDone) {
  Arm();
  c().controlFlags = ControlFlag::ARM;  // stop request
  rig.bookkeeping.StartStopRequest(c());
  EXPECT_TRUE(rig.eventFile.isOpen());
  c().fileBytesLeft = 0;
  rig.bookkeeping.StartStopRequest(c());
  EXPECT_FALSE(rig.eventFile.isOpen());
  EXPECT_TRUE(rig.eventFile.removed.empty()) << "same recording path: the file is kept";
}

TEST_F(Bookkeeping, NewRecordingForgetsThePreviousEventFile) {
  Arm();
  setRecordingPath(c(), "C:\\DATA\\RUN2.KVR");
  Arm();
  EXPECT_EQ(rig.eventFile.removed, (std::vector<std::string>{"C:\\DATA\\RUN1.KVE"}));
  EXPECT_EQ(rig.eventFile.openedPath, "C:\\DATA\\RUN2.KVE");
}

TEST_F(Bookkeeping, StartWithoutSideFilesIsRefusedAndLoggedOnce) {
  c().sideFilesActive = 0;
  Arm();
  Arm();
  EXPECT_EQ(c().controlFlags & 3, 0);
  EXPECT_EQ(rig.log.size(), 1u);
  EXPECT_TRUE(entries().empty());
}

TEST_F(Bookkeeping, IdleBlocksMoveArmIndexAndAStopNotesTheFirstIndex) {
  c().controlFlags = 0;
  Scans(4);
  EXPECT_EQ(c().armIndex, c().writeIndex);
  c().firstIndexAfterArm = -1;
  c().controlFlags = ControlFlag::ARM;
  c().fileBytesLeft = 10;
  Scans(2);
  EXPECT_EQ(c().firstIndexAfterArm, static_cast<int16_t>(c().writeIndex));
}

TEST(ScansBetween, Table) {
  struct Case {
    RingPosition from, to;
    uint32_t scans;
  };
  for (Case k : {Case{{100, 0}, {150, 0}, 25}, Case{{31000, 3}, {400, 4}, (494 + 400) / 2},
                 Case{{10, 1}, {10, 3}, 31494}, Case{{200, 5}, {100, 5}, 0}}) {
    EXPECT_EQ(ScansBetween(k.from, k.to, 31494, 2), k.scans);
  }
}

TEST(EventFilePath, ExtensionAfterTheLastSeparatorIsReplaced) {
  EXPECT_EQ(EventFilePathFor("C:\\DATA\\RUN1.KVR"), "C:\\DATA\\RUN1.KVE");
  EXPECT_EQ(EventFilePathFor("/tmp/a.b/run"), "/tmp/a.b/run.KVE");
  EXPECT_EQ(EventFilePathFor("/tmp/run.x.kvr"), "/tmp/run.x.KVE");
}

}  // namespace
}  // namespace kx::stream::testing
