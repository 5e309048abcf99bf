// A recording's files through their whole life, checked with the independent reader: a new
// recording closed into a finished file (trailer from the side files, predefined comments
// inserted, partial scan dropped), a second close, append to a finished file, recovery of
// unfinished files from their side files, and the crash and fault tables: every write, sync and
// truncation of close and append failed in turn (ENOSPC, EIO) or made the last one before a
// crash (or a power loss, which also loses what was written since each file's last sync), after
// which a reopen must recover exactly the recorded samples and marks.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include <unistd.h>

#include "acquisition/data_file/header_patches.h"
#include "acquisition/data_file/recording_file.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "common/recording_format.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

using test::ReadDataFile;
using test::ReadDataFileAt;

constexpr unsigned kChannels = 2;

DataFileImage TwoChannelImage() {
  DataFileImage image;
  image.header.channelCount = kChannels;
  image.header.rateDivisor = 1;
  image.header.startTime = image.header.stopTime = 1600000000;
  image.header.sampleInterval = 0.001;
  image.records.resize(kSmallHeaderRecords);
  for (unsigned c = 0; c < kChannels; ++c) image.records[c] = makeDefaultChannelRecord(static_cast<std::uint8_t>(c + 1));
  return image;
}

// Appends to a file as the disk writer and the server do.
void Append(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// Scans whose samples count up from `first` (the low two bits left clear for the flags).
std::string Scans(unsigned first, unsigned count) {
  std::string bytes;
  for (unsigned s = 0; s < count; ++s) {
    for (unsigned c = 0; c < kChannels; ++c) {
      const auto v = static_cast<std::uint16_t>(((first + s) * kChannels + c) << 2);
      bytes.push_back(static_cast<char>(v & 0xFF));
      bytes.push_back(static_cast<char>(v >> 8));
    }
  }
  return bytes;
}

bool CountsUp(const ReadDataFile& f, unsigned first) {
  for (std::size_t s = 0; s < f.scans.size(); ++s) {
    for (unsigned c = 0; c < kChannels; ++c) {
      if (static_cast<std::uint16_t>(f.scans[s][c]) >> 2 != ((first + s) * kChannels + c)) return false;
    }
  }
  return true;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

class RecordingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.warn = [this](StringId id, const std::string& text) {
      warnings_.push_back(std::to_string(static_cast<unsigned>(id)) + " " + text);
    };
    env_.askYesNo = [this](StringId, const std::string&) {
      ++questions_;
      return answer_;
    };
    env_.now = [this] { return now_; };
  }
  std::string path() const { return folder_ / "RUN1.KVR"; }
  std::string side(std::string_view ext) const { return SideFilePath(path(), ext); }
  void serverEntries(std::vector<EventMarkEntry> entries) { Append(side(".KVE"), EntryBytes(entries)); }

  // A recording of 500 scans and 2 bytes of a partial scan, with a stamped commented mark at
  // 100, a gap restart at 200 and a mark without stamp at 300.
  void recordFirstFile(RecordingFile& file) {
    ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
    Append(path(), Scans(0, 500) + std::string(2, '\0'));
    const auto hello = file.appendComment("hello", env_);
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(*hello, 3u);
    serverEntries({100, 5, sideFileCommentReference(0), 200, 7,
                   sideFilePredefinedReference(PredefinedComment::gapRestart), -300});
  }

  kxtest::TempFolder folder_;
  RecordingEnvironment env_;
  std::vector<std::string> warnings_;
  std::vector<std::string> annotations_ = {"T1", std::string(40, 'x')};
  std::uint32_t now_ = 1600000100;
  bool answer_ = true;
  int questions_ = 0;
};

