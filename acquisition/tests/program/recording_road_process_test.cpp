// The whole recording road as real processes: the simulated instrument streaming ramps that make
// every lost, doubled or reordered scan visible, the driver copy, the server, the disk writer and
// KX361ANT under the process script host. The test drives the program through its menu commands
// and messages (Record, a mark, a commented mark with its text in the dialog-text slot, Stop,
// Record again, Close) and reads the finished file with the independent reader: the samples are
// consecutive scans over more than three ring wraps within each recording segment, each segment
// starts at a start entry, each mark is at its scan whose samples carry the mark flags, and the
// commented mark resolves to its text.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <signal.h>

#include "acquisition/tests/support/recording_road_rig.h"

namespace kx::acq {
namespace {

using test::Exists;
using test::kLong;
using test::kRampStep;
using test::RampBreaks;
using test::ScanCarriesMarkFlags;
using test::RecordingRoad;

TEST_F(RecordingRoad, RecordsConsecutiveScansMarksAndCommentsOverRingWrapsAndStops) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  EXPECT_EQ(std::string(recordingPathText(cb())), dataFile_);
  waitWraps(2);
  command(kCmdInsertMark);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= 12; })) << "start entry and mark";
  commentedMark("valve opened");
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= 20; })) << "mark and its reference";
  waitWraps(2);
  command(kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !flag(ControlFlag::RECORDING) && cb().armStatus[1] == 1; }));
  command(kCmdRecord);  // Record again
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }));

  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_EQ(f.channels, 2u);
  const std::size_t ringScans = DISK_RING_SAMPLES / 2;
  EXPECT_GT(f.scans.size(), 4 * ringScans) << "more than three ring wraps";

  // Segments start at the stamped start entries; marks without stamp are the inserted marks.
  std::vector<std::uint32_t> starts, marks;
  std::optional<std::string> comment;
  for (const test::ReadMark& m : f.marks) {
    (m.stamp ? starts : marks).push_back(m.scan);
    if (m.comment) comment = m.comment;
  }
  ASSERT_EQ(starts.size(), 2u) << "one start entry per Record";
  EXPECT_EQ(starts[0], 0u);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(comment, "valve opened");
  for (std::uint32_t scan : marks) EXPECT_TRUE(ScanCarriesMarkFlags(f, scan)) << "the mark's scan carries the mark flags: " << scan;
  // Every scan follows the one before it, except where a segment starts.
  const std::size_t breaks = RampBreaks(f, starts);
  EXPECT_EQ(breaks, 0u) << "no lost, doubled or reordered scan inside a segment";

  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// A commented mark entered while nothing is recorded waits for the recording: the next Record's
// start entry carries it, and a second comment before Record replaces the first.
TEST_F(RecordingRoad, ACommentEnteredBeforeRecordMarksTheRecordingsStart) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  commentedMark("first thought");
  commentedMark("heater on");
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= 12; })) << "start entry and its reference";
  waitWraps(1);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }));

  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_EQ(f.marks.size(), 1u);
  EXPECT_TRUE(f.marks[0].stamp);
  EXPECT_EQ(f.marks[0].scan, 0u);
  EXPECT_EQ(f.marks[0].comment, "heater on");
  EXPECT_EQ(BoxRecord(), "DIALOG|FILESIZEBOX\n") << "the start's size dialog only: no message, no comment dialog";
}

// A commented mark entered while the file is open but stopped belongs to that file: Close writes
// it there, and the next recording's file does not carry it.
TEST_F(RecordingRoad, ACommentEnteredWhileStoppedIsWrittenByClose) {
  const std::string next = work_ / "RUN2.KVR";
  fileAnswers_ = "=";  // the second Record's file: the name offered
  laterDialogAnswers_ = test::Answer("FILESIZEBOX", {test::Click(ui::IDOK)});
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  command(kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !flag(ControlFlag::RECORDING) && cb().armStatus[1] == 1; }));
  commentedMark("valve shut");
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }));
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_FALSE(f.marks.empty()) << "the comment is in the file it was entered for";
  EXPECT_EQ(f.marks.back().comment, "valve shut");

  command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::string(recordingPathText(cb())) == next; })) << BoxRecord();
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN2.KVN"); }));
  const test::ReadDataFile second = test::ReadDataFileAt(next);
  ASSERT_TRUE(second.sound()) << ::testing::PrintToString(second.problems);
  for (const test::ReadMark& m : second.marks) EXPECT_NE(m.comment, "valve shut") << "not carried into the next file";
}

// Little-endian field writes of the tests' own, at the format's offsets.
void PutBytes(std::string& b, std::size_t at, const void* value, std::size_t count) {
  std::memcpy(&b[at], value, count);
}

