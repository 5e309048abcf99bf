// The recording dialogs through the scripted host: File Size (size <-> time, the 4 GB limit in
// 64 bits, times that cannot be read, the room on the drive), User Annotation (32-character
// entries, typed channels, Next), Insert Commented Mark and the exit prompt.
#include <gtest/gtest.h>

#include <cstring>

#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/tests/support/program_rig.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Runs the recording dialogs through a scripted host and checks what they return, which message
// boxes they raise and what state they leave. The fixture supplies a program state with four
// enabled channels and a file size setup at 1000 samples per second. A test queues its script with
// scriptDialog before calling the Run function that plays it. The rig records dialogs and boxes
// for the whole test, so a check after several runs has to allow for the earlier ones.
class RecordingDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    state.scanOrder = {0, 1, 2, 3};
    for (unsigned c = 0; c < 4; ++c) state.enabled[c] = true;
    state.parameterFile.defaultFileSize = 368640;
    state.parameterFile.annotations.assign(16, ChannelAnnotation{});
    setup.totalRate = 1000;
    // Captures the fixture instead of a copied number, so a test can change freeBytes after SetUp
    // and the next dialog run sees the new value.
    setup.freeBytes = [this](const std::string&) { return freeBytes; };
  }
  test::MessageRig rig;
  ui::ScriptedHost& host = rig.host;
  ProgramState state;
  FileSizeSetup setup;
  std::uint64_t freeBytes = 100'000'000;
};

// With four channels the header takes 256 bytes and the data 2000 bytes a second. The default
// 368640 bytes thus last (368640 - 256) / 2000 = 184 s, shown as 0:03:04, and a time of 1:30 needs
// 256 + 90 x 2000 = 180256 bytes.
TEST_F(RecordingDialogs, FileSizeFollowsTheTimeAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::uint64_t free;
    ui::INT_PTR result;
    std::uint32_t size;
    std::vector<std::string> boxes;
  };
  // 100 KB is 102400 bytes, and (102400 - 256) / 2000 = 51.07 s shows as 0:00:51. The time 999:0:0
  // would need about 7.2 billion bytes, so the size field is brought down to the limit. 200000
  // free bytes / 1024 gives the 195 quoted in the last box.
  const Case cases[] = {
      {"360 KB at 1000 S/s on 4 channels", {Expect(kFileSizeTimeEdit, "0:03:04"), "OK"},
       100'000'000, 1, 368640, {}},
      {"a time sets the size", {Type(kFileSizeTimeEdit, "1:30"), "OK"}, 100'000'000, 1, 256 + 180000, {}},
      {"a size sets the time",
       {Type(kFileSizeEdit, "100"), "key:TAB", Expect(kFileSizeTimeEdit, "0:00:51"), "OK"},
       100'000'000, 1, 102400, {}},
      // 4194305 KB wraps to 1024 bytes in 32 bits; it is refused, never taken as a small size.
      {"oversized entry",
       {Type(kFileSizeEdit, "4194305"), "OK", Type(kFileSizeEdit, "4194304"), "OK", Type(kFileSizeEdit, "20"), "OK"},
       100'000'000, 1, 20480,
       {"Size must not exceed 4194303 KB.", "Size must not exceed 4194303 KB."}},
      {"a time beyond the limit",
       {Type(kFileSizeTimeEdit, "999:0:0"), "key:TAB", Expect(kFileSizeEdit, "4194303"), "Cancel"},
       100'000'000, 0, 368640,
       {"Size must not exceed 4194303 KB."}},
      {"a time that is no time", {Type(kFileSizeTimeEdit, "abc"), "OK", Type(kFileSizeTimeEdit, ""), "OK", "Cancel"},
       100'000'000, 0, 368640,
       {"Invalid time, enter HH:MM:SS.", "Invalid time, enter HH:MM:SS."}},
      {"too small for the header and one scan", {Type(kFileSizeEdit, "0"), "OK", "Cancel"}, 100'000'000, 0, 368640,
       {"Size must be at least 1 KB."}},
      {"not enough room", {"OK", Type(kFileSizeEdit, "100"), "OK"}, 200'000, 1, 102400, {"Disk only has 195 KiloBytes available."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted run changes both sizes, so they are put back here; the cancelled cases expect
    // 368640 because nothing was stored.
    state.fileSizeBytes = 368640;
    state.parameterFile.defaultFileSize = 368640;
    freeBytes = c.free;
    // Boxes pile up over the cases, so only those from this index on belong to the current one.
    const std::size_t before = host.boxes().size();
    host.scriptDialog(Script("FILESIZEBOX", c.steps));
    EXPECT_EQ(RunFileSizeDialog(state, 0, setup), c.result);
    EXPECT_EQ(state.fileSizeBytes, c.size);
    // The KB count rounds up: 180256 bytes give 177 KB, although 176 KB would be only 32 bytes
    // short.
    if (c.result == 1) {
      EXPECT_EQ(state.fileSizeKB, (c.size + 1023) / 1024);
    }
    EXPECT_EQ(state.parameterFile.defaultFileSize, c.size) << "a new file's size becomes the default";
    std::vector<std::string> shown;
    for (std::size_t i = before; i < host.boxes().size(); ++i) shown.push_back(host.boxes()[i].request.text);
    EXPECT_EQ(shown, c.boxes);
  }
  EXPECT_EQ(host.dialogs().front().initial.at(kFileSizeRateText).text, "At a sample rate of 1000 S/s,");
}