TEST_F(RecordingFileTest, CloseBuildsTheTrailerFromTheSideFiles) {
  RecordingFile file;
  recordFirstFile(file);
  EXPECT_EQ(ReadDataFileAt(path()).dataBytes, 1u) << "unfinished while recording";
  DataFileImage image = TwoChannelImage();
  ASSERT_EQ(file.close(image, annotations_, env_), 0);
  EXPECT_TRUE(warnings_.empty());

  const ReadDataFile f = ReadDataFileAt(path());
  EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.dataBytes, 2000u) << "the partial scan is left out";
  EXPECT_EQ(f.scans.size(), 500u);
  EXPECT_TRUE(CountsUp(f, 0));
  EXPECT_EQ(f.timeMarkerScan, 499u);
  EXPECT_EQ(f.stopTime, now_);
  EXPECT_TRUE(f.displayOptions & kDisplayTimeMarker);
  EXPECT_EQ(f.annotations, (std::vector<std::string>{"T1", std::string(32, 'x')}));
  EXPECT_EQ(f.annotationBytes, 3u + 33u);
  ASSERT_EQ(f.marks.size(), 3u);
  EXPECT_EQ(f.marks[0].scan, 100u);
  EXPECT_EQ(f.marks[0].stamp, 5u);
  EXPECT_EQ(f.marks[0].comment, "hello");
  EXPECT_EQ(f.marks[1].scan, 200u);
  EXPECT_EQ(f.marks[1].comment, "gap restart") << "inserted after the comment before it";
  EXPECT_EQ(f.marks[2].scan, 300u);
  EXPECT_FALSE(f.marks[2].stamp);
  EXPECT_EQ(f.pool, std::string("hello\0gap restart\0", 18));
  for (const char* ext : {".KVE", ".KVN", ".KVU"}) EXPECT_FALSE(Exists(side(ext))) << ext;

  // A second close rewrites only the header: the first close's counts and stop time stay, also
  // when the caller's image is the one of the recording (its counts still unfinished).
  now_ += 50;
  DataFileImage unfinished = TwoChannelImage();
  ASSERT_EQ(file.close(unfinished, annotations_, env_), 0);
  const ReadDataFile again = ReadDataFileAt(path());
  EXPECT_TRUE(again.sound()) << ::testing::PrintToString(again.problems);
  EXPECT_EQ(again.stopTime, f.stopTime);
  EXPECT_EQ(again.fileSize, f.fileSize);
  EXPECT_EQ(again.dataBytes, f.dataBytes);
  EXPECT_EQ(again.marks.size(), f.marks.size());
  EXPECT_EQ(again.annotations, f.annotations);
}

// A commented mark the producer never took is written by the program at the last whole scan,
// with its comment; at scan 0 in the time-stamped form. Without a whole scan nothing is written.
// Scans the producer stored and the disk writer still holds count too: the mark goes at the last
// scan the file holds once they are written.
TEST_F(RecordingFileTest, AMarkWrittenAtTheEndCarriesItsComment) {
  struct Case {
    const char* name;
    unsigned scans;    // whole scans in the file when the mark is written
    unsigned stored;   // the producer's count of scans stored for the file (0: not known)
    bool written;
  };
  for (const Case& c : {Case{"several scans", 40, 0, true}, Case{"one scan", 1, 0, true},
                        Case{"no whole scan", 0, 0, false}, Case{"the writer still holds four scans", 40, 44, true},
                        Case{"the producer counted fewer", 40, 38, true}}) {
    SCOPED_TRACE(c.name);
    std::remove(path().c_str());
    RecordingFile file;
    ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
    const unsigned held = c.stored > c.scans ? c.stored - c.scans : 0;
    Append(path(), Scans(0, c.scans) + (held ? std::string() : std::string(2, '\0')));
    const auto comment = file.appendComment("comment 1", env_);
    ASSERT_TRUE(comment.has_value());
    EXPECT_EQ(file.appendMarkAtEnd(TwoChannelImage(), 9, *comment, env_, c.stored), c.written);
    Append(path(), Scans(c.scans, held));  // what the disk writer writes before Close
    DataFileImage image = TwoChannelImage();
    ASSERT_EQ(file.close(image, annotations_, env_), 0);
    const ReadDataFile f = ReadDataFileAt(path());
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    if (!c.written) {
      EXPECT_TRUE(f.marks.empty());
      continue;
    }
    ASSERT_EQ(f.marks.size(), 1u);
    EXPECT_EQ(f.marks[0].scan, f.scans.size() - 1) << "at the last scan the file holds";
    EXPECT_EQ(f.marks[0].comment, "comment 1");
    EXPECT_EQ(f.marks[0].stamp.has_value(), f.scans.size() == 1) << "scan 0 takes the stamped form";
  }
  EXPECT_TRUE(warnings_.empty()) << ::testing::PrintToString(warnings_);
}