// Open Reference File: a finished recording, given its own display scale, unit and annotations
// by rewriting its bytes, becomes the reference. The acquisition takes its set-up; the
// reference's next number is only offered: Record asks for the data file (its dialog starts from
// that name, so that an existing file gets the append question and is never written over), and
// the recording carries the reference's records and annotations.
TEST_F(RecordingRoad, TheNextRecordingCarriesTheReferencesSetUp) {
  const std::string reference = work_ / "REF01.KVR";
  const std::string next = work_ / "REF02.KVR";
  fileAnswers_ = reference + ";=";  // the reference, then the name Record's dialog offers
  laterDialogAnswers_ = test::Answer("FILESIZEBOX", {test::Type(kFileSizeEdit, "360"), test::Click(ui::IDOK)});
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }));

  // The reference: RUN1 with record 0's display scale 2 and unit "kPa", and new annotations.
  std::string bytes;
  {
    std::ifstream in(dataFile_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const test::ReadDataFile run = test::ReadDataFileBytes(bytes);
  ASSERT_TRUE(run.sound()) << ::testing::PrintToString(run.problems);
  ASSERT_EQ(run.channels, 2u);
  ASSERT_TRUE(run.pool.empty());
  const float scale = 2.0f;
  PutBytes(bytes, 110, &scale, 4);
  PutBytes(bytes, 110 + 24, "kPa\0\0\0", 6);
  const std::string annotations("Pressure\0Flow\0", 14);
  const std::uint16_t annotationBytes = static_cast<std::uint16_t>(annotations.size());
  PutBytes(bytes, 16, &annotationBytes, 2);
  bytes.resize(run.headerSize + run.dataBytes + run.eventMarkBytes);
  bytes += annotations;
  std::ofstream(reference, std::ios::binary) << bytes;

  const std::string boxesBefore = BoxRecord();
  command(kCmdOpenReference);  // Open Reference File, answered with REF01.KVR
  command(kCmdRecord);  // Open, answered with the offered REF02.KVR, then File Size
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::string(recordingPathText(cb())) == next; })) << BoxRecord();
  EXPECT_NE(BoxRecord().find("FILEDIALOG||" + next + "\n", boxesBefore.size()), std::string::npos)
      << "Record asked for the file, offering the reference's next number: " << BoxRecord();
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "REF02.KVN"); }));

  const test::ReadDataFile f = test::ReadDataFileAt(next);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.physicalChannels, run.physicalChannels);
  ASSERT_EQ(f.displayScales.size(), 2u);
  EXPECT_EQ(f.displayScales[0], 2.0f);
  EXPECT_EQ(f.displayScales[1], run.displayScales[1]);
  EXPECT_EQ(f.unitTags[0], "kPa");
  EXPECT_EQ(f.annotations, (std::vector<std::string>{"Pressure", "Flow"}));
  EXPECT_EQ(f.sampleInterval, run.sampleInterval);
  EXPECT_GT(f.scans.size(), 0u);
  EXPECT_EQ(RampBreaks(f, {0}), 0u);
  std::istringstream after(BoxRecord().substr(boxesBefore.size()));
  for (std::string line; std::getline(after, line);) {
    EXPECT_TRUE(line.rfind("FILEDIALOG|", 0) == 0 || line == "DIALOG|FILESIZEBOX") << "no message: " << line;
  }
}

// Garbage in the stream while recording, each a counted gap: a scan cut after its first byte,
// then a burst of stray bytes. The damaged scans are not in the file; every break of the ramp
// in the file is followed by a scan that carries the gap flag.
TEST_F(RecordingRoad, EveryBreakInTheFileIsACountedAndFlaggedGap) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  const std::uint32_t gapsBefore = atomicGapCount(cb()).load();
  runner_->with([](sim::Instrument& i) {
    sim::Fault cut;
    cut.kind = sim::FaultKind::CutFrameMidWord;
    cut.atFrame = static_cast<std::uint32_t>(i.scansEmitted() + 500);
    i.faults().add(cut);
    sim::Fault garbage;
    garbage.kind = sim::FaultKind::StreamGarbage;
    garbage.bytes = std::string("\x81\x00\x83\xFF\x10", 5);
    garbage.atFrame = static_cast<std::uint32_t>(i.scansEmitted() + 3000);
    i.faults().add(garbage);
    return 0;
  });
  // The cut scan counts two gaps (half a word and the short frame), the burst more.
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicGapCount(cb()).load() >= gapsBefore + 3; }));
  waitWraps(1);
  const std::uint32_t gaps = atomicGapCount(cb()).load() - gapsBefore;  // Close clears the count
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); }));
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  std::size_t breaks = 0, unflagged = 0;
  for (std::size_t s = 1; s < f.scans.size(); ++s) {
    const int before = f.scans[s - 1][0] & ~3, now = f.scans[s][0] & ~3;
    if (((now - before) % 32768 + 32768) % 32768 == kRampStep) continue;
    ++breaks;
    bool flagged = true;
    for (std::int16_t sample : f.scans[s]) flagged = flagged && (sample & 2) != 0;
    if (!flagged) ++unflagged;
  }
  EXPECT_EQ(breaks, 2u) << "the cut scan and the garbage each broke the ramp once";
  EXPECT_EQ(unflagged, 0u) << "every break is followed by a flagged scan";
  EXPECT_GE(gaps, breaks) << "every break is a counted gap";
}