// A new file is written with more channel records than its enabled channels (here 29 records,
// 1156 bytes): the time typed and the smallest size count that header, so that the file holds the
// time typed and at least one scan.
TEST_F(RecordingDialogs, ANewFileCountsTheHeaderItIsWrittenWith) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::uint32_t size;
    std::vector<std::string> boxes;
  };
  // The first KB is refused because 1024 bytes cannot hold the 1156-byte header, while 256 bytes
  // of channel records would have fitted. For 4 KB, (4096 - 1156) / 2000 = 1.47 s shows as
  // 0:00:01.
  const Case cases[] = {
      {"a time", {Type(kFileSizeTimeEdit, "1:30"), "OK"}, 1156 + 180000, {}},
      {"a size that holds the channels' records but not the file's header",
       {Type(kFileSizeEdit, "1"), "OK", Type(kFileSizeEdit, "2"), "OK"}, 2048, {"Size must be at least 2 KB."}},
      {"the time of a size", {Type(kFileSizeEdit, "4"), "key:TAB", Expect(kFileSizeTimeEdit, "0:00:01"), "OK"}, 4096, {}},
  };
  setup.newFileHeaderBytes = 1156;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = host.boxes().size();
    host.scriptDialog(Script("FILESIZEBOX", c.steps));
    EXPECT_EQ(RunFileSizeDialog(state, 0, setup), 1);
    EXPECT_EQ(state.fileSizeBytes, c.size);
    std::vector<std::string> shown;
    for (std::size_t i = before; i < host.boxes().size(); ++i) shown.push_back(host.boxes()[i].request.text);
    EXPECT_EQ(shown, c.boxes);
  }
}

TEST_F(RecordingDialogs, AppendingCountsTheDataInTheFile) {
  setup.appendMode = true;
  // 2^32 - 4,000,000,000 = 294,967,296 bytes, exactly 288054 KB. The total has to stay below 2^32,
  // so 288053 KB is the most that can be added: 300000 is refused and 280000 accepted.
  setup.dataInFile = 4'000'000'000u;
  freeBytes = 1'000'000'000;
  host.scriptDialog(Script("FILESIZEBOX", {Expect(kFileSizeLabel, "Additional &Size in KiloBytes ="),
                                          Type(kFileSizeEdit, "300000"), "OK", Type(kFileSizeEdit, "280000"), "OK"}));
  EXPECT_EQ(RunFileSizeDialog(state, 0, setup), 1);
  EXPECT_EQ(state.fileSizeBytes, 280000u * 1024);
  EXPECT_EQ(state.parameterFile.defaultFileSize, 368640u) << "appending keeps the default size";
  ASSERT_EQ(rig.texts().size(), 1u);
  EXPECT_EQ(rig.texts()[0], "Size must not exceed 288053 KB.");
}

