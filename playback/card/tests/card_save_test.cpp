// File Save of card recordings: a wrapping ring saved as a complete circular recording whose
// logical order and times start at the cursor's scan, a ring saved while still written keeping
// its time axis, a growing recording cut after its data,
// found marks written into the trailer (and not searched again; also alone, ahead of a rewrite of
// the annotation block; in place where no copy of the file can take its place), an empty list
// writing nothing,
// and the refusals (Cancel, the cursor outside the data, a file another open still writes).
#include "playback/card/card_save.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/file_trailer.h"
#include "playback/card/card_time.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/export/output_checks.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/growing_file.h"
#include "playback/file/sample_reader.h"
#include "playback/file/side_files.h"
#include "playback/file/time_positions.h"
#include "playback/marks/mark_edit.h"
#include "playback/save/save_strings.h"
#include "platform/syscalls.h"
#include "ui/window/messages.h"

namespace kx::pb::card::test {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}
std::string Le32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
  return s;
}

class CardSaveTest : public CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    RegisterSaveStrings();
    RegisterExportStrings();
  }
  int Save(std::int64_t cursorSample = 0) {
    CardSaveContext context;
    context.cursorSample = cursorSample;
    return SaveCardFile(state, edition, context);
  }
  // Ten scans of two channels, one second apart, in `recordingState` with the write position at
  // scan `writePosition` and the stop time that scan's.
  static CardFixture Recording(std::uint8_t recordingState, std::uint32_t writePosition) {
    CardFixture f;
    f.channels = 2;
    f.samples = CardSamples(2, 10);
    f.recordingState = recordingState;
    f.writePosition = writePosition;
    f.stopTime = f.startTime + writePosition;
    return f;
  }
};

TEST_F(CardSaveTest, AWrappingRingBecomesACircularRecordingFromTheCursorScan) {
  CardFixture f = Recording(0x80, 4);  // physical scans 4..9 are the older part, 0..3 the newest
  ASSERT_EQ(f.startTime, 1600000000u);
  ASSERT_EQ(Open(f), 0) << LastBox();
  host.answerBox(ui::IDYES);
  ASSERT_EQ(Save(4 * 2), 0) << LastBox();  // the cursor on the scan after the newest data
  CloseFileLayer(state);

  const std::string b = FileBytes("REC.KVD");
  EXPECT_EQ(static_cast<std::uint8_t>(b[65]) & 0xC0, 0xC0);
  EXPECT_EQ(U32(b, 56), 4u);
  EXPECT_EQ(U32(b, 36), 1600000000u - 6);  // six older scans of one second before scan 0
  EXPECT_EQ(U32(b, 40), 1600000000u - 6 + 9 + 1);
  EXPECT_EQ(U32(b, 8), 40u);
  EXPECT_EQ(static_cast<std::uint8_t>(b[1534]) | (static_cast<std::uint8_t>(b[1535]) << 8), 0x8001);

  ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
  SampleBlockBuffer buffer;
  for (unsigned k = 0; k < 10; ++k) {
    const unsigned physical = (k + 4) % 10;
    EXPECT_EQ(SampleWordAt(state, buffer, 2 * k), CardSample(2, physical, 0)) << k;
    EXPECT_EQ(SampleWordAt(state, buffer, 2 * k + 1), CardSample(2, physical, 1)) << k;
  }
  TimePositions positions(state);
  EXPECT_EQ(SampleToTime(state, positions, 0), 1600000000u - 6);
  EXPECT_EQ(SampleToTime(state, positions, 2 * 9), 1600000000u + 3);
}