// SIGKILL of the program at a chosen point of the recording, then the next start with the same
// data file: its append question (Yes) reopens the file and recovers it from its side files.
// The points are reached by stopping the disk writer (SIGSTOP), so that the program waits there
// for it:
//   before the first sample  Record waits for the writer's answer: the file has its header
//                            and side files and no sample; the next start says so (message
//                            171) and leaves the file as it is
//   during Stop              Stop waits for the writer to have written what was stored: the
//                            next start recovers the samples the writer wrote, in whole
//                            consecutive scans with the mark below the end, and records on
TEST_F(RecordingRoad, AKillBeforeTheFirstSampleIsReportedAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(stopWriter());
  command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return !recordingPathText(cb()).empty() && atomicDiskWriterResult(cb()).load() == DiskWriterResult::pending;
  })) << BoxRecord();
  ASSERT_TRUE(Exists(work_ / "RUN1.KVN"));
  killProgram();
  if (HasFatalFailure()) return;
  std::uintmax_t sizeAtKill = 0;
  {
    std::ifstream in(dataFile_, std::ios::binary | std::ios::ate);
    sizeAtKill = static_cast<std::uintmax_t>(in.tellg());
  }
  ASSERT_GT(sizeAtKill, 0u);

  // The file cannot be appended to: the start-up ends with the message.
  ASSERT_NO_FATAL_FAILURE(spawnProgram());
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0) << BoxRecord();
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  EXPECT_TRUE(boxSaid("No data was physically written to file")) << BoxRecord();
  EXPECT_TRUE(boxSaid("File already exists. Do you want to append to it?"));
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  EXPECT_TRUE(f.unfinished()) << "the file is left as it was";
  EXPECT_EQ(f.fileSize, sizeAtKill);
}

TEST_F(RecordingRoad, AKillDuringStopIsRecoveredAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  command(kCmdInsertMark);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= 12; })) << "start entry and mark";
  waitWraps(1);
  ASSERT_NO_FATAL_FAILURE(stopWriter());
  command(kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return !flag(ControlFlag::RECORDING) && cb().firstIndexAfterArm != -1 && cb().armStatus[1] == 0;
  })) << "Stop waits for the writer";
  killProgram();
  if (HasFatalFailure()) return;

  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::string(recordingPathText(cb())) == dataFile_; }))
      << BoxRecord();
  command(kCmdRecord);  // at once: while the reopening still waits for the writer, it runs after it
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return flag(ControlFlag::RECORDING) && !flag(ControlFlag::ARM); }))
      << BoxRecord();
  waitWraps(1);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }));

  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  std::vector<std::uint32_t> starts, marks;
  for (const test::ReadMark& m : f.marks) (m.stamp ? starts : marks).push_back(m.scan);
  ASSERT_EQ(starts.size(), 2u) << "the first recording and the one after the recovery";
  EXPECT_EQ(starts[0], 0u);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_LT(marks[0], starts[1]) << "the mark is below the recovered end";
  EXPECT_EQ(RampBreaks(f, starts), 0u) << "whole consecutive scans in each recording";
  EXPECT_TRUE(boxSaid("Were file system errors fixed on drive with file")) << BoxRecord();
  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// The program killed while it records, right after a commented mark: the next start rebuilds the
// file from its side files: whole scans that follow each other, every mark below the end, the
// comment resolved.
TEST_F(RecordingRoad, AKilledRecordingIsRecoveredFromItsSideFiles) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  commentedMark("before the crash");
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= 16; }));
  killProgram();
  if (HasFatalFailure()) return;

  RecordingEnvironment env;
  std::vector<std::string> warnings;
  env.warn = [&](StringId id, const std::string& text) { warnings.push_back(std::to_string(static_cast<unsigned>(id)) + text); };
  env.askYesNo = [](StringId, const std::string&) { return true; };
  env.now = [] { return 1u; };
  RecordingFile file;
  DataFileImage image;
  std::vector<std::string> annotations;
  ASSERT_EQ(file.reopen(dataFile_, image, annotations, env), 0) << ::testing::PrintToString(warnings);
  ASSERT_EQ(file.close(image, annotations, env), 0) << ::testing::PrintToString(warnings);
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), 0u) << "the samples up to the kill";
  EXPECT_EQ(RampBreaks(f, {0}), 0u);
  ASSERT_EQ(f.marks.size(), 2u) << "the start entry and the commented mark";
  EXPECT_EQ(f.marks[1].comment, "before the crash");
}

// The program killed while it records, then started again on its file: the recovered file goes on
// with the next Record on the file's own clock. Its start time stays the first recording's, and
// the start entry of the recording after the restart stands at the scan where the recovered
// samples end, stamped with the seconds from the file's start to that Record.
TEST_F(RecordingRoad, AKilledRecordingGoesOnAfterTheRestartOnItsOwnClock) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  ASSERT_GE(kveSize(), 8u) << "the start entry";
  const std::uint32_t started = test::ReadDataFileAt(dataFile_).startTime;
  killProgram();
  if (HasFatalFailure()) return;
  // A restart a few seconds later, so that a stamp counted from the restart shows.
  const std::time_t restart = std::time(nullptr) + 3;
  while (std::time(nullptr) < restart) plat::Sleep(50);

  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::string(recordingPathText(cb())) == dataFile_; }))
      << BoxRecord();
  const test::ReadDataFile recovered = test::ReadDataFileAt(dataFile_);
  const std::uint32_t recoveredScans = static_cast<std::uint32_t>(recovered.scans.size());
  const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));
  waitWraps(1);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }));

  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.startTime, started) << "the first recording's start";
  std::vector<const test::ReadMark*> starts;
  for (const test::ReadMark& m : f.marks)
    if (m.stamp) starts.push_back(&m);
  ASSERT_EQ(starts.size(), 2u) << "the first recording and the one after the restart";
  EXPECT_EQ(starts[1]->scan, recoveredScans) << "where the recovered samples end";
  EXPECT_GE(f.startTime + *starts[1]->stamp + 1, before) << "stamped with the seconds to the Record after the restart";
  EXPECT_LE(f.startTime + *starts[1]->stamp, after);
  EXPECT_GE(f.stopTime, after) << "stopped at the Close";
  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// The program killed while it records, or while it pauses after Stop, and started again at once