// The server's entry -5, appended to the event file before the first write to it (once).
std::string gServerEventFile;
bool gServerAppended = false;
void ServerAppendsFirst(int fd) {
  char target[512] = {};
  const auto length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  if (gServerAppended || length <= 0 || !std::string(target).ends_with(".KVE")) return;
  gServerAppended = true;
  Append(gServerEventFile, EntryBytes(std::vector<EventMarkEntry>{-5}));
}

// The server appends an entry to .KVE while the program writes a mark at the end (injected at
// the program's write, after whatever it learnt of the file's size): both stay, the server's
// first, and the mark keeps its comment.
TEST_F(RecordingFileTest, AServerEntryAppendedBeforeTheProgramsMarkIsKept) {
  RecordingFile file;
  ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
  Append(path(), Scans(0, 10));
  const auto comment = file.appendComment("c1", env_);
  ASSERT_TRUE(comment.has_value());
  gServerEventFile = side(".KVE");
  gServerAppended = false;
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t n) -> long {
    ServerAppendsFirst(fd);
    return plat::realSyscalls().write(fd, b, n);
  };
  calls.pwrite = [](int fd, const void* b, size_t n, int64_t o) -> long {
    ServerAppendsFirst(fd);
    return plat::realSyscalls().pwrite(fd, b, n, o);
  };
  {
    plat::ScopedSyscalls hooks(calls);
    EXPECT_TRUE(file.appendMarkAtEnd(TwoChannelImage(), 9, *comment, env_));
  }
  ASSERT_TRUE(gServerAppended);
  std::ifstream in(side(".KVE"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(EntriesOf(bytes), (std::vector<EventMarkEntry>{-5, -9, makeCommentReference(*comment)}));
  DataFileImage image = TwoChannelImage();
  ASSERT_EQ(file.close(image, annotations_, env_), 0);
  const ReadDataFile f = ReadDataFileAt(path());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_EQ(f.marks.size(), 2u);
  EXPECT_EQ(f.marks[0].scan, 5u);
  EXPECT_FALSE(f.marks[0].comment);
  EXPECT_EQ(f.marks[1].scan, 9u);
  EXPECT_EQ(f.marks[1].comment, "c1");
}

TEST_F(RecordingFileTest, ANewRecordingWritesAFileThatWasNotAppendedToAnew) {
  Append(path(), "not a recording, and longer than the header of a new one ...");
  RecordingFile file;
  ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
  EXPECT_TRUE(warnings_.empty());
  const ReadDataFile f = ReadDataFileAt(path());
  EXPECT_TRUE(f.unfinished());
  EXPECT_EQ(f.fileSize, f.headerSize) << "nothing of the old file is left";
  EXPECT_TRUE(Exists(side(".KVE")));
}

TEST_F(RecordingFileTest, AppendKeepsOldEntriesAndCommentsAndAddsNewSamples) {
  {
    RecordingFile file;
    recordFirstFile(file);
    DataFileImage image = TwoChannelImage();
    ASSERT_EQ(file.close(image, annotations_, env_), 0);
  }
  RecordingFile file;
  DataFileImage image;
  std::vector<std::string> annotations;
  ASSERT_EQ(file.reopen(path(), image, annotations, env_), 0);
  EXPECT_EQ(questions_, 0) << "a finished file needs no question";
  EXPECT_EQ(annotations, (std::vector<std::string>{"T1", std::string(32, 'x')}));
  EXPECT_EQ(file.existingDataBytes(), 2000u);
  EXPECT_EQ(file.kvnLength(), 18u);
  const ReadDataFile reopened = ReadDataFileAt(path());
  EXPECT_TRUE(reopened.unfinished());
  EXPECT_EQ(reopened.fileSize, 1156u + 2000u) << "cut after its samples";
  // The side files hold the old entries in side-file form.
  std::ifstream kve(side(".KVE"), std::ios::binary);
  const std::string kveBytes((std::istreambuf_iterator<char>(kve)), std::istreambuf_iterator<char>());
  EXPECT_EQ(EntriesOf(kveBytes), (std::vector<EventMarkEntry>{100, 5, sideFileCommentReference(0), 200, 7,
                                                               sideFileCommentReference(6), -300}));

  Append(path(), Scans(500, 100));
  const auto later = file.appendComment("later", env_);
  ASSERT_TRUE(later);
  serverEntries({550, 9, static_cast<EventMarkEntry>(kCommentReferenceBit | *later)});
  ASSERT_EQ(file.close(image, annotations, env_), 0);
  const ReadDataFile f = ReadDataFileAt(path());
  EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.scans.size(), 600u);
  EXPECT_TRUE(CountsUp(f, 0)) << "old and new samples with no overlap";
  ASSERT_EQ(f.marks.size(), 4u);
  EXPECT_EQ(f.marks[0].comment, "hello");
  EXPECT_EQ(f.marks[1].comment, "gap restart");
  EXPECT_EQ(f.marks[2].scan, 300u);
  EXPECT_EQ(f.marks[3].scan, 550u);
  EXPECT_EQ(f.marks[3].comment, "later");
}