// The view handed to the save was taken while the ring was stored in its writing order; the
// instrument completes it (state 0xC0, oldest scan 4) before the save reads the header: the stored
// cursor and time marker are those scans' places in the new order, not their old numbers.
TEST_F(CardSaveTest, AViewTakenBeforeTheInstrumentCompletedTheRingIsStoredInItsNewOrder) {
  CardFixture f = Recording(0x80, 4);
  ASSERT_EQ(Open(f), 0) << LastBox();
  SavedView view;
  view.cursorScan = 7;  // stored scans: logical 3 and 8 once scan 4 is the oldest
  view.markerScan = 2;
  CardFixture completed = f;
  completed.recordingState = 0xC0;
  WriteCardFixture("REC.KVD", completed);
  CardSaveContext context;
  context.view = &view;
  context.cursorSample = 7 * 2;
  ASSERT_EQ(SaveCardFile(state, edition, context), 0) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  CloseFileLayer(state);
  const std::string b = FileBytes("REC.KVD");
  EXPECT_EQ(U32(b, 48), 3u) << "the cursor";
  EXPECT_EQ(U32(b, 52), 8u) << "the time marker";
}

TEST_F(CardSaveTest, AGrowingRecordingEndsAfterItsData) {
  CardFixture f = Recording(0x40, 6);
  f.dataBytes = 0;
  ASSERT_EQ(Open(f), 0) << LastBox();
  host.answerBox(ui::IDYES);
  ASSERT_EQ(Save(), 0) << LastBox();
  CloseFileLayer(state);
  const std::string b = FileBytes("REC.KVD");
  EXPECT_EQ(b.size(), 1536u + 6 * 4);
  EXPECT_EQ(U32(b, 8), 24u);
  EXPECT_EQ(static_cast<std::uint8_t>(b[65]) & 0xC0, 0);
  EXPECT_EQ(U32(b, 56), 0u);
  EXPECT_EQ(b.substr(1536, 24), CardFixtureBytes(f).substr(1536, 24));
}

// A growing recording has no stop time yet (0). Its marks keep their stamps over a save: one
// completed ends at the time after its last scan, counted from its marks like every scan's time,
// and one still growing keeps the stop time unknown for the next open.
TEST_F(CardSaveTest, AGrowingRecordingWithoutStopTimeKeepsItsTimeAxisOverASave) {
  struct Case {
    const char* name;
    int answer;
    std::uint32_t stop;  // stored by the save, from the start time
  };
  const std::vector<Case> cases = {{"completed", ui::IDYES, 100 + 5}, {"still growing", ui::IDNO, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardFixture f = MarkerChannelRecording(10);
    f.recordingState = 0x40;
    f.dataBytes = 0;
    f.writePosition = 10;
    MarkScan(f, 5, 2, 100);  // scan 5 after a pause: 100 s after the start
    ASSERT_EQ(Open(f), 0) << LastBox();
    ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{5, 100}));
    host.answerBox(c.answer);
    ASSERT_EQ(Save(), 0) << LastBox();
    CloseFileLayer(state);
    const std::string b = FileBytes("REC.KVD");
    EXPECT_EQ(U32(b, 40), c.stop ? f.startTime + c.stop : 0u);

    CardEdition again;
    state.edition = &again;
    ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
    TimePositions positions(state);
    EXPECT_EQ(SampleToTime(state, positions, 3 * 9), f.startTime + 104) << "the last scan keeps its time";
    if (c.stop) { EXPECT_GE(state.field<std::uint32_t>(40), f.startTime + 104) << "the stop time lies after the last scan"; }
    CloseFileLayer(state);
    state.edition = &edition;
  }
}