// (without waiting for the kill to take it down), while the killed program's server, disk writer
// and compressor are still on their way out: the new start just works. It recovers the file and
// records on into it; the file holds the scans of both recordings, whole and consecutive within
// each, a start entry for each and each recording's mark on its scan, and its header keeps the
// first recording's start and rate.
TEST_F(RecordingRoad, AStartWhileTheKilledProgramsHelpersStillRunRecordsOnIntoItsFile) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "killed while paused" : "killed while recording");
    dataFile_ = work_ / (paused ? "RUN2.KVR" : "RUN1.KVR");
    const std::string sideFiles = dataFile_.substr(0, dataFile_.size() - 1);
    std::remove((work_ / "boxes.txt").c_str());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    command(kCmdRecord);
    ASSERT_NO_FATAL_FAILURE(waitRecording());
    const test::ReadDataFile atRecord = test::ReadDataFileAt(dataFile_);
    waitWraps(1);
    command(kCmdInsertMark);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= 12; })) << "start entry and mark";
    waitWraps(1);  // the disk writer, less than a ring behind, has written the mark's scan
    if (paused) {
      command(kCmdStop);
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !flag(ControlFlag::RECORDING) && cb().armStatus[1] == 1; }))
          << "stopped, and what was stored is in the file";
    }
    ASSERT_NO_FATAL_FAILURE(killProgramLeavingItsHelpers());
    ASSERT_TRUE(anyKilledHelperRuns()) << "the start falls inside the helpers' last moments";

    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(reapKilledProgram());
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::string(recordingPathText(cb())) == dataFile_; }))
        << BoxRecord();
    const std::uint32_t recoveredScans = static_cast<std::uint32_t>(test::ReadDataFileAt(dataFile_).scans.size());
    command(kCmdRecord);
    ASSERT_NO_FATAL_FAILURE(waitRecording());
    waitWraps(1);
    const std::uint64_t kveBefore = kveSize();
    command(kCmdInsertMark);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= kveBefore + 4; })) << "the second mark";
    waitWraps(1);
    command(kCmdClose);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(sideFiles + "N"); }))
        << BoxRecord();

    const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_FALSE(f.unfinished());
    EXPECT_EQ(f.startTime, atRecord.startTime) << "the first recording's start";
    EXPECT_EQ(f.sampleInterval, atRecord.sampleInterval) << "the rate both recordings ran at";
    std::vector<std::uint32_t> starts, marks;
    for (const test::ReadMark& m : f.marks) (m.stamp ? starts : marks).push_back(m.scan);
    ASSERT_EQ(starts, (std::vector<std::uint32_t>{0, recoveredScans})) << "the first recording and the one after the restart";
    ASSERT_EQ(marks.size(), 2u) << "one mark in each recording";
    EXPECT_LT(marks[0], recoveredScans);
    EXPECT_GT(marks[1], recoveredScans);
    for (std::uint32_t scan : marks) EXPECT_TRUE(ScanCarriesMarkFlags(f, scan)) << "the mark's scan carries the mark flags: " << scan;
    EXPECT_GT(f.scans.size(), recoveredScans + DISK_RING_SAMPLES / 2) << "the second recording's scans";
    EXPECT_EQ(RampBreaks(f, starts), 0u) << "no lost, doubled or reordered scan inside a recording";
    // The start after the kill asked what every start on a cut-off file asks, and told nothing.
    std::istringstream boxes(BoxRecord());
    for (std::string line; std::getline(boxes, line);) {
      const bool asked = line == "DIALOG|FILESIZEBOX" ||
                         line == "34|Kivrel Serial Acquisition|File already exists. Do you want to append to it?" ||
                         line == "34|Kivrel Serial Acquisition|Were file system errors fixed on drive with file " + dataFile_ +
                                     " after failure or crash?";
      EXPECT_TRUE(asked) << line;
    }
    ASSERT_NO_FATAL_FAILURE(closeProgram());
    ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
  }
}

// The disk writer killed while it writes: the program reports it, closes the file with what was
// written, and goes on.
TEST_F(RecordingRoad, AKilledDiskWriterIsReportedAndTheFileClosed) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  const std::int32_t writerPid = processSlot(3);
  ASSERT_GT(writerPid, 0);
  ASSERT_EQ(::kill(writerPid, SIGKILL), 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    std::ifstream in(work_ / "boxes.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("Recording ended with \"Not ready\"") != std::string::npos;
  }));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); }));
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_FALSE(f.unfinished());
  EXPECT_GT(f.scans.size(), 0u);
  EXPECT_EQ(RampBreaks(f, {0}), 0u);
  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// The server killed while the program records: nothing hangs. Stop and Close end within their
