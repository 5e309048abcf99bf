// The shared handle and its modes against another writer of the file, the open with retry on a
// removable medium, and the layer's message boxes (caption, icons, long paths, missing texts,
// the exceptions).
#include "playback/file/file_access.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "playback/file/data_file_open.h"
#include "playback/file/message_boxes.h"
#include "playback/file/program_exception.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"

namespace kx::pb::test {
namespace {

// Exercises the data file's handle as other programs and missing media get in its way, then the
// message boxes that report such trouble. Most tests open a small recording through OpenRecording,
// change the access mode or take the file away, and check the handle, the recorded mode and the
// boxes. FirstWords proves that the handle in the state still reads the right data. Losing the
// file, a missing string and missing memory must end in a ProgramException once the box has been
// shown.
class FileAccess : public PlaybackFileTest {
 protected:
  void OpenRecording(OpenFileState& state) {
    Fixture f;
    f.samples = RampSamples(2, 50);
    WriteFixture("REC.KVR", f);
    // A fatal assertion leaves just this helper, not the test that called it; the test goes on
    // with whatever state it has.
    ASSERT_EQ(OpenFileLayer(state, "REC.KVR"), 0) << LastBox();
  }
  std::vector<std::int16_t> FirstWords(OpenFileState& state) {
    std::vector<std::int16_t> words(4);
    // The samples start at byte 1156, and 8 bytes are four 16-bit words, the first two scans of
    // two channels. That is why callers compare them with RampSamples(2, 2).
    EXPECT_EQ(ReadAt(state.fileHandle, 1156, words.data(), 8), 8);
    return words;
  }
};

TEST_F(FileAccess, AWriteReopenWhileAnotherOpenWritesIsReportedAndReadingGoesOn) {
  OpenFileState state;
  OpenRecording(state);
  const std::string path = state.openRecord.fullPath;
  // The acquisition program's handle: writing, others may read.
  plat::File writer = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                       plat::FileDisposition::OpenExisting);
  ASSERT_TRUE(writer);
  // Both modes must fail while the writer holds the file, but with different texts: one could not
  // get write access, the other could not keep writers out.
  struct Case {
    std::uint32_t mode;
    std::string box;
  } cases[] = {{kModeDenyWriteWrite, "Cannot reopen " + path + " for write."},
               {kModeDenyWriteRead, "Another process has file " + path + " open for write."}};
  for (const Case& c : cases) {
    state.fileValidBeforeWrite = true;
    ReopenDataFile(state, c.mode);
    EXPECT_EQ(LastBox(), c.box);
    // The refused mode is not recorded; the state falls back to shared reading, which can exist
    // beside the writer.
    EXPECT_EQ(state.accessMode, kModeSharedRead);
    ASSERT_TRUE(state.fileHandle) << "back to shared reading";
    EXPECT_EQ(FirstWords(state), std::vector<std::int16_t>(RampSamples(2, 2)));
  }
  // The writer has to be gone before the write mode can be granted; the same request as in the
  // first case then succeeds without a box.
  writer.close();
  const std::size_t boxes = host.boxes().size();
  ReopenDataFile(state, kModeDenyWriteWrite);
  EXPECT_EQ(state.accessMode, kModeDenyWriteWrite);
  EXPECT_EQ(host.boxes().size(), boxes);
  // A writer that comes now is refused while the write handle is held.
  EXPECT_FALSE(plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                                plat::FileDisposition::OpenExisting));
  // Ends the exclusive hold, which the open that follows proves by getting in as a writer.
  EXPECT_EQ(ReopenDataFileReadOnly(state), 0);
  EXPECT_EQ(state.accessMode, kModeSharedRead);
  EXPECT_TRUE(plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                               plat::FileDisposition::OpenExisting))
      << "shared reading lets the writer in again";
}

TEST_F(FileAccess, AskingForTheWriteModeTwiceOpensTheFileOnce) {
  OpenFileState state;
  OpenRecording(state);
  state.fileValidBeforeWrite = true;
  ReopenDataFile(state, kModeDenyWriteWrite);
  // An unchanged descriptor after the second request shows that the handle was left alone.
  const int fd = state.fileHandle.fd();
  ReopenDataFile(state, kModeDenyWriteWrite);
  EXPECT_EQ(state.fileHandle.fd(), fd);
  EXPECT_TRUE(host.boxes().empty());
}

// The medium comes back after the user was asked twice.
class MediumHost : public ui::ScriptedHost {
 public:
  void showMessageBox(const ui::MessageBoxRequest& request, std::function<void(int)> done) override {
    // Creates the file before the box is passed on, so it exists by the time the answer leads to
    // another try. `asked` is at least 1 here, so an insertAfter of 0 means the medium never
    // returns.
    if (++asked == insertAfter) WriteBytes(path, "data");
    ui::ScriptedHost::showMessageBox(request, std::move(done));
  }
  int asked = 0, insertAfter = 0;
  std::string path;
};