// A ring saved while the instrument still writes round it (No to "acquisition complete") keeps
// the times of its scans and a stop that follows its newest scan, also once the instrument has
// written on: the saved file reads as the card file itself would, whether the header had no stop
// time or a count of ring lengths.
TEST_F(CardSaveTest, ARingSavedWhileStillWrittenKeepsItsTimesAndAStopAfterItsNewestScan) {
  // The scans' times and the stop time of the open file.
  const auto timeAxis = [&] {
    TimePositions positions(state);
    std::vector<std::uint32_t> times;
    for (std::int64_t scan = 0; scan < 10; ++scan) times.push_back(SampleToTime(state, positions, 2 * scan));
    times.push_back(state.field<std::uint32_t>(40));
    return times;
  };
  // Moves the write position of the file on disk, as the instrument does writing on.
  const auto writeOn = [](const std::string& path, std::uint16_t writePosition) {
    std::string b = FileBytes(path);
    b[56] = static_cast<char>(writePosition & 0xFF);
    b[57] = static_cast<char>(writePosition >> 8);
    pb::test::WriteBytes(path, b);
  };
  for (const std::uint32_t stop : {0u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(stop);
    CardFixture f = Recording(0x80, 4);
    f.stopTime = stop;
    WriteCardFixture("CARD.KVD", f);
    writeOn("CARD.KVD", 7);
    ASSERT_EQ(OpenFileLayer(state, "CARD.KVD"), 0) << LastBox();
    const std::vector<std::uint32_t> card = timeAxis();
    CloseFileLayer(state);

    ASSERT_EQ(Open(f), 0) << LastBox();
    host.answerBox(ui::IDNO);
    ASSERT_EQ(Save(), 0) << LastBox();
    CloseFileLayer(state);
    writeOn("REC.KVD", 7);
    CardEdition again;
    state.edition = &again;
    ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
    EXPECT_EQ(timeAxis(), card) << "scans 0-9, then the stop";
    CloseFileLayer(state);
    state.edition = &edition;
  }
}

class FoundMarks : public CardSaveTest {
 protected:
  static CardFixture Recording(std::vector<unsigned> marked) {
    CardFixture f;
    f.channels = 2;
    f.samples = CardSamples(2, 20);
    for (unsigned s : marked) f.samples[2 * s] = static_cast<std::int16_t>(f.samples[2 * s] | 3);
    f.recordingState = 0xC0;
    f.optionWord = 0x1000;
    f.stopTime = f.startTime + 20;
    f.annotations = std::string("left\0right\0", 11);
    f.tail = "pool";
    return f;
  }
  // The same recording as a ring still wrapping, written next at scan 12: no trailer.
  static CardFixture Wrapping(std::vector<unsigned> marked) {
    CardFixture f = Recording(std::move(marked));
    f.recordingState = 0x80;
    f.writePosition = 12;
    f.dataBytes = 20 * 4;
    f.stopTime = 0;
    f.annotations.clear();
    f.tail.clear();
    return f;
  }
  // The same recording still growing, written up to scan `writePosition`: no length, no trailer.
  static CardFixture Growing(std::vector<unsigned> marked, std::uint32_t writePosition) {
    CardFixture f = Recording(std::move(marked));
    f.recordingState = 0x40;
    f.writePosition = writePosition;
    f.dataBytes = 0;
    f.annotations.clear();
    f.tail.clear();
    return f;
  }
};

TEST_F(FoundMarks, GoIntoTheTrailerAndAreNotSearchedAgain) {
  const CardFixture f = Recording({5, 9});
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(edition.card().eventSearchMode, kMarksSearched);
  ASSERT_EQ(Save(), 0) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();  // a complete recording: no question
  EXPECT_EQ(edition.card().eventSearchMode, kMarksInSamplesSaved);
  EXPECT_EQ(state.annotationText.substr(0, 11), std::string("left\0right\0", 11));  // read from where it lies now
  EXPECT_EQ(TimePositions(state).EntryCount(), 2u) << "the marks stay listed, now from the trailer";
  CloseFileLayer(state);

  const std::string b = FileBytes("REC.KVD");
  const std::size_t trailer = 1536 + 20 * 4;
  EXPECT_EQ(U32(b, 12), 8u);
  EXPECT_EQ(b.substr(trailer), Le32(-5) + Le32(-9) + std::string("left\0right\0", 11) + "pool");

  CardEdition again;
  int asked = 0;
  again.watchSearch = [&](ui::HWND) { return std::make_unique<MarkSearchWatch>([&] { return ++asked < 0; }); };
  state.edition = &again;
  ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
  EXPECT_EQ(again.card().eventSearchMode, kMarksInSamplesSaved);
  EXPECT_EQ(asked, 0);
  state.edition = &edition;
}

// Ahead of a rewrite of the annotation block: the marks go in before it and their count into the
// header on disk; the rest of the header stays as it was.
TEST_F(FoundMarks, SavedAloneGoBeforeTheAnnotationsAndTheirCountIntoTheHeader) {
  const CardFixture f = Recording({5, 9});
  ASSERT_EQ(Open(f), 0) << LastBox();
  const std::string before = FileBytes("REC.KVD");
  ASSERT_EQ(SaveFoundMarks(state, edition), 0) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  EXPECT_EQ(edition.card().eventSearchMode, kMarksInSamplesSaved);
  EXPECT_EQ(state.accessMode, kModeSharedRead);
  EXPECT_EQ(TimePositions(state).EntryCount(), 2u);
  const std::size_t trailer = 1536 + 20 * 4;
  const std::string b = FileBytes("REC.KVD");
  EXPECT_EQ(U32(b, 12), 8u);
  EXPECT_EQ(b.substr(0, 12), before.substr(0, 12));
  EXPECT_EQ(b.substr(16, trailer - 16), before.substr(16, trailer - 16));
  EXPECT_EQ(b.substr(trailer), Le32(-5) + Le32(-9) + std::string("left\0right\0", 11) + "pool");

  ASSERT_EQ(SaveFoundMarks(state, edition), 0) << "the marks are in the trailer now";
  EXPECT_EQ(FileBytes("REC.KVD"), b);
}

// Marks found in a ring still wrapping lie at stored scans; saved complete from the cursor's scan
// on, the ring reads in another order, and the marks in the trailer follow it: each lands on a
// scan that carries the mark's flags when the saved file is read again.
TEST_F(FoundMarks, OfARingSavedCompleteFollowItsNewOrder) {
  const CardFixture f = Wrapping({3, 8, 15});
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-3, -8, -15}));
  host.answerBox(ui::IDYES);
  ASSERT_EQ(Save(10 * 2), 0) << LastBox();  // stored scan 10 becomes the first
  CloseFileLayer(state);

  const std::string b = FileBytes("REC.KVD");
  ASSERT_EQ(U32(b, 12), 12u);
  EXPECT_EQ(b.substr(1536 + 20 * 4), Le32(-5) + Le32(-13) + Le32(-18));
  ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
  SampleBlockBuffer buffer;
  for (unsigned scan : {5u, 13u, 18u}) EXPECT_EQ(SampleWordAt(state, buffer, 2 * scan) & 3, 3) << scan;
}