// bounded waits, the file holds the scans stored before the kill, whole and consecutive, and
// the program ends normally.
TEST_F(RecordingRoad, AKilledServerLeavesAClosedFileAndNothingHangs) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(2);  // at least a whole ring recorded
  serverPid_ = processSlot(1);
  auto server = plat::ProcessRefFromPid(serverPid_);
  ASSERT_TRUE(server);
  kxtest::killAndReap(*server);
  command(kCmdStop);
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }))
      << BoxRecord();
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_FALSE(f.unfinished());
  EXPECT_GT(f.scans.size(), DISK_RING_SAMPLES / 2) << "the scans stored before the kill";
  EXPECT_EQ(RampBreaks(f, {0}), 0u);
  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// A file of 100 KB: recording ends when it is full, with exactly the scans that fit, and the
// file is closed by itself.
TEST_F(RecordingRoad, AFullFileHoldsExactlyItsCapacityAndIsClosed) {
  ASSERT_NO_FATAL_FAILURE(startProgram({"100"}));
  command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !recordingPathText(cb()).empty(); }));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); })) << "closed when full";
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.scans.size(), (100u * 1024 - f.headerSize) / 4);
  EXPECT_EQ(RampBreaks(f, {0}), 0u);
  EXPECT_FALSE(Exists(work_ / "RUN1.KVE"));
}

// Without a disk writer (its program is not installed), Record reports the writer as not ready
// within its bounded wait, leaves no recording open and the program goes on.
class RecordingRoadWithoutWriter : public RecordingRoad {
 protected:
  bool withDiskWriter() const override { return false; }
};

TEST_F(RecordingRoadWithoutWriter, RecordIsReportedAndNeverHangs) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  const std::string record = work_ / "boxes.txt";
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    std::ifstream in(record);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("Recording ended with \"Not ready\". Correct error, then select OK.") != std::string::npos;
  }));
  EXPECT_FALSE(flag(ControlFlag::RECORDING));
  EXPECT_TRUE(recordingPathText(cb()).empty());
  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// A window of this process on the message bus that keeps the fill reports it receives.
class FillListener {
 public:
  struct Report {
    bool percent;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
    std::uint64_t tick;
  };
  FillListener() {
    static const bool registered = [] {
      ui::WNDCLASS wc;
      wc.lpszClassName = "FillListener";
      wc.lpfnWndProc = &FillListener::Proc;
      return ui::RegisterClass(wc) != 0;
    }();
    EXPECT_TRUE(registered);
    Percent() = ui::RegisterWindowMessage("KivrelPercent");
    Full() = ui::RegisterWindowMessage("KivrelFull");
    window_ = ui::CreateWindowEx(0, "FillListener", "fill", ui::WS_OVERLAPPED, 0, 0, 10, 10, 0, 0);
    EXPECT_NE(window_, 0u);
    Reports().clear();
  }
  ~FillListener() { ui::DestroyWindow(window_); }
  void pump() {
    ui::MSG m;
    while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);
  }
  // In the order they arrived.
  static std::vector<Report>& Reports() {
    static std::vector<Report> reports;
    return reports;
  }

 private:
  static ui::UINT& Percent() { static ui::UINT id = 0; return id; }
  static ui::UINT& Full() { static ui::UINT id = 0; return id; }
  static ui::LRESULT Proc(ui::HWND w, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (msg == Percent() || msg == Full()) Reports().push_back({msg == Percent(), wParam, lParam, plat::GetTickCount64()});
    return ui::DefWindowProc(w, msg, wParam, lParam);
  }
  ui::HWND window_ = 0;
};