TEST_F(FileAccess, AMissingMediumIsAskedForUntilItIsBackOrTheUserCancels) {
  MediumHost medium;
  // From here on boxes go to `medium` and not to the fixture's host, so the counts below are taken
  // from it.
  ui::SetHost(&medium);
  const std::string path = std::filesystem::absolute("MEDIUM.KVR").string();
  OpenRecord record;
  record.fullPath = path;
  medium.path = path;
  medium.insertAfter = 2;
  // The name can be empty because OF_REOPEN takes the path from the record.
  plat::File file = OpenWithRetry("", record, OF_REOPEN | OF_PROMPT | OF_CANCEL | OF_SHARE_DENY_NONE);
  EXPECT_TRUE(file);
  // One box for each failed try: the second puts the file back, and the third try opens it.
  ASSERT_EQ(medium.boxes().size(), 2u);
  EXPECT_EQ(medium.boxes()[0].request.text, "Cannot find " + path + ", Please insert in drive /:");
  EXPECT_EQ(medium.boxes()[0].request.type & ui::MB_TYPEMASK, static_cast<ui::UINT>(ui::MB_OKCANCEL));

  std::filesystem::remove(path);
  // Now the medium stays away: OK leads to a second question and Cancel ends it, which brings the
  // total from 2 to 4 boxes.
  medium.insertAfter = 0;
  medium.answerBox(ui::IDOK);
  medium.answerBox(ui::IDCANCEL);
  EXPECT_FALSE(OpenWithRetry("", record, OF_REOPEN | OF_PROMPT | OF_CANCEL | OF_SHARE_DENY_NONE));
  EXPECT_EQ(medium.boxes().size(), 4u);
  EXPECT_EQ(record.lastError, 2u);
  // Without OF_PROMPT the missing file fails at once, so the count stays at 4.
  EXPECT_FALSE(OpenWithRetry(path, record, OF_SHARE_DENY_NONE)) << "no prompt without the flag";
  EXPECT_EQ(medium.boxes().size(), 4u);
  // `medium` ends with this test, so the fixture's host must be back in place before then.
  ui::SetHost(&host);
}

TEST_F(FileAccess, AFileOnARemovableDiskIsReopenedForEveryAccessAndLostWhenTheUserCancels) {
  OpenFileState state;
  OpenRecording(state);
  // Marks the disk as removable, which makes HeldForAccess open the file for its scope and close
  // it afterwards. The handle is closed first so that the guard has to do the opening.
  state.openRecord.fixedDisk = false;
  CloseHandle(state);
  {
    HeldForAccess held(state);
    EXPECT_EQ(FirstWords(state), std::vector<std::int16_t>(RampSamples(2, 2)));
  }
  EXPECT_FALSE(state.fileHandle) << "closed again after the access";
  std::filesystem::remove("REC.KVR");
  // OK makes the guard try once more, and Cancel then gives the file up.
  host.answerBox(ui::IDOK);
  host.answerBox(ui::IDCANCEL);
  try {
    HeldForAccess held(state);
    // Reached when the constructor does not throw; without it the test would pass although the
    // exception never came.
    FAIL() << "the lost file raises the program's exception";
  } catch (const ProgramException& e) {
    EXPECT_EQ(e.code(), kExceptionFileLost);
  }
  const auto texts = BoxTexts();
  // Two prompts, answered OK and Cancel, and then the error box that precedes the exception.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2], "Cannot reopen " + state.openRecord.fullPath + ".");
  EXPECT_EQ(host.boxes()[2].request.type & ui::MB_ICONMASK, static_cast<ui::UINT>(ui::MB_ICONHAND));
  EXPECT_FALSE(state.fileValid);
}

TEST_F(FileAccess, MessagesCarryPathsOfAnyLengthAndTheDataBlockErrorComesAfterTheDisplayHook) {
  // 906 characters in all, and the first message carries the path twice, so a buffer of fixed size
  // would show up as a shortened text.
  const std::string longPath = "/" + std::string(600, 'p') + "/" + std::string(300, 'q') + ".KVR";
  MessageByIdWithTwoTexts(0, PbString::dataBlockDiskError, longPath, longPath);
  EXPECT_EQ(LastBox(), "DATA FILE BLOCK " + longPath + " DISK ERROR " + longPath + ".");
  OpenFileState state;
  state.fileName = longPath;
  bool hookFirst = false;
  // One box exists already from the message above, so a count of 1 inside the hook means the
  // data-block box has not been shown yet.
  state.beforeDataBlockBox = [&] { hookFirst = host.boxes().size() == 1; };
  // The block number is the offset divided by 512 with the rest dropped: 2567 gives block 5,
  // counted from 0.
  ReportDataBlockError(state, 5 * 512 + 7);
  EXPECT_TRUE(hookFirst);
  EXPECT_EQ(LastBox().rfind("DATA FILE BLOCK 5 DISK ERROR ", 0), 0u) << LastBox();
  EXPECT_EQ(host.boxes().back().request.caption, kPlaybackCaption);
  ReportReadError(state);
  EXPECT_EQ(LastBox(), "Cannot read " + longPath + ".");
}

TEST_F(FileAccess, AMissingTextAndMissingMemoryEndInTheProgramsExceptions) {
  // With the string table empty even the text of an error message is missing, which forces the
  // fallback text and the exception.
  ui::ClearStrings();
  try {
    MessageById(0, PbString::cannotRead);
    FAIL();
  } catch (const ProgramException& e) {
    EXPECT_EQ(e.code(), kExceptionFileLost);
  }
  EXPECT_EQ(LastBox(), kTextMissing);
  EXPECT_TRUE(host.boxes().back().request.type & ui::MB_SYSTEMMODAL);
  // The strings must be back before the next part, or it would end in the missing-text exception
  // instead of the one for memory.
  RegisterPlaybackStrings();
  try {
    FailOutOfMemory(PbString::noMemoryForPacked);
    FAIL();
  } catch (const ProgramException& e) {
    EXPECT_EQ(e.code(), kExceptionOutOfMemory);
  }
  EXPECT_EQ(LastBox(), "Not enough memory to review packed files.");
  EXPECT_TRUE(host.boxes().back().request.type & ui::MB_SYSTEMMODAL);
}

}  // namespace
}  // namespace kx::pb::test