// The instrument completes a ring while it is viewed (from its write position on, scan 12): the
// refresh reads it from its oldest scan on and the marks found before follow, each on the scan
// that carries its flags, once (the one on the new first scan as a mark at scan 0); a save puts
// them into the trailer in that order, and the reopened file lists the same marks on the same
// scans.
TEST_F(FoundMarks, OfARingTheInstrumentCompletedFollowItsNewOrderThroughASave) {
  CardFixture f = Wrapping({3, 8, 12, 15});
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-3, -8, -12, -15}));
  // Each marked scan by its channel-1 word, which differs from scan to scan.
  const auto markedScans = [&] {
    std::vector<std::int16_t> words;
    SampleBlockBuffer buffer;
    for (std::size_t i = 0; i < state.markImage.size(); ++i) {
      const EventMarkEntry e = state.markImage[i];
      const std::int64_t scan = e < 0 ? -static_cast<std::int64_t>(e) : e;
      if (e >= 0) ++i;  // its stamp
      EXPECT_EQ(SampleWordAt(state, buffer, 2 * scan) & 3, 3) << "scan " << scan << " carries the mark";
      words.push_back(SampleWordAt(state, buffer, 2 * scan + 1));
    }
    return words;
  };
  const std::vector<std::int16_t> marked = markedScans();

  f.recordingState = 0xC0;
  f.stopTime = f.startTime + 20;
  WriteCardFixture("REC.KVD", f);
  RefreshGrowingFile(state);
  ASSERT_EQ(RecordingState(state), 0xC0);
  EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{0, 0, -3, -11, -16}));
  std::vector<std::int16_t> sorted = marked, now = markedScans();
  std::sort(sorted.begin(), sorted.end());
  std::sort(now.begin(), now.end());
  EXPECT_EQ(now, sorted) << "the same scans, each once";
  const std::vector<std::int16_t> shown = markedScans();

  ASSERT_EQ(Save(), 0) << LastBox();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  CloseFileLayer(state);
  const std::string b = FileBytes("REC.KVD");
  ASSERT_EQ(U32(b, 12), 20u);
  EXPECT_EQ(b.substr(1536 + 20 * 4), Le32(0) + Le32(0) + Le32(-3) + Le32(-11) + Le32(-16));
  CardEdition again;
  state.edition = &again;
  ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
  ASSERT_EQ(LoadEventMarks(state), 0);
  EXPECT_EQ(markedScans(), shown) << "reopened: the list the window showed";
  CloseFileLayer(state);
  state.edition = &edition;
}