// A full file followed by the next one, each way: with both "on Full" options under -A -S the
// next numbered file is recorded at once; with Open New File on Full alone the file dialog
// offers the next name, File Size sizes it and Record records it. The first file is reported
// once with KivrelFull (the gap count, the file limit); KivrelPercent came at most every 200 ms,
// each with the hundredths of a percent used of the bytes left it reports.
TEST_F(RecordingRoad, AFullFileIsReportedAndTheNextFileIsRecorded) {
  struct Case {
    const char* name;
    std::uint16_t options;
    std::vector<std::string> arguments;
    bool recordedAtOnce;  // else the next file is chosen through the dialogs and recorded by Record
    bool fromAutoRecordName;  // the data file is "*": AUTORCRD.INI holds RUN1.KVR, advanced to RUN2
    const char* first;
    const char* next;
  };
  const std::vector<Case> cases = {
      {"Record Next File on Full", AcquisitionOption::openNewFileOnFull | AcquisitionOption::recordNextFileOnFull,
       {"100", "-A", "-S"}, true, false, "RUN1.KVR", "RUN2.KVR"},
      {"Open New File on Full", AcquisitionOption::openNewFileOnFull, {"100", "-S"}, false, false, "RUN1.KVR",
       "RUN2.KVR"},
      // The alternating names go on from the start-up's step, and the older RUN1.KVR of the
      // ring is rewritten.
      {"Record Next File on Full alone, from \"*\"", AcquisitionOption::recordNextFileOnFull, {"100", "-A", "-S"},
       true, true, "RUN2.KVR", "RUN1.KVR"},
  };
  const std::string named = dataFile_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (program_) {
      ASSERT_NO_FATAL_FAILURE(killProgram());
      for (const char* name : {"RUN1.KVR", "RUN2.KVR", "RUN1.KVE", "RUN1.KVN", "RUN1.KVU", "RUN2.KVE", "RUN2.KVN",
                               "RUN2.KVU", "boxes.txt", "AUTORCRD.INI"}) {
        plat::DeleteFile(work_ / name);
      }
    }
    test::InstrumentSetup setup;
    setup.comPort = static_cast<std::uint8_t>(port_);
    std::vector<std::uint8_t> parameters = test::ParameterFileFor(setup);
    parameters[944] |= c.options;
    kx::test::writeBytes(work_ / "DIZERARO.BIN", parameters);
    fileAnswers_ = c.recordedAtOnce ? "" : "=";  // the dialog's offered name
    dataFile_ = c.fromAutoRecordName ? "*" : named;
    if (c.fromAutoRecordName) {
      std::ofstream(work_ / "AUTORCRD.INI", std::ios::binary) << "RUN1.KVR\r\n";
      std::ofstream(work_ / c.next) << "an older recording of the ring";
    }
    FillListener listener;
    const std::uint64_t begin = plat::GetTickCount64();
    ASSERT_NO_FATAL_FAILURE(startProgram(c.arguments));
    dataFile_ = work_ / c.first;
    if (!c.recordedAtOnce) command(kCmdRecord);
    const std::string next = work_ / c.next;
    if (!c.recordedAtOnce) {
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
        listener.pump();
        return boxSaid("DIALOG|FILESIZEBOX");
      })) << BoxRecord();
      EXPECT_TRUE(boxSaid("FILEDIALOG||" + next + "\n")) << "the dialog offers the next name: " << BoxRecord();
      command(kCmdRecord);
    }
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      listener.pump();
      return recordingPathText(cb()) == next && flag(ControlFlag::RECORDING);
    })) << BoxRecord();
    const std::uint64_t elapsed = plat::GetTickCount64() - begin;
    kx::testing::WaitUntil(300, [&] {
      listener.pump();
      return false;
    });

    const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    const std::uint32_t scans = (100u * 1024 - f.headerSize) / 4;
    ASSERT_EQ(f.scans.size(), scans);
    ASSERT_EQ(RampBreaks(f, {0}), 0u) << "no gaps";
    const std::uint32_t fileLimit = f.headerSize + scans * 4;
    if (c.fromAutoRecordName) {
      std::ifstream in(next);
      std::string start(30, '\0');
      in.read(start.data(), 30);
      EXPECT_NE(start, "an older recording of the ring") << "the older file is recorded anew";
    }

    // The first file's reports: its percentages, then its KivrelFull.
    std::vector<FillListener::Report> percents;
    std::optional<FillListener::Report> full;
    for (const auto& r : FillListener::Reports()) {
      if (!r.percent) {
        full = r;
        break;
      }
      percents.push_back(r);
    }
    ASSERT_TRUE(full);
    EXPECT_EQ(full->wParam, 0u) << "the gap count";
    EXPECT_EQ(static_cast<std::uint32_t>(full->lParam), fileLimit);
    ASSERT_GE(percents.size(), 2u);
    EXPECT_LE(percents.size(), elapsed / 200 + 2) << "at most one report per 200 ms";
    const std::uint64_t span = fileLimit - f.headerSize;
    for (const auto& r : percents) {
      const std::uint64_t left = static_cast<std::uint32_t>(r.lParam);
      ASSERT_LE(left, span);
      EXPECT_EQ(r.wParam, (span - left) * 10000 / span) << "left " << left;
    }
    for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GE(percents[i].wParam, percents[i - 1].wParam);
  }
}

// A start with "*" records the name after the one AUTORCRD.INI holds. Without Record Next File on
// Full the user asked for no file to be written over: a name that a file has is passed over, also
// past the end of the number range, and the file recorded is the one the next "*" goes on from.
// A name that cannot go on to a free one is the file named directly: it is appended to.
TEST_F(RecordingRoad, AStartFromTheAutoRecordNameNeverWritesOverAFile) {
  struct Case {
    const char* name;
    std::uint16_t options;
    const char* kept;      // AUTORCRD.INI's name
    std::vector<const char*> taken;  // files already there
    const char* recorded;
  };
  const std::vector<Case> cases = {
      {"neither option", 0, "RUN1.KVR", {"RUN2.KVR"}, "RUN3.KVR"},
      {"Open New File on Full", AcquisitionOption::openNewFileOnFull, "RUN1.KVR", {"RUN2.KVR", "RUN3.KVR"},
       "RUN4.KVR"},
      {"past the end of the number range", 0, "RUN9.KVR", {"RUN0.KVR"}, "RUN1.KVR"},
      {"no number: appended", 0, "DATA.KVR", {"DATA.KVR"}, "DATA.KVR"},
  };
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::optional<test::ReadDataFile> earlier;  // the first case's recording: the file appended to
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::InstrumentSetup setup;
    setup.comPort = static_cast<std::uint8_t>(port_);
    std::vector<std::uint8_t> parameters = test::ParameterFileFor(setup);
    parameters[944] |= c.options;
    kx::test::writeBytes(work_ / "DIZERARO.BIN", parameters);
    std::ofstream(work_ / "AUTORCRD.INI", std::ios::binary) << c.kept << "\r\n";
    std::map<std::string, std::string> before;
    for (const char* name : c.taken) {
      if (std::string(name) == c.recorded) {
        ASSERT_TRUE(earlier);
        ASSERT_TRUE(plat::CopyFile(work_ / "EARLIER.KVR", work_ / name, false));
      } else {
        std::ofstream(work_ / name) << "an earlier recording";
      }
      before[name] = read(work_ / name);
    }
    dataFile_ = "*";
    ASSERT_NO_FATAL_FAILURE(startProgram({"10000", "-A"}));
    const std::string recorded = work_ / c.recorded;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      return recordingPathText(cb()) == recorded && flag(ControlFlag::RECORDING);
    })) << recordingPathText(cb()) << BoxRecord();
    waitWraps(2);
    ASSERT_NO_FATAL_FAILURE(closeProgram());
    ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
    EXPECT_EQ(read(work_ / "AUTORCRD.INI"), std::string(c.recorded) + "\r\n") << "the next \"*\" goes on from it";
    const test::ReadDataFile f = test::ReadDataFileAt(recorded);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    for (const auto& [name, bytes] : before) {
      if (name == c.recorded) {
        ASSERT_TRUE(earlier);
        ASSERT_GT(f.scans.size(), earlier->scans.size());
        EXPECT_TRUE(std::equal(earlier->scans.begin(), earlier->scans.end(), f.scans.begin()))
            << "the earlier samples stay at the file's start";
      } else {
        EXPECT_EQ(read(work_ / name), bytes) << name << " is left as it was";
      }
    }
    if (!earlier) {
      earlier = f;
      ASSERT_TRUE(plat::CopyFile(recorded, work_ / "EARLIER.KVR", false));
    }
  }
}

