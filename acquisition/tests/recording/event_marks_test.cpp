// Commented marks while a recording stores: in a remote mode the instrument marks its events and
// a comment waits for the display update, which writes it once the recording stores with no arm
// or comment request pending; without an instrument that answers, every comment entered ends in
// the file when marks follow one another before Close.
#include "acquisition/recording/event_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/recover_file.h"
#include "acquisition/tests/support/status_rig.h"
#include "acquisition/tests/support/storing_file.h"
#include "acquisition/window/main_window.h"
#include "common/control_block.h"
#include "common/recording_format.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/message_box.h"
#include "ui/window/sound.h"

namespace kx::acq {
namespace {

constexpr std::uint8_t kMarkRequest = ControlFlag::MARK | ControlFlag::COMMENT;

using test::StoringFile;
using test::WorkFolder;

// Insert Commented Mark in each remote mode, and without one: with a mode on no program mark is
// asked for and the comment waits; the display update writes it to .KVN only while the recording
// stores with neither an arm nor a comment request pending. Without a mode the mark is asked for
// with the comment's reference; with no producer here to take it, the program writes both at
// the last scan once its wait ends.
TEST(EventMarks, InARemoteModeTheCommentWaitsForTheDisplayUpdate) {
  struct Case {
    const char* name;
    RemoteModes modes;
  };
  const Case cases[] = {{"remote events +", {1, 0}}, {"remote events -", {2, 0}}, {"remote storage 1", {0, 1}},
                        {"remote storage 0", {0, 2}}, {"no remote mode", {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_remote_"), 10);
    ASSERT_TRUE(file.created);
    StoreRemoteModes(s.header, c.modes);
    s.recording.slotComments.push_back("waits");

    ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
    const bool remote = c.modes.events != 0 || c.modes.storage != 0;
    EXPECT_EQ(atomicControlFlags(rig.cb()).load() & kMarkRequest, 0);
    if (!remote) {
      EXPECT_EQ(file.sideFile("KVN"), std::string("waits") + '\0');
      EXPECT_EQ(EntriesOf(file.sideFile("KVE")), (std::vector<EventMarkEntry>{-9, sideFileCommentReference(0)}))
          << "a program mark with its comment";
      continue;
    }
    EXPECT_EQ(file.sideFile("KVE"), "") << "no program mark in a remote mode";
    EXPECT_EQ(file.sideFile("KVN"), "") << "the comment waits";
    for (std::uint8_t pending : {ControlFlag::ARM, ControlFlag::COMMENT}) {
      atomicControlFlags(rig.cb()).store(static_cast<std::uint8_t>(ControlFlag::RECORDING | pending));
      FlushEventComment(s);
      EXPECT_EQ(file.sideFile("KVN"), "") << "not while a request is pending";
    }
    atomicControlFlags(rig.cb()).store(ControlFlag::RECORDING);
    FlushEventComment(s);
    EXPECT_EQ(file.sideFile("KVN"), std::string("waits") + '\0');
    FlushEventComment(s);
    EXPECT_EQ(file.sideFile("KVN"), std::string("waits") + '\0') << "written once";
  }
}

// The instrument does not answer: a commented mark is written by the program at the last
// recorded scan, and a plain mark is withdrawn, so that the closed file holds every comment
// entered, each once.
TEST(EventMarks, EveryCommentEnteredWithoutAnInstrumentEndsInTheFile) {
  struct Case {
    const char* name;
    std::vector<const char*> marks;  // nullptr: a plain mark
    std::vector<std::string> comments;
  };
  const Case cases[] = {
      {"a commented mark, then a plain mark", {"comment 1", nullptr}, {"comment 1"}},
      {"two commented marks", {"comment 1", "comment 2"}, {"comment 1", "comment 2"}},
      {"a commented mark, a plain mark, a commented mark", {"comment 1", nullptr, "comment 2"}, {"comment 1", "comment 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_lost_"), 10);
    ASSERT_TRUE(file.created);
    rig.cb().deviceLost = 1;
    for (const char* mark : c.marks) {
      if (mark) {
        s.recording.slotComments.push_back(mark);
        ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
      } else {
        ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertMark));
      }
    }
    ASSERT_EQ(CloseRecording(s), CloseResult::closed) << ::testing::PrintToString(rig.rig.texts());

    const test::ReadDataFile f = test::ReadDataFileAt(file.path("KVR"));
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    ASSERT_EQ(f.scans.size(), 10u);
    std::vector<std::string> comments;
    for (const test::ReadMark& m : f.marks) {
      if (!m.comment) continue;
      comments.push_back(*m.comment);
      EXPECT_EQ(m.scan, 9u) << "at the last scan recorded";
    }
    EXPECT_EQ(comments, c.comments);
  }
}

// Without an instrument that answers, a commented mark is part of the recording's crash record
// once the user is told: the files as they are then (what the end of any process leaves),
// recovered as the next start does, hold the mark at the last recorded scan with its comment;
// nothing is left asked for, and Close writes it once.
TEST(EventMarks, ACommentKeptWithoutAnInstrumentSurvivesAKill) {
  test::StatusRig rig;
  ASSERT_TRUE(rig.created);
  ProgramState& s = rig.s;
  StoringFile file(rig, WorkFolder("kx_marks_kill_"), 10);
  ASSERT_TRUE(file.created);
  rig.cb().deviceLost = 1;
  s.recording.slotComments.push_back("c1");
  ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
  EXPECT_EQ(atomicControlFlags(rig.cb()).load() & kMarkRequest, 0) << "nothing left asked for";
  EXPECT_NE(::testing::PrintToString(rig.rig.texts()).find("were written at the end of what was recorded"),
            std::string::npos)
      << ::testing::PrintToString(rig.rig.texts());

  const std::filesystem::path crash = WorkFolder("kx_marks_kill_copy_");
  std::filesystem::remove_all(crash);
  std::filesystem::copy(file.folder(), crash);
  std::vector<std::string> warnings;
  ASSERT_TRUE(test::RecoverAndClose((crash / "RUN1.KVR").string(), warnings)) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
  const test::ReadDataFile f = test::ReadDataFileAt((crash / "RUN1.KVR").string());
  std::filesystem::remove_all(crash);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_EQ(f.marks.size(), 1u);
  EXPECT_EQ(f.marks[0].scan, 9u);
  EXPECT_EQ(f.marks[0].comment, "c1");

  ASSERT_EQ(CloseRecording(s), CloseResult::closed) << ::testing::PrintToString(rig.rig.texts());
  const test::ReadDataFile closed = test::ReadDataFileAt(file.path("KVR"));
  ASSERT_TRUE(closed.sound()) << ::testing::PrintToString(closed.problems);
  ASSERT_EQ(closed.marks.size(), 1u) << "written once";
  EXPECT_EQ(closed.marks[0].comment, "c1");
}

// Insert Commented Mark whose text the dialog asks for: the mark belongs to the scan of the moment
// the user chose the command, not to the one stored when the dialog closes. While the dialog is
// open the mark is already asked for, with the reference to where its comment will be written;
// the producer takes it on its next scan (scan 9 here) while more scans are stored; the comment
// typed (or nothing, after Cancel) then follows, and the closed file holds the mark at scan 9
// with that comment. Beside it: an instrument that does not answer takes no mark, and the program
// writes it with the typed comment at the end of what was recorded once the dialog closed; and
// the files as a kill leaves them while the dialog is open, recovered as the next start does,
// hold the mark on its scan (without the comment nobody has written yet).
TEST(EventMarks, ACommentedMarkGoesOnTheScanItWasChosenAtAndItsCommentFollowsTheDialog) {
  struct Case {
    const char* name;
    ui::WPARAM button;
    std::string comment;
    bool instrumentLost = false;
    bool killedWhileOpen = false;
  };
  const Case cases[] = {{"typed, OK", ui::IDOK, "pump started"},
                        {"cancelled", ui::IDCANCEL, ""},
                        {"instrument lost", ui::IDOK, "pump started", true},
                        {"killed while the dialog is open", ui::IDOK, "pump started", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_dialog_"), 10);
    ASSERT_TRUE(file.created);
    if (c.instrumentLost) rig.cb().deviceLost = 1;
    ui::ScriptedHost& host = rig.rig.host;
    host.scriptDialog(::ui::test::Script("EVTCMNTBOX", {::ui::test::Type(kEventCommentEdit, "pump started")}));
    bool askedWhileOpen = false;
    std::optional<test::ReadDataFile> recovered;
    host.queueAction([&] {
      AcquisitionControlBlock& cb = rig.cb();
      askedWhileOpen = (atomicControlFlags(cb).load() & kMarkRequest) == kMarkRequest;
      if (c.instrumentLost) return;  // no scan comes, no mark is taken
      // The producer's part while the user types: it takes the mark on the scan it stores next
      // and records the reference it was given, then goes on storing.
      if (askedWhileOpen) {
        const std::vector<EventMarkEntry> entries = {-9, makeCommentReference(cb.commentFileOffset)};
        std::ofstream(file.path("KVE"), std::ios::binary | std::ios::app) << EntryBytes(entries);
        atomicControlFlags(cb).fetch_and(static_cast<std::uint8_t>(~kMarkRequest));
      }
      std::ofstream(file.path("KVR"), std::ios::binary | std::ios::app) << std::string(5 * 4, '\x10');
      if (!c.killedWhileOpen) return;
      const std::filesystem::path crash = WorkFolder("kx_marks_dialog_kill_");
      std::filesystem::remove_all(crash);
      std::filesystem::copy(file.folder(), crash);
      std::vector<std::string> warnings;
      EXPECT_TRUE(test::RecoverAndClose((crash / "RUN1.KVR").string(), warnings)) << ::testing::PrintToString(warnings);
      recovered = test::ReadDataFileAt((crash / "RUN1.KVR").string());
      std::filesystem::remove_all(crash);
    });
    host.queueAction([&] { ui::PostMessage(host.dialogs().back().hwnd, ui::WM_COMMAND, c.button, 0); });

    ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
    EXPECT_TRUE(askedWhileOpen) << "the mark is asked for when the command is chosen";
    EXPECT_EQ(atomicControlFlags(rig.cb()).load() & kMarkRequest, 0) << "nothing left asked for";
    if (c.instrumentLost) {
      EXPECT_NE(::testing::PrintToString(rig.rig.texts()).find("were written at the end of what was recorded"),
                std::string::npos)
          << ::testing::PrintToString(rig.rig.texts());
    }
    if (c.killedWhileOpen) {
      ASSERT_TRUE(recovered.has_value());
      ASSERT_TRUE(recovered->sound()) << ::testing::PrintToString(recovered->problems);
      ASSERT_EQ(recovered->marks.size(), 1u);
      EXPECT_EQ(recovered->marks[0].scan, 9u) << "the recovered mark keeps its scan";
      EXPECT_FALSE(recovered->marks[0].comment.has_value() && !recovered->marks[0].comment->empty())
          << "no text was written before the kill";
    }

    ASSERT_EQ(CloseRecording(s), CloseResult::closed) << ::testing::PrintToString(rig.rig.texts());
    const test::ReadDataFile closed = test::ReadDataFileAt(file.path("KVR"));
    ASSERT_TRUE(closed.sound()) << ::testing::PrintToString(closed.problems);
    ASSERT_EQ(closed.marks.size(), 1u);
    EXPECT_EQ(closed.marks[0].scan, 9u) << "the scan stored when the command was chosen";
    ASSERT_TRUE(closed.marks[0].comment.has_value());
    EXPECT_EQ(*closed.marks[0].comment, c.comment);
  }
}

// A mark is confirmed (the beep of a plain mark) only when the producer stored it: a mark it took
// beyond the full file, or one it could not write to .KVE, is reported and never beeped; the text
// of such a commented mark still ends in the file once, at the end of what was recorded, and is
// not given to the next mark. The producer stand-in follows the server's rule: it clears MARK,
// and writes the mark with its comment's reference (clearing COMMENT) only when it can.
enum class Producer { stores, beyondFullFile, cannotWrite };

// The producer's part, as another process plays it: each mark asked for is taken on the scan it
// stores next, written with its comment's reference when `act` lets it store. By default that
// scan is 9, already stored; with `nextScanMs` the scan comes that long after the mark was asked
// for, and the producer stores it into `data` (one scan of 2 channels) and takes the mark there.
class MarkProducer {
 public:
  MarkProducer(AcquisitionControlBlock& cb, std::string kve, Producer first, std::string data = {},
               int nextScanMs = 0)
      : act(first), cb_(cb), kve_(std::move(kve)), data_(std::move(data)), nextScanMs_(nextScanMs),
        thread_([this] { run(); }) {}
  ~MarkProducer() { stop(); }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<Producer> act;

 private:
  void run() {
    while (!done_) {
      const std::uint8_t flags = atomicControlFlags(cb_).load();
      if ((flags & ControlFlag::MARK) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      EventMarkEntry scan = -9;
      if (nextScanMs_ > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(nextScanMs_));
        std::ofstream(data_, std::ios::binary | std::ios::app) << std::string(4, '\x10');
        nextScanMs_ = 0;  // one scan comes
        if ((atomicControlFlags(cb_).load() & ControlFlag::MARK) == 0) continue;  // taken back
        scan = -10;
      }
      if (act == Producer::stores) {
        std::vector<EventMarkEntry> entries = {scan};
        if (flags & ControlFlag::COMMENT) entries.push_back(makeCommentReference(cb_.commentFileOffset));
        std::ofstream(kve_, std::ios::binary | std::ios::app) << EntryBytes(entries);
        atomicControlFlags(cb_).fetch_and(static_cast<std::uint8_t>(~kMarkRequest));
      } else {
        // Beyond the full file, or a failed write: the mark is taken, nothing is written and the
        // comment's reference stays asked for.
        atomicControlFlags(cb_).fetch_and(static_cast<std::uint8_t>(~ControlFlag::MARK));
      }
    }
  }
  AcquisitionControlBlock& cb_;
  std::string kve_;
  std::string data_;
  int nextScanMs_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// Insert Mark, or Insert Commented Mark with "valve opened" left in the dialog-text slot.
void InsertMarkAs(ProgramState& s, bool commented) {
  if (commented) s.recording.slotComments.push_back("valve opened");
  EXPECT_TRUE(DispatchRecordingCommand(s, commented ? kCmdInsertCommentedMark : kCmdInsertMark));
}

// The beep that confirms a plain mark taken (a message box sounds otherwise).
bool ConfirmedByBeep() {
  const std::vector<ui::SoundRecord> sounds = ui::RecordedSounds();
  return std::any_of(sounds.begin(), sounds.end(), [](const ui::SoundRecord& r) {
    return r.kind == ui::SoundRecord::Kind::MessageBeep && r.type == ui::MB_ICONASTERISK;
  });
}

// Closes the recording and reads its marks: the comments in their order and the plain marks
// counted. Every mark is to be at `scan`, for the reason `why`.
struct FileMarks {
  std::vector<std::string> comments;
  std::size_t plain = 0;
};
void CloseAndReadMarks(test::StatusRig& rig, const StoringFile& file, std::uint32_t scan, const char* why,
                       FileMarks& marks) {
  ASSERT_EQ(CloseRecording(rig.s), CloseResult::closed) << ::testing::PrintToString(rig.rig.texts());
  const test::ReadDataFile f = test::ReadDataFileAt(file.path("KVR"));
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  for (const test::ReadMark& m : f.marks) {
    EXPECT_EQ(m.scan, scan) << why;
    if (m.comment) {
      marks.comments.push_back(*m.comment);
    } else {
      ++marks.plain;
    }
  }
}

TEST(EventMarks, AMarkIsConfirmedOnlyWhenTheFileHoldsItAndEveryCommentLandsOnce) {
  struct Case {
    const char* name;
    Producer producer;
    bool commented;
    const char* told;  // the box the user gets, empty: none
  };
  const Case cases[] = {
      {"plain, stored", Producer::stores, false, ""},
      {"commented, stored", Producer::stores, true, ""},
      {"plain, beyond the full file", Producer::beyondFullFile, false, "The file is full: the mark was not recorded."},
      {"commented, beyond the full file", Producer::beyondFullFile, true, "written with its comment at the end"},
      {"plain, .KVE not written", Producer::cannotWrite, false, "RUN1.KVE cannot be written."},
      {"commented, .KVE not written", Producer::cannotWrite, true, "written with its comment at the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_stored_"), 10);
    ASSERT_TRUE(file.created);
    AcquisitionControlBlock& cb = rig.cb();
    // The producer has stored the file's 10 scans; the full file holds no more.
    cb.fileScanBase = c.producer == Producer::beyondFullFile ? 10 : 9;
    cb.fileCapacityScans = c.producer == Producer::beyondFullFile ? 10 : 100;
    ui::ClearRecordedSounds();
    MarkProducer producer(cb, file.path("KVE"), c.producer);
    InsertMarkAs(s, c.commented);
    const bool beeped = ConfirmedByBeep();
    const std::string told = ::testing::PrintToString(rig.rig.texts());
    EXPECT_EQ(beeped, !c.commented && c.producer == Producer::stores) << "a beep confirms a mark stored";
    if (*c.told) {
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
    } else {
      EXPECT_EQ(rig.rig.texts().size(), 0u) << told;
    }
    EXPECT_EQ(atomicControlFlags(cb).load() & kMarkRequest, 0) << "nothing left asked for";

    // The next mark the producer stores is a plain one: it carries no comment.
    cb.fileCapacityScans = 100;
    cb.fileScanBase = 9;
    producer.act = Producer::stores;
    ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertMark));
    producer.stop();

    FileMarks marks;
    ASSERT_NO_FATAL_FAILURE(CloseAndReadMarks(rig, file, 9, "on its scan, the file's last", marks));
    EXPECT_EQ(marks.comments, c.commented ? std::vector<std::string>{"valve opened"} : std::vector<std::string>{})
        << "the comment entered, once";
    const bool firstKept = !c.commented && c.producer == Producer::stores;
    EXPECT_EQ(marks.plain, firstKept ? 2u : 1u) << "the plain marks the user was given a beep for";
  }
}

// A slow recording (a scan every 2 s here): the producer takes a mark with the scan it stores
// next, long after the usual answer time. The mark waits for that scan: the command ends with
// the mark in .KVE (a plain mark's beep confirms it stored), and the closed file holds it once on
// that scan with its comment, not on the scan before.
TEST(EventMarks, ASlowRecordingsMarkWaitsForTheScanThatTakesIt) {
  for (const bool commented : {false, true}) {
    SCOPED_TRACE(commented ? "commented" : "plain");
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_slow_"), 10);
    ASSERT_TRUE(file.created);
    s.header.sampleInterval = 2.0;
    AcquisitionControlBlock& cb = rig.cb();
    cb.fileScanBase = 10;
    cb.fileCapacityScans = 100;
    ui::ClearRecordedSounds();
    MarkProducer producer(cb, file.path("KVE"), Producer::stores, file.path("KVR"), 400);
    InsertMarkAs(s, commented);
    const std::string kve = file.sideFile("KVE");
    EXPECT_FALSE(kve.empty()) << "the command ends with its mark stored";
    const bool beeped = ConfirmedByBeep();
    EXPECT_EQ(beeped, !commented);
    producer.stop();

    ASSERT_EQ(CloseRecording(s), CloseResult::closed) << ::testing::PrintToString(rig.rig.texts());
    const test::ReadDataFile f = test::ReadDataFileAt(file.path("KVR"));
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    ASSERT_EQ(f.scans.size(), 11u);
    ASSERT_EQ(f.marks.size(), 1u);
    EXPECT_EQ(f.marks[0].scan, 10u) << "the scan stored after the command";
    EXPECT_EQ(f.marks[0].comment.value_or(""), commented ? "valve opened" : "");
  }
}


// A plain mark its producer has not taken when the command's wait ends (the server is held up)
// stays asked for. Whatever the user does next, the mark is in the closed file once, at the scan
// recorded when it was entered (the last one here: nothing more is stored meanwhile): a Record
// after Stop arms again, a second mark or a commented mark asks again, Close ends the file, or
// the producer takes the mark late after all.
TEST(EventMarks, AMarkItsProducerHasNotTakenYetIsInTheFileOnceWhateverFollows) {
  struct Case {
    const char* name;
    std::vector<unsigned> next;  // the commands that follow the untaken mark
    bool takenLate = false;      // the producer takes the first mark before they run
    std::size_t plain;
    std::vector<std::string> comments;
  };
  const Case cases[] = {
      {"Stop, then Record again", {kCmdStop, kCmdRecord}, false, 1, {}},
      {"a second mark", {kCmdInsertMark}, false, 2, {}},
      {"a commented mark", {kCmdInsertCommentedMark}, false, 1, {"valve opened"}},
      {"Close", {}, false, 1, {}},
      {"taken late, then a second mark", {kCmdInsertMark}, true, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_untaken_"), 10);
    ASSERT_TRUE(file.created);
    AcquisitionControlBlock& cb = rig.cb();
    cb.fileScanBase = 9;
    cb.fileCapacityScans = 100;
    ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertMark));
    ASSERT_NE(atomicControlFlags(cb).load() & ControlFlag::MARK, 0) << "the held-up producer has not taken it";
    if (c.takenLate) {
      // The producer's part: the mark on the scan it stores next (scan 9, the last one).
      std::ofstream(file.path("KVE"), std::ios::binary | std::ios::app) << EntryBytes(std::vector<EventMarkEntry>{-9});
      atomicControlFlags(cb).fetch_and(static_cast<std::uint8_t>(~ControlFlag::MARK));
    }
    for (unsigned command : c.next) {
      if (command == kCmdInsertCommentedMark) s.recording.slotComments.push_back("valve opened");
      ASSERT_TRUE(DispatchRecordingCommand(s, command));
    }

    FileMarks marks;
    ASSERT_NO_FATAL_FAILURE(CloseAndReadMarks(rig, file, 9, "on the scan recorded when it was entered", marks));
    EXPECT_EQ(marks.plain, c.plain) << "each plain mark entered, once";
    EXPECT_EQ(marks.comments, c.comments);
  }
}