TEST_F(FoundMarks, StayOutOfARecordingStillWritten) {
  const CardFixture f = Growing({5}, 12);  // the bytes after scan 12 are the instrument's next ones
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-5}));
  const std::string before = FileBytes("REC.KVD");
  host.answerBox(ui::IDNO);
  ASSERT_EQ(Save(), 0) << LastBox();
  CloseFileLayer(state);
  const std::string b = FileBytes("REC.KVD");
  EXPECT_EQ(b.substr(1536), before.substr(1536));
  EXPECT_EQ(U32(b, 12), 0u);
}

// The instrument completes a recording it still wrote while it was viewed and writes its trailer
// with the marks and a comment: from then on the trailer carries the marks, and a save keeps the
// trailer, comment reference and all, instead of writing the marks found in the samples over it.
TEST_F(FoundMarks, OfARecordingTheInstrumentCompletedGiveWayToItsTrailer) {
  CardFixture f = Growing({5}, 20);
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(state.markImage, (std::vector<EventMarkEntry>{-5}));

  f.recordingState = 0x00;
  f.dataBytes.reset();
  f.annotations = std::string("left\0right\0", 11);
  f.entries = {-5, trailerCommentReference(11, 0)};
  f.tail = std::string("note\0", 5);
  WriteCardFixture("REC.KVD", f);
  ASSERT_EQ(RefreshGrowingFile(state), kRefreshFinished);
  EXPECT_EQ(edition.card().eventSearchMode, kMarksInSamplesSaved);
  EXPECT_EQ(TimePositions(state).EntryCount(), 2u) << "the mark and its comment reference, from the trailer";
  ASSERT_EQ(Save(), 0) << LastBox();
  CloseFileLayer(state);
  const std::string b = FileBytes("REC.KVD");
  EXPECT_EQ(U32(b, 12), 8u);
  EXPECT_EQ(b.substr(1536 + 20 * 4), CardFixtureBytes(f).substr(1536 + 20 * 4));
}

// A disk without room: a write that would make a file longer writes what still fits in it, then
// fails with ENOSPC.
plat::Syscalls FullDisk() {
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* bytes, size_t count) -> long {
    struct stat st {};
    const std::int64_t at = plat::realSyscalls().lseek(fd, 0, SEEK_CUR);
    if (at < 0 || plat::realSyscalls().fstat(fd, &st) != 0) return -1;
    const auto fits = static_cast<size_t>(std::max<std::int64_t>(st.st_size - at, 0));
    if (fits == 0 && count > 0) return errno = ENOSPC, -1;
    return plat::realSyscalls().write(fd, bytes, std::min(count, fits));
  };
  return calls;
}