// A full file under -A -S with neither "on Full" option: the exit question (answered at once for
// an unattended start) closes the file, the window goes and the program ends with exit code 0;
// nothing is left behind: its server and disk writer have ended, its disk buffer is gone and the
// file's side files are deleted.
TEST_F(RecordingRoad, AFullFileOfAnUnattendedSlaveRunEndsTheProgramCleanly) {
  ASSERT_NO_FATAL_FAILURE(startProgram({"100", "-A", "-S"}));
  const std::int32_t writerPid = processSlot(3);
  ASSERT_GT(writerPid, 0);
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0) << BoxRecord();
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(f.scans.size(), (100u * 1024 - f.headerSize) / 4);
  for (const char* side : {"RUN1.KVE", "RUN1.KVN", "RUN1.KVU"}) EXPECT_FALSE(Exists(work_ / side)) << side;
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::ProcessRefFromPid(serverPid_); })) << "the server ended";
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::ProcessRefFromPid(writerPid); })) << "the writer ended";
  driver_.close();
  disk_.close();
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return !plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance_.code));
  })) << "the disk buffer is gone";
}

// A T0 instrument on the same road: it raises DSR only while it scans, and the server pauses a
// device whose DSR drops until the program lets it try to bring the device back.
class RecordingRoadT0 : public RecordingRoad {
 protected:
  char letter() const override { return ':'; }
  // Samples stored so far (the ring wraps slowly at this instrument's rate).
  std::uint64_t stored() { return std::uint64_t{atomicWrapCount(cb()).load()} * cb().ringSamples + atomicWriteIndex(cb()).load(); }
  void waitSamples(std::uint64_t more) {
    const std::uint64_t target = stored() + more;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return stored() >= target; }));
  }
};

TEST_F(RecordingRoadT0, ADsrDropPausesTheRecordingAndItsReturnContinuesItAfterAGap) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  ASSERT_NO_FATAL_FAILURE(waitSamples(100));
  const std::uint32_t gapsBefore = atomicGapCount(cb()).load();
  runner_->with([](sim::Instrument& i) {
    sim::Fault drop;
    drop.kind = sim::FaultKind::DsrDrop;
    drop.atFrame = static_cast<std::uint32_t>(i.scansEmitted() + 50);
    drop.durationMs = 500;
    i.faults().add(drop);
    return 0;
  });
  // The resume after the pause counts one gap; without the program's release it never comes.
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicGapCount(cb()).load() > gapsBefore; }))
      << "the paused device was never brought back";
  EXPECT_EQ(cb().pauseState & PauseState::devicePaused, 0);
  ASSERT_NO_FATAL_FAILURE(waitSamples(100));
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); }));
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_EQ(f.marks.size(), 2u) << "the recording's start and the resume after the pause; marks at scans "
                                << [&] {
                                     std::string at;
                                     for (const auto& m : f.marks) at += std::to_string(m.scan) + " ";
                                     return at;
                                   }()
                                << "of " << f.scans.size() << ", gaps counted " << atomicGapCount(cb()).load() - gapsBefore;
  const std::uint32_t resumed = f.marks[1].scan;
  ASSERT_GT(resumed, 0u);
  ASSERT_GE(f.scans.size(), resumed + 50u) << "the recording went on after the pause (100 samples of 2 channels)";
  EXPECT_EQ(f.scans[resumed][0] & 3, 3) << "the first sample after the pause carries the flag bits";
  ASSERT_EQ(plat::WaitForProcess(*program_, 0), plat::WAIT_TIMEOUT) << "the program runs on";
}