TEST_F(RecordingDialogs, AnnotationsAreStoredIn32BytesPerChannel) {
  const ChannelFieldRules rules{1, 0, 16, {}};
  auto& table = state.parameterFile.annotations;
  // A marker in the neighbouring entry: a terminator written after 32 characters of entry 2 would
  // overwrite its first byte.
  std::memcpy(table[3].data(), "next", 4);
  const std::string full(32, 'x');
  ChannelStep step;
  // The dialog shows channel numbers from 1, so index 2 appears as 3. The 35 characters typed are
  // cut to 32.
  host.scriptDialog(Script("USERANNOBOX", {Expect(kAnnotationChannelEdit, "3"), Type(kAnnotationEdit, full + "yyy"), Click(kNextButton)}));
  EXPECT_EQ(RunAnnotationDialog(state, 0, rules, 2, step), 1);
  EXPECT_EQ(std::string(table[2].data(), 32), full) << "32 characters, no terminator";
  EXPECT_EQ(std::string(table[3].data(), 4), "next") << "the next entry is untouched";
  // Next stores the entry and reports the following index with direction 1, so the caller can open
  // the dialog again there.
  EXPECT_EQ(step.channel, 3);
  EXPECT_EQ(step.direction, 1);

  // Opened on index 3 but retyped to channel 9, so the text has to land in table[8].
  host.scriptDialog(Script("USERANNOBOX", {Expect(kAnnotationEdit, "next"), Type(kAnnotationChannelEdit, "9"),
                                          Type(kAnnotationEdit, "\xe9t\xe9"), "OK"}));
  EXPECT_EQ(RunAnnotationDialog(state, 0, rules, 3, step), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(table[8].begin(), table[8].begin() + 4),
            (std::vector<std::uint8_t>{0x82, 't', 0x82, 0})) << "stored in the OEM set";
  EXPECT_EQ(ShownAnnotation(table[8]), "\xe9t\xe9");
  // After OK no channel is left to go to, which -1 tells the caller.
  EXPECT_EQ(step.channel, -1);

  host.scriptDialog(Script("USERANNOBOX", {Type(kAnnotationChannelEdit, "99"), "OK", "Cancel"}));
  EXPECT_EQ(RunAnnotationDialog(state, 0, rules, 0, step), 0);
  // The list covers all three runs, so an unexpected box in either earlier one would fail here
  // too.
  EXPECT_EQ(rig.texts(), (std::vector<std::string>{"Channel number is invalid.", "Channel number is invalid."}));
  EXPECT_FALSE(host.dialogs().back().initial.at(kPreviousButton).enabled) << "no enabled channel below 0";
  EXPECT_TRUE(host.dialogs().back().initial.at(kNextButton).enabled);
}

TEST_F(RecordingDialogs, EventCommentAndExitPrompt) {
  std::string comment = "old";
  host.scriptDialog(Script("EVTCMNTBOX", {Expect(kEventCommentEdit, "old"),
                                         Expect(kEventCommentNote, "This comment will be applied when recording is started."),
                                         Type(kEventCommentEdit, std::string(45, 'c')), "OK"}));
  // 45 characters are typed and 39 kept.
  EXPECT_EQ(RunEventCommentDialog(0, comment, false), 1);
  EXPECT_EQ(comment, std::string(39, 'c'));
  host.scriptDialog(Script("EVTCMNTBOX", {Type(kEventCommentEdit, "new"), "Cancel"}));
  EXPECT_EQ(RunEventCommentDialog(0, comment, true), 0);
  EXPECT_EQ(comment, std::string(39, 'c'));

  int closes = 0, broadcasts = 0;
  ExitSetup exit;
  exit.fileOpen = true;
  // Succeeds on the first call only, so the unattended exit goes through and the next one meets a
  // failed close.
  exit.closeDataFile = [&] { return ++closes == 1; };
  exit.broadcastStop = [&] { ++broadcasts; };
  exit.unattended = true;
  EXPECT_EQ(RunExitDialog(0, exit), 1) << "-A closes without waiting for the user";
  // The two dialogs are the comment boxes above; the unattended exit opened none, which is why no
  // script was queued for it.
  EXPECT_TRUE(host.dialogs().size() == 2u);
  exit.unattended = false;
  exit.broadcastSync = true;
  host.scriptDialog("EXITSVBOX: OK");
  EXPECT_EQ(RunExitDialog(0, exit), 0) << "closing the file failed";
  EXPECT_EQ(closes, 2);
  // The total over both exits: the stop is broadcast once, even though closing the file fails in
  // the second.
  EXPECT_EQ(broadcasts, 1);
  ExitSetup noFile;
  host.scriptDialog(Script("EXITSVBOX", {Expect(kExitText, "Do you want to exit?"), "Cancel"}));
  EXPECT_EQ(RunExitDialog(0, noFile), 0);
}

}  // namespace
}  // namespace kx::acq