// Commented marks another process sends (each command 208 with its text in the dialog-text
// slot) while the user's own commented mark waits for its dialog: they run after it, each with
// its own text. Every comment is in the file once and no dialog opens for the ones sent.
namespace sent_comments {
ProgramState* program = nullptr;
std::string slot;
std::uint32_t CopyText(char* out, std::uint32_t, std::uint32_t max) {
  std::strncpy(out, slot.c_str(), max);
  return static_cast<std::uint32_t>(slot.empty() ? 0 : slot.size() + 1);
}
void SetText(const char* text, std::uint32_t) { slot = text; }
ui::LRESULT WindowProc(ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) {
  if (m != ui::WM_COMMAND || program == nullptr) return ui::DefWindowProc(w, m, wp, lp);
  DispatchRecordingCommand(*program, ui::LOWORD(wp));
  return 0;
}
}  // namespace sent_comments

TEST(EventMarks, CommentsSentWhileACommandRunsEachKeepTheirText) {
  test::StatusRig rig;
  ASSERT_TRUE(rig.created);
  ProgramState& s = rig.s;
  StoringFile file(rig, WorkFolder("kx_marks_sent_"), 10);
  ASSERT_TRUE(file.created);
  sent_comments::program = &s;
  s.driver.kx_copy_dlg_text = sent_comments::CopyText;
  s.driver.kx_set_dlg_text = sent_comments::SetText;
  ui::WNDCLASS wc;
  wc.lpszClassName = "KX361AC-sent";
  wc.lpfnWndProc = sent_comments::WindowProc;
  ui::UnregisterClass(wc.lpszClassName);
  ui::RegisterClass(wc);
  s.mainWindow = ui::CreateWindow(wc.lpszClassName, "KX-361 Acquisition", ui::WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0);
  ASSERT_NE(s.mainWindow, 0u);

  ui::ScriptedHost& host = rig.rig.host;
  host.scriptDialog(::ui::test::Script("EVTCMNTBOX", {::ui::test::Type(kEventCommentEdit, "typed")}));
  host.scriptDialog(::ui::test::Script("EVTCMNTBOX", {::ui::test::Click(ui::IDCANCEL)}));  // none expected
  host.queueAction([&] {
    for (const char* text : {"sent 1", "sent 2"}) {
      sent_comments::slot = text;
      HandleSlaveCommand(s, kCmdInsertCommentedMark, [&](ui::UINT command) { DispatchRecordingCommand(s, command); });
    }
  });
  host.queueAction([&] { ui::PostMessage(host.dialogs().back().hwnd, ui::WM_COMMAND, ui::IDOK, 0); });
  ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
  // The commands that waited for it run now.
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);
  EXPECT_EQ(host.dialogs().size(), 1u) << "the comment dialog opens for the user's mark only";

  ui::DestroyWindow(s.mainWindow);
  s.mainWindow = 0;
  sent_comments::program = nullptr;
  FileMarks marks;
  ASSERT_NO_FATAL_FAILURE(CloseAndReadMarks(rig, file, 9, "at the last scan: no producer takes them here", marks));
  EXPECT_EQ(marks.comments, (std::vector<std::string>{"typed", "sent 1", "sent 2"}))
      << "each comment once, in their order";
  EXPECT_EQ(marks.plain, 0u);
}

}  // namespace
}  // namespace kx::acq