// What feeds the recording and the live display goes away while the program records: the serial
// port hangs up (the instrument is unplugged), the server is killed, or the compressor is
// killed. Each reaches the user in a box within a bound; without its instrument a mark is
// withdrawn with a box instead of holding the program, and Close and the program's end come
// without the server's waits; a killed compressor is started again and the display goes on.
TEST_F(RecordingRoad, ALostInstrumentOrCompressorIsToldAndNothingWaitsForIt) {
  constexpr std::uint32_t kBound = 5000;  // the server's arm wait is 10 s
  enum class Loss { portHungUp, serverKilled, compressorKilled };
  struct Row {
    const char* name;
    Loss loss;
    const char* said;
  };
  // The hang-up comes last: the instrument does not come back.
  for (const Row& row : {Row{"compressor killed", Loss::compressorKilled, "compressor ended; it was started again"},
                         Row{"server killed", Loss::serverKilled, "Device quit"},
                         Row{"port hung up", Loss::portHungUp, "Device quit"}}) {
    SCOPED_TRACE(row.name);
    dataFile_ = work_ / (std::string(row.name).substr(0, 4) + ".KVR");
    std::remove((work_ / "boxes.txt").c_str());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    command(kCmdRecord);
    ASSERT_NO_FATAL_FAILURE(waitRecording());
    waitWraps(1);
    const std::int32_t compressorPid = processSlot(2);
    serverPid_ = processSlot(1);
    switch (row.loss) {
      case Loss::portHungUp: runner_.reset(); break;
      case Loss::serverKilled: kxtest::killAndReap(*plat::ProcessRefFromPid(serverPid_)); break;
      case Loss::compressorKilled: ASSERT_EQ(::kill(compressorPid, SIGKILL), 0); break;
    }
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return boxSaid(row.said); })) << BoxRecord();
    if (row.loss == Loss::compressorKilled) {
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return processSlot(2) > 0 && processSlot(2) != compressorPid; }));
      const std::uint32_t columns = atomicColumnsProduced(cb()).load();
      EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicColumnsProduced(cb()).load() > columns + 10; }))
          << "the live display goes on";
    } else {
      command(kCmdInsertMark);
      EXPECT_TRUE(kx::testing::WaitUntil(kBound, [&] { return boxSaid("The mark was not recorded"); })) << BoxRecord();
    }
    command(kCmdClose);
    ASSERT_TRUE(kx::testing::WaitUntil(kBound, [&] { return recordingPathText(cb()).empty(); })) << BoxRecord();
    const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_GT(f.scans.size(), 0u);
    ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
    ASSERT_EQ(plat::WaitForProcess(*program_, kBound), plat::WAIT_OBJECT_0) << BoxRecord();
    if (auto server = plat::ProcessRefFromPid(serverPid_)) kxtest::killAndReap(*server);
    ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
  }
}

// A full disk (a file-size limit on the program and its helpers, below the file's size): the
// writer's disk-full report and the failed close leave the recording stuck. Rows: the user ends
// the program anyway (it ends with its helpers, and the next start recovers the file), or frees
// space and closes the file.
TEST_F(RecordingRoad, AFullDiskNeverKeepsTheProgramFromEndingAndTheFileIsKept) {
  constexpr rlim_t kLimit = 96 * 1024;  // above the shared buffers the program creates
  for (const bool freeSpace : {false, true}) {
    SCOPED_TRACE(freeSpace ? "space freed, then Close" : "the program ended while stuck");
    dataFile_ = work_ / (freeSpace ? "RUN2.KVR" : "RUN1.KVR");
    std::remove((work_ / "boxes.txt").c_str());
    fileSizeLimit_ = kLimit;
    ASSERT_NO_FATAL_FAILURE(startProgram());
    fileSizeLimit_ = 0;
    command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return boxSaid("disk full") && boxSaid("Cannot write"); }))
        << BoxRecord() << " file " << std::ifstream(dataFile_, std::ios::ate | std::ios::binary).tellg() << " flags "
        << int(atomicControlFlags(cb()).load()) << " left " << cb().fileBytesLeft;
    ASSERT_TRUE(plat::IsProcessAlive(*program_)) << "a file-size limit reads as a full disk";
    if (freeSpace) {
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      ASSERT_EQ(::prlimit(program_->pid, RLIMIT_FSIZE, &unlimited, nullptr), 0);
      command(kCmdClose);
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(dataFile_.substr(0, dataFile_.size() - 1) + "N"); }))
          << BoxRecord();
    } else {
      const std::int32_t writerPid = processSlot(3);
      serverPid_ = processSlot(1);
      ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
      ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0) << BoxRecord();
      EXPECT_TRUE(boxSaid("is recovered the next time it is opened")) << BoxRecord();
      EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::ProcessRefFromPid(writerPid); })) << "the writer ended";
      EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::ProcessRefFromPid(serverPid_); })) << "the server ended";
      ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
      ASSERT_NO_FATAL_FAILURE(startProgram());
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::string(recordingPathText(cb())) == dataFile_; }))
          << BoxRecord();
      command(kCmdClose);
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty() && !Exists(work_ / "RUN1.KVN"); }))
          << BoxRecord();
    }
    const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_FALSE(f.unfinished());
    EXPECT_GT(f.scans.size(), (kLimit - 2 * 1024) / 4) << "the scans up to the full disk";
    EXPECT_EQ(RampBreaks(f, {0}), 0u);
    ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
    ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0) << BoxRecord();
    ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
  }
}

}  // namespace
}  // namespace kx::acq