// A header set while the file records (a calibration, a display setting) goes into the file with
// the counts and times it has on disk, piece by piece in whole units, and only by the one writer
// the file admits: what a recovery after a kill reads, and what the close keeps.
TEST_F(RecordingFileTest, AHeaderSetWhileRecordingIsWhatTheRecoveryReads) {
  RecordingFile file;
  ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
  Append(path(), Scans(0, 300));
  DataFileImage typed = TwoChannelImage();
  typed.records[0].calSlope = 8.0 / 16384;
  typed.records[0].calIntercept = 1.0;
  std::memcpy(typed.records[0].unitTag, "kPa \0", 6);
  typed.header.displayOptions2 |= kDisplayGrids;
  typed.header.startTime = typed.header.stopTime = now_;  // the program's own idea of the times
  typed.header.dataBytes = 777;
  const std::optional<DataFileImage> wanted = file.headerFor(typed);
  ASSERT_TRUE(wanted);
  EXPECT_EQ(wanted->header.dataBytes, kUnfinishedDataBytes);
  EXPECT_EQ(wanted->header.startTime, TwoChannelImage().header.startTime);
  const std::vector<HeaderPiece> pieces = HeaderPieces(*file.headerOnDisk(), *wanted);
  ASSERT_EQ(pieces.size(), 2u) << "the fixed part and the first record, each whole";
  EXPECT_EQ(pieces[0].offset, 4u);
  EXPECT_EQ(pieces[0].bytes.size(), 106u);
  EXPECT_EQ(pieces[1].offset, 110u);
  EXPECT_EQ(pieces[1].bytes.size(), 36u);
  {
    // The disk writer holds the file: nobody else writes it.
    plat::File writer = plat::File::Open(path(), plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                         plat::FileDisposition::OpenExisting);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(file.rewriteHeader(*wanted));
    EXPECT_EQ(ReadDataFileAt(path()).unitTags[0], "Volt");
  }
  ASSERT_TRUE(file.rewriteHeader(*wanted));
  EXPECT_TRUE(HeaderPieces(*file.headerOnDisk(), *wanted).empty());
  const ReadDataFile atKill = ReadDataFileAt(path());
  EXPECT_TRUE(atKill.unfinished());
  EXPECT_EQ(atKill.scans.size(), 300u);
  EXPECT_EQ(atKill.unitTags[0], "kPa ");

  RecordingFile recovered;
  DataFileImage image;
  std::vector<std::string> annotations;
  ASSERT_EQ(recovered.reopen(path(), image, annotations, env_), 0) << ::testing::PrintToString(warnings_);
  EXPECT_EQ(image.records[0].calSlope, 8.0 / 16384);
  EXPECT_EQ(image.records[0].calIntercept, 1.0);
  EXPECT_TRUE(image.header.displayOptions2 & kDisplayGrids);
  ASSERT_EQ(recovered.close(image, annotations, env_), 0);
  const ReadDataFile f = ReadDataFileAt(path());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.scans.size(), 300u);
  EXPECT_TRUE(CountsUp(f, 0));
  EXPECT_EQ(f.unitTags[0], "kPa ");
  EXPECT_EQ(f.recordSlopes[0], 8.0 / 16384);
  EXPECT_EQ(f.unitTags[1], "Volt");
}

// Unfinished files rebuilt from their side files, one row per way the side files can disagree.
struct RecoveryCase {
  const char* name;
  unsigned scans;                        // whole scans written
  std::vector<EventMarkEntry> entries;   // .KVE
  std::string kvn;                       // .KVN
  std::vector<unsigned> markScans;       // marks after the recovery and close
  std::vector<std::string> comments;     // their comments ("" none)
  bool told;                             // the user is told that entries were left out
};

