// Edit, User Annotation and Options, User Annotation from the window's commands: the dialog starts
// on the selected strip's channel, an edited text is written into the file (the comment pool and
// its references moved along) and read back by the file layer, Cancel or OK without an edit
// leaves the file as it was, an edit survives a later Save and the next edit, a recording still
// unfinished is refused, and the strips' annotation display is toggled.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "playback/file/data_file_open.h"
#include "playback/file/side_files.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/view/event_dialog.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/string_table.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AnnotationCommands : public WindowRig {
 protected:
  void start(bool unfinished = false) {
    WriteParameterFile();
    Fixture f = StepFixture(400);
    f.annotations = {"T1", "T2"};
    f.entries = {100, 10, static_cast<std::int32_t>(0x80000000u + 6), -200};  // "hi" at pool byte 0
    f.pool = std::string("hi", 3);
    if (unfinished) {
      f.unfinished = true;
      f.entries.clear();
      f.annotations.clear();
      f.pool.clear();
    }
    WriteFixture("NOTE.KVR", f);
    ASSERT_NE(Start({"NOTE.KVR"}), 0u);
    p().selectedSlot = 1;
  }
};

TEST_F(AnnotationCommands, AnEditedTextIsWrittenIntoTheFile) {
  start();
  host.scriptDialog(Script("EVENTBOX", {"Cancel"}));  // the marks read before the edit
  DoMenuCommand(p(), window, kCmdEventMarkers);
  host.scriptDialog(
      Script("USERANNOBOX", {Expect(kAnnotationEdit, "T2"), Pick(kAnnotationList, 0), Expect(kAnnotationEdit, "T1"),
                             Type(kAnnotationEdit, "Left tank pressure"), "OK"}));
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdUserAnnotation), 0);
  EXPECT_EQ(ChannelAnnotation(p().file, 0), "Left tank pressure");
  EXPECT_EQ(p().file.accessMode, kModeSharedRead) << "back to shared reading";
  EXPECT_TRUE(p().file.fileHandle.isOpen()) << "and reading";

  OpenFileState again;
  ASSERT_EQ(OpenFileLayer(again, "NOTE.KVR"), 0);
  EXPECT_EQ(again.annotationBytes(), std::string("Left tank pressure").size() + 1 + 3);
  EXPECT_EQ(ChannelAnnotation(again, 0), "Left tank pressure");
  EXPECT_EQ(ChannelAnnotation(again, 1), "T2");
  ASSERT_EQ(LoadEventMarks(again), 0);
  ASSERT_EQ(again.markImage.size(), 4u);
  EXPECT_EQ(CommentText(again, again.markImage[2]), "hi") << "the comment reference moved with the pool";

  // The event list shows the mark's comment through the moved reference.
  host.scriptDialog(Script("EVENTBOX", {Click(kEventToClipboard), "Cancel"}));
  DoMenuCommand(p(), window, kCmdEventMarkers);
  ASSERT_TRUE(ui::OpenClipboard(window));
  const auto copied = ui::GetClipboardData(ui::CF_OEMTEXT);
  ui::CloseClipboard();
  ASSERT_TRUE(copied);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(copied->bytes.data())).find("hi"), std::string::npos);

  // The new text shows when the dialog opens again.
  host.scriptDialog(
      Script("USERANNOBOX", {Pick(kAnnotationList, 0), Expect(kAnnotationEdit, "Left tank pressure"), "Cancel"}));
  DoMenuCommand(p(), window, kCmdUserAnnotation);
}

// An annotation edited and then a Save of the header (with a channel typed into the second
// strip), then an edit of the other annotation after the Save: the file keeps both texts, the
// typed channel, the marks and the comment of each.
TEST_F(AnnotationCommands, AnEditedTextSurvivesASaveAndTheNextEdit) {
  start();
  host.scriptDialog(Script("USERANNOBOX", {Pick(kAnnotationList, 0), Type(kAnnotationEdit, "Left tank pressure"), "OK"}));
  DoMenuCommand(p(), window, kCmdUserAnnotation);
  for (char ch : std::string("2=1")) ui::SendMessage(window, ui::WM_CHAR, static_cast<unsigned char>(ch), 0);
  Pump();
  p().selectedSlot = 1;
  DoMenuCommand(p(), window, kCmdSave);
  host.scriptDialog(Script("USERANNOBOX", {Pick(kAnnotationList, 1), Type(kAnnotationEdit, "Right"), "OK"}));
  DoMenuCommand(p(), window, kCmdUserAnnotation);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();

  OpenFileState again;
  ASSERT_EQ(OpenFileLayer(again, "NOTE.KVR"), 0) << LastBox();
  EXPECT_EQ(ChannelAnnotation(again, 0), "Left tank pressure");
  EXPECT_EQ(ChannelAnnotation(again, 1), "Right");
  EXPECT_EQ(ReadFile("NOTE.KVR")[68 + 1], 0) << "channel 1 typed into the second strip";
  ASSERT_EQ(LoadEventMarks(again), 0);
  ASSERT_EQ(again.markImage.size(), 4u);
  EXPECT_EQ(again.markImage[0], 100);
  EXPECT_EQ(again.markImage[3], -200);
  EXPECT_EQ(CommentText(again, again.markImage[2]), "hi");
}