// Where no copy of the file can be put in its place (another window views it and so keeps its
// name, or the disk has no room for one), the marks go in place only where no byte a reader takes
// changes before the header says so: behind the data of a recording without a trailer, yes; over
// a trailer that holds annotations (read where they lie until the mark count moves them), no:
// the save is refused and the file left as it was, the marks still in the samples. A full disk
// refuses the save and leaves the file as it was, annotations and all.
TEST_F(FoundMarks, WithoutACopyBesideTheFileAreSavedInPlaceOrNotAtAll) {
  const std::size_t trailer = 1536 + 20 * 4;
  CardFixture bare = Recording({5, 9});
  bare.annotations.clear();
  bare.tail.clear();
  struct Case {
    const char* what;
    CardFixture file;
    int result;
    std::string trailer;  // after the data, once saved
  };
  const std::vector<Case> cases = {
      {"another window views a recording without a trailer", bare, 0, Le32(-5) + Le32(-9)},
      {"another window views a recording whose trailer holds annotations", Recording({5, 9}), 1,
       std::string("left\0right\0", 11) + "pool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Open(c.file), 0) << LastBox();
    const std::string before = FileBytes("REC.KVD");
    {
      plat::File viewer = plat::File::Open("REC.KVD", plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                           plat::FileDisposition::OpenExisting);
      ASSERT_TRUE(viewer);
      EXPECT_EQ(Save(), c.result) << LastBox();
    }
    if (c.result != 0) {
      EXPECT_EQ(LastBox(), "Cannot write REC.KVD.");
      EXPECT_TRUE(FileBytes("REC.KVD") == before) << "the file as it was";
    }
    CloseFileLayer(state);
    const std::string b = FileBytes("REC.KVD");
    EXPECT_EQ(U32(b, 12), c.result == 0 ? 8u : 0u);
    EXPECT_EQ(b.substr(trailer), c.trailer);
    EXPECT_FALSE(std::filesystem::exists("REC.KVD.new"));
    ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
    if (!c.file.annotations.empty()) { EXPECT_EQ(ChannelAnnotation(state, 0), "left"); }
    ASSERT_EQ(LoadEventMarks(state), 0);
    EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{-5, -9})) << "from the trailer or found again";
    CloseFileLayer(state);
  }
  {
    SCOPED_TRACE("a full disk");
    ASSERT_EQ(Open(Recording({5, 9})), 0) << LastBox();
    const std::string before = FileBytes("REC.KVD");
    {
      plat::ScopedSyscalls full(FullDisk());
      EXPECT_EQ(Save(), 1);
    }
    EXPECT_EQ(LastBox(), "Cannot write REC.KVD.");
    CloseFileLayer(state);
    EXPECT_TRUE(FileBytes("REC.KVD").substr(0, before.size()) == before) << "every byte the file had, as it was";
    EXPECT_FALSE(std::filesystem::exists("REC.KVD.new"));
    ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
    EXPECT_EQ(ChannelAnnotation(state, 0), "left");
    EXPECT_EQ(ChannelAnnotation(state, 1), "right");
    EXPECT_EQ(state.markImage, (std::vector<EventMarkEntry>{-5, -9}));
  }
}

TEST_F(FoundMarks, AnEmptyListWritesNoMark) {
  const CardFixture f = Recording({});
  ASSERT_EQ(Open(f), 0) << LastBox();
  ASSERT_EQ(Save(), 0) << LastBox();
  CloseFileLayer(state);
  const std::string b = FileBytes("REC.KVD");
  EXPECT_EQ(U32(b, 12), 0u);
  EXPECT_EQ(b.substr(1536 + 80), std::string("left\0right\0", 11) + "pool");
}