class RecoveryTable : public RecordingFileTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTable, RebuildsWhatAgreesWithTheSamples) {
  const RecoveryCase& c = GetParam();
  {
    RecordingFile file;
    ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
  }  // the program ends here without a close
  Append(path(), Scans(0, c.scans) + std::string(3, '\0'));
  serverEntries(c.entries);
  Append(side(".KVN"), c.kvn);

  RecordingFile file;
  DataFileImage image;
  std::vector<std::string> annotations;
  ASSERT_EQ(file.reopen(path(), image, annotations, env_), 0) << ::testing::PrintToString(warnings_);
  EXPECT_EQ(questions_, 1);
  // The recovery succeeded: the message says so and names the data file, not a side file.
  EXPECT_EQ(warnings_, c.told ? std::vector<std::string>{"480 " + path()} : std::vector<std::string>{});
  EXPECT_EQ(file.existingDataBytes(), 4u * c.scans);
  ASSERT_EQ(file.close(image, annotations, env_), 0);
  const ReadDataFile f = ReadDataFileAt(path());
  EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.scans.size(), c.scans);
  ASSERT_EQ(f.marks.size(), c.markScans.size());
  for (std::size_t i = 0; i < f.marks.size(); ++i) {
    EXPECT_EQ(f.marks[i].scan, c.markScans[i]);
    EXPECT_EQ(f.marks[i].comment.value_or(""), c.comments[i]);
  }
}