TEST_F(AnnotationCommands, CancelOrOkWithoutAnEditLeavesTheFile) {
  start();
  const std::string before = ReadFile("NOTE.KVR");
  for (const std::string& script : {Script("USERANNOBOX", {Type(kAnnotationEdit, "changed"), "Cancel"}),
                                    Script("USERANNOBOX", {Pick(kAnnotationList, 0), "OK"})}) {
    host.scriptDialog(script);
    DoMenuCommand(p(), window, kCmdUserAnnotation);
    EXPECT_EQ(ReadFile("NOTE.KVR"), before) << script;
    EXPECT_TRUE(p().file.fileHandle.isOpen()) << script;
  }
  EXPECT_EQ(ChannelAnnotation(p().file, 1), "T2");
}

// The memory messages of the marks read one text each, before and after the annotation dialog
// registered its own texts.
TEST_F(AnnotationCommands, TheMarksMemoryMessagesKeepOneTextEach) {
  start();
  const auto texts = [] {
    return std::vector<std::string>{ui::LoadStringText(64).value_or(""), ui::LoadStringText(386).value_or("")};
  };
  const std::vector<std::string> expected = {"Not enough memory to display event markers.",
                                             "Not enough memory to edit user annotation."};
  EXPECT_EQ(texts(), expected);
  host.scriptDialog(Script("USERANNOBOX", {"Cancel"}));
  DoMenuCommand(p(), window, kCmdUserAnnotation);
  EXPECT_EQ(texts(), expected);
}

TEST_F(AnnotationCommands, AnUnfinishedRecordingIsRefused) {
  start(true);
  DoMenuCommand(p(), window, kCmdUserAnnotation);
  EXPECT_TRUE(host.dialogs().empty());
  EXPECT_EQ(LastBox(), "Finish acquisition first or do File Save if already done.");
}

// A file of the older layout has no annotation block (its first 1156 bytes hold the mark table
// where a current header keeps its counts): User Annotation is refused until File Save has made
// its header current, as for a recording not yet finished; after the save the annotation is
// written and the file keeps its samples and its marks on their scans.
TEST_F(AnnotationCommands, AnOlderLayoutFileIsRefusedUntilSavedAndThenKeepsItsSamplesAndMarks) {
  WriteParameterFile();
  const std::vector<std::int16_t> samples = RampSamples(2, 100);
  const std::vector<std::uint32_t> marks = {1156 + 4 * 10, 1156 + 4 * 60};
  WriteBytes("OLD.DAT", OlderHeaderBytes(2, marks, samples));
  ASSERT_NE(Start({"OLD.DAT"}), 0u);
  ASSERT_FALSE(p().file.newHeader);
  const std::string before = ReadFile("OLD.DAT");
  p().selectedSlot = 0;
  DoMenuCommand(p(), window, kCmdUserAnnotation);
  EXPECT_EQ(LastBox(), "Finish acquisition first or do File Save if already done.");
  EXPECT_EQ(ReadFile("OLD.DAT"), before) << "the older file is left as it was";

  EXPECT_TRUE(host.dialogs().empty());

  DoMenuCommand(p(), window, kCmdSave);
  host.scriptDialog(Script("USERANNOBOX", {Pick(kAnnotationList, 0), Type(kAnnotationEdit, "Inlet"), "OK"}));
  DoMenuCommand(p(), window, kCmdUserAnnotation);
  EXPECT_EQ(host.dialogs().size(), 1u);
  OpenFileState again;
  ASSERT_EQ(OpenFileLayer(again, "OLD.DAT"), 0) << LastBox();
  ASSERT_TRUE(again.newHeader);
  EXPECT_EQ(ChannelAnnotation(again, 0), "Inlet");
  EXPECT_EQ(again.totalScans(), 100u) << "no annotation bytes read as scans";
  ASSERT_EQ(LoadEventMarks(again), 0);
  EXPECT_EQ(again.markImage, (std::vector<std::int32_t>{-10, -60})) << "the marks on their scans";
}

TEST_F(AnnotationCommands, OptionsUserAnnotationTogglesTheStripsAnnotations) {
  start();
  const bool before = p().display.grid.annotations;
  DoMenuCommand(p(), window, kCmdShowAnnotations);
  EXPECT_NE(p().display.grid.annotations, before);
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(window), 915, ui::MF_BYCOMMAND) & ui::MF_CHECKED,
            p().display.grid.annotations ? ui::MF_CHECKED : 0u);
  DoMenuCommand(p(), window, kCmdShowAnnotations);
  EXPECT_EQ(p().display.grid.annotations, before);
}

}  // namespace
}  // namespace kx::pb::test