// Marks the user deleted from the samples (Clear Marks to TM, or Delete Mark on the event-marker
// channel) leave the list the search found, in the window that deleted them and in the file the
// save writes: they do not come back at the next open, whether the save wrote the marks that are
// left or, with none left, no mark at all, also when the save completed a growing recording or a
// ring still wrapping.
TEST_F(FoundMarks, DeletedFromTheSamplesStayDeletedAfterASave) {
  CardFixture marker = MarkerChannelRecording(20);
  marker.recordingState = 0x00;
  marker.stopTime = marker.startTime + 1000;
  MarkScan(marker, 5, 2, 100);
  MarkScan(marker, 12, 1);
  struct Case {
    const char* what;
    CardFixture file;
    std::vector<EventMarkEntry> found;
    unsigned channel;                    // edited
    std::int64_t clearFrom, clearTo;     // scans cleared; clearFrom < 0: Delete Mark at clearTo
    std::vector<EventMarkEntry> left;
    bool savedBefore = false;  // the found marks are in the trailer already
    int answer = 0;            // to "Is acquisition complete on this file?" (0: not asked)
  };
  CardFixture ring = Recording({5, 9});
  ring.recordingState = 0x80;
  ring.writePosition = 12;
  ring.annotations.clear();
  ring.tail.clear();
  const std::vector<Case> cases = {
      {"every mark cleared", Recording({5, 9}), {-5, -9}, 0, 0, 20, {}},
      {"the first mark cleared", Recording({5, 9}), {-5, -9}, 0, 0, 7, {-9}},
      {"a stamped mark deleted on the marker channel", marker, {5, 100, -12}, 2, -1, 5, {-12}},
      {"the first mark cleared after a save", Recording({5, 9}), {-5, -9}, 0, 0, 7, {-9}, true},
      {"every mark cleared after a save", marker, {5, 100, -12}, 0, 0, 20, {}, true},
      {"every mark cleared in a growing recording completed by the save", Growing({5, 9}, 16), {-5, -9}, 0, 0, 20, {},
       false, ui::IDYES},
      {"every mark cleared in a ring completed by the save", ring, {-5, -9}, 0, 0, 20, {}, false, ui::IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t boxes = host.boxes().size();
    ASSERT_EQ(Open(c.file), 0) << LastBox();
    if (c.savedBefore) {
      ASSERT_EQ(Save(), 0) << LastBox();
      CloseFileLayer(state);
      edition = CardEdition();
      ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
      ASSERT_EQ(edition.card().eventSearchMode, kMarksInSamplesSaved);
      ASSERT_EQ(LoadEventMarks(state), 0);
    }
    ASSERT_EQ(state.markImage, c.found);
    MarkEditContext edit;
    edit.file = &state;
    edit.marksShown = true;
    edit.anyCompression = true;
    edit.channel = static_cast<int>(c.channel);
    std::int16_t shownMax = 0, shownMin = 2;  // the column shows the mark
    if (c.clearFrom < 0) {
      edit.cursorSample = c.clearTo * state.N;
      edit.column.max = {&shownMax};
      edit.column.min = {&shownMin};
      DeleteMark(edit);
    } else {
      ASSERT_GT(ClearMarks(edit, c.clearFrom, c.clearTo), 0);
    }
    EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    EXPECT_EQ(state.markImage, c.left) << "the list the window shows";
    if (c.answer) host.answerBox(c.answer);
    ASSERT_EQ(Save(), 0) << LastBox();
    CloseFileLayer(state);

    CardEdition again;
    state.edition = &again;
    ASSERT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
    if (again.card().eventSearchMode != kMarksSearched) { ASSERT_EQ(LoadEventMarks(state), 0); }
    EXPECT_EQ(state.markImage, c.left) << "opened again";
    CloseFileLayer(state);
    state.edition = &edition;
  }
}

TEST_F(CardSaveTest, RefusalsLeaveTheFileAsItWas) {
  const CardFixture f = Recording(0x80, 4);
  struct Case {
    const char* what;
    int answer;
    std::int64_t cursor;
    bool heldByWriter;
    const char* box;
  };
  const std::vector<Case> cases = {
      {"Cancel", ui::IDCANCEL, 8, false, nullptr},
      {"the cursor after the data", ui::IDYES, 20, false, "Cursor is outside of data."},
      {"another open still writes it", ui::IDYES, 8, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Open(f), 0) << LastBox();
    const std::string before = FileBytes("REC.KVD");
    plat::File writer;
    if (c.heldByWriter) {
      writer = plat::File::Open("REC.KVD", plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                                plat::FileDisposition::OpenExisting);
      ASSERT_TRUE(writer);
    } else {
      host.answerBox(c.answer);
    }
    EXPECT_EQ(Save(c.cursor), 1);
    if (c.box) {
      EXPECT_EQ(LastBox(), c.box);
    }
    writer = plat::File();
    CloseFileLayer(state);
    EXPECT_EQ(FileBytes("REC.KVD"), before);
  }
}

}  // namespace
}  // namespace kx::pb::card::test