const EventMarkEntry kRef0 = sideFileCommentReference(0);
const EventMarkEntry kGap = sideFilePredefinedReference(PredefinedComment::gapRestart);

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryTable,
    ::testing::Values(
        RecoveryCase{"all_agree", 50, {10, 1, kRef0, -20}, std::string("a\0", 2), {10, 20}, {"a", ""}, false},
        RecoveryCase{"mark_beyond_the_samples", 50, {10, 1, -60, 70, 2}, "", {10}, {""}, false},
        RecoveryCase{"stamp_never_written", 50, {10, 1, 20}, "", {10}, {""}, true},
        RecoveryCase{"reference_first", 50, {kRef0, 10, 1}, std::string("a\0", 2), {}, {}, true},
        RecoveryCase{"two_references_in_a_row", 50, {10, 1, kRef0, kGap, 20, 2}, std::string("a\0", 2), {10},
                     {"a"}, true},
        RecoveryCase{"text_cut_short", 50, {10, 1, kRef0, 20, 2, sideFileCommentReference(2)},
                     std::string("a\0bc", 4), {10, 20}, {"a", ""}, true},
        RecoveryCase{"text_never_written", 50, {10, 1, sideFileCommentReference(0), -30},
                     "", {10, 30}, {"", ""}, true},
        RecoveryCase{"gap_restart_kept", 50, {0, 0, kGap, 25, 3}, "", {0, 25}, {"gap restart", ""}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingFileTest, RecoveryWithoutAWholeScanIsRefused) {
  {
    RecordingFile file;
    ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
  }
  Append(path(), std::string(3, '\0'));
  RecordingFile file;
  DataFileImage image;
  std::vector<std::string> annotations;
  EXPECT_EQ(file.reopen(path(), image, annotations, env_), -1);
  EXPECT_EQ(warnings_, (std::vector<std::string>{"171 " + path()}));
}

TEST_F(RecordingFileTest, AHeaderThatDoesNotFitItsFileIsRefusedBeforeUse) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  for (const Case& c : {Case{"record_size", 5, {35}}, Case{"header_size_past_end", 6, {0xFF, 0x7F}},
                        Case{"end_mark", 1154, {0, 0}}, Case{"entries_past_end", 12, {0, 0, 0, 0x7F}},
                        Case{"annotations_past_end", 16, {0xFF, 0xFF}}}) {
    SCOPED_TRACE(c.name);
    {
      RecordingFile file;
      ASSERT_EQ(file.create(path(), TwoChannelImage(), annotations_, env_), 0);
      Append(path(), Scans(0, 10));
      DataFileImage image = TwoChannelImage();
      ASSERT_EQ(file.close(image, annotations_, env_), 0);
    }
    {
      std::fstream io(path(), std::ios::binary | std::ios::in | std::ios::out);
      io.seekp(static_cast<std::streamoff>(c.offset));
      io.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    warnings_.clear();
    RecordingFile file;
    DataFileImage image;
    std::vector<std::string> annotations;
    EXPECT_EQ(file.reopen(path(), image, annotations, env_), -1);
    EXPECT_EQ(warnings_, (std::vector<std::string>{"93 " + path()}));
    std::remove(path().c_str());
  }
}

// --- Faults and crashes ----------------------------------------------------------------------

// Fails the Nth write, sync or truncation with `error`; with `crash`, every one after it too (the
// process is gone from there on: nothing more reaches the files). With `loseUnsynced` the crash
// is a power loss: what was written to a file since its last sync is lost as well.
struct FaultPlan {
  long failAt = 0;
  int error = ENOSPC;
  bool crash = false;
  bool loseUnsynced = false;
  long seen = 0;
  // Per file with writes not yet synced: its bytes at its last sync (as the disk holds them).
  std::map<std::string, std::string> durable;
};
FaultPlan* gPlan = nullptr;

bool Fails() {
  const long n = ++gPlan->seen;
  return n == gPlan->failAt || (gPlan->crash && n > gPlan->failAt);
}

std::string PathOf(int fd) {
  char target[512] = {};
  const auto length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Before a file's first change since its last sync: its durable bytes.
void BeforeChange(int fd) {
  if (!gPlan->loseUnsynced) return;
  const std::string path = PathOf(fd);
  if (path.empty() || gPlan->durable.contains(path)) return;
  std::ifstream in(path, std::ios::binary);
  gPlan->durable[path] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Synced(int fd) { gPlan->durable.erase(PathOf(fd)); }

// The power loss: every file that is still there goes back to its bytes at its last sync.
void LoseUnsyncedWrites(FaultPlan& plan) {
  for (const auto& [path, bytes] : plan.durable) {
    if (!std::ifstream(path).good()) continue;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  plan.durable.clear();
}

plat::Syscalls FaultyCalls() {
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t n) -> long {
    if (Fails()) return errno = gPlan->error, -1;
    BeforeChange(fd);
    return plat::realSyscalls().write(fd, b, n);
  };
  calls.pwrite = [](int fd, const void* b, size_t n, int64_t o) -> long {
    if (Fails()) return errno = gPlan->error, -1;
    BeforeChange(fd);
    return plat::realSyscalls().pwrite(fd, b, n, o);
  };
  calls.fsync = [](int fd) -> int {
    if (Fails()) return errno = gPlan->error, -1;
    const int result = plat::realSyscalls().fsync(fd);
    if (result == 0) Synced(fd);
    return result;
  };
  calls.fdatasync = [](int fd) -> int {
    if (Fails()) return errno = gPlan->error, -1;
    const int result = plat::realSyscalls().fdatasync(fd);
    if (result == 0) Synced(fd);
    return result;
  };
  calls.ftruncate = [](int fd, int64_t length) -> int {
    if (Fails()) return errno = gPlan->error, -1;
    BeforeChange(fd);
    return plat::realSyscalls().ftruncate(fd, length);
  };
  return calls;
}

enum class Phase { close, append };
struct FaultMode {
  Phase phase;
  int error;
  bool crash;
  bool loseUnsynced = false;
};

class FaultLoop : public RecordingFileTest, public ::testing::WithParamInterface<FaultMode> {
 protected:
  // Runs the phase under the plan: its result.
  int runPhase(RecordingFile& file, FaultPlan& plan) {
    gPlan = &plan;
    plat::ScopedSyscalls faults(FaultyCalls());
    DataFileImage image = TwoChannelImage();
    std::vector<std::string> annotations;
    const int result = GetParam().phase == Phase::close ? file.close(image, annotations_, env_)
                                                        : file.reopen(path(), image, annotations, env_);
    gPlan = nullptr;
    return result;
  }
};

TEST_P(FaultLoop, EveryFailedStepLeavesARecoverableFile) {
  const FaultMode mode = GetParam();
  bool passedTheLastStep = false;
  for (long n = 1; n < 200 && !passedTheLastStep; ++n) {
    SCOPED_TRACE(n);
    warnings_.clear();
    {
      RecordingFile file;
      recordFirstFile(file);
      if (mode.phase == Phase::append) {
        DataFileImage image = TwoChannelImage();
        ASSERT_EQ(file.close(image, annotations_, env_), 0);
      }
      RecordingFile target;
      RecordingFile& subject = mode.phase == Phase::close ? file : target;
      FaultPlan plan{n, mode.error, mode.crash, mode.loseUnsynced, 0, {}};
      const int result = runPhase(subject, plan);
      if (plan.seen >= n && mode.loseUnsynced) LoseUnsyncedWrites(plan);
      passedTheLastStep = plan.seen < n;
      if (passedTheLastStep) {
        EXPECT_EQ(result, 0);
      } else if (!mode.crash || result != 0) {
        EXPECT_NE(result, 0) << "a failed step is never reported as success";
        EXPECT_FALSE(warnings_.empty()) << "and the user is told";
      }
    }
    // The next start reopens the file for append: the recording is all there.
    warnings_.clear();
    RecordingFile file;
    DataFileImage image;
    std::vector<std::string> annotations;
    ASSERT_EQ(file.reopen(path(), image, annotations, env_), 0) << ::testing::PrintToString(warnings_);
    EXPECT_EQ(file.existingDataBytes(), 2000u);
    ASSERT_EQ(file.close(image, annotations, env_), 0);
    const ReadDataFile f = ReadDataFileAt(path());
    EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_EQ(f.scans.size(), 500u);
    EXPECT_TRUE(CountsUp(f, 0));
    ASSERT_EQ(f.marks.size(), 3u);
    EXPECT_EQ(f.marks[0].comment, "hello");
    EXPECT_EQ(f.marks[1].comment, "gap restart");
    EXPECT_EQ(f.annotations[0], "T1");
    for (const char* ext : {".KVR", ".KVE", ".KVN", ".KVU"}) std::remove(side(ext).c_str());
  }
  EXPECT_TRUE(passedTheLastStep) << "the loop reached a run without a fault";
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultLoop,
                         ::testing::Values(FaultMode{Phase::close, ENOSPC, false}, FaultMode{Phase::close, EIO, false},
                                           FaultMode{Phase::close, EIO, true},
                                           FaultMode{Phase::append, ENOSPC, false},
                                           FaultMode{Phase::append, EIO, true},
                                           FaultMode{Phase::close, EIO, true, true},
                                           FaultMode{Phase::append, EIO, true, true}),
                         [](const auto& info) {
                           return std::string(info.param.phase == Phase::close ? "close" : "append") +
                                  (info.param.error == ENOSPC ? "_enospc" : "_eio") +
                                  (info.param.crash ? "_crash" : "_fail") +
                                  (info.param.loseUnsynced ? "_unsynced_lost" : "");
                         });

// A side file that cannot be read fails the close with its message: nothing is read as zeros, the
// side files stay, and the next reopen rebuilds the whole recording.
TEST_F(RecordingFileTest, AnUnreadableSideFileFailsTheCloseAndKeepsTheRecording) {
  RecordingFile file;
  recordFirstFile(file);
  plat::Syscalls calls = plat::realSyscalls();
  calls.pread = [](int fd, void* b, size_t n, int64_t o) -> long {
    char target[512] = {};
    const auto length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target).ends_with(".KVE")) return errno = EIO, -1;
    return plat::realSyscalls().pread(fd, b, n, o);
  };
  calls.read = [](int fd, void* b, size_t n) -> long {
    char target[512] = {};
    const auto length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target).ends_with(".KVE")) return errno = EIO, -1;
    return plat::realSyscalls().read(fd, b, n);
  };
  {
    plat::ScopedSyscalls faults(calls);
    DataFileImage image = TwoChannelImage();
    EXPECT_EQ(file.close(image, annotations_, env_), 1);
  }
  EXPECT_EQ(warnings_, (std::vector<std::string>{"1 " + side(".KVE")}));
  EXPECT_TRUE(Exists(side(".KVE")));
  RecordingFile again;
  DataFileImage image;
  std::vector<std::string> annotations;
  ASSERT_EQ(again.reopen(path(), image, annotations, env_), 0);
  ASSERT_EQ(again.close(image, annotations, env_), 0);
  const ReadDataFile f = ReadDataFileAt(path());
  EXPECT_TRUE(f.sound());
  EXPECT_EQ(f.marks.size(), 3u);
  EXPECT_EQ(f.scans.size(), 500u);
}

}  // namespace
}  // namespace kx::acq
