// The save questions before a file is left (their buttons by mode, Cancel keeping the file, the
// close of the window) and the comment dialogs (the DADiSP choice kept in the parameter file,
// Ctrl+Q typing the cursor's date and time).
#include <gtest/gtest.h>

#include "ui/base/codepage.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/window/calibration/calibration_dialogs.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

class SavePrompts : public WindowRig {
 protected:
  void StartOnStep() {
    WriteParameterFile();
    WriteFixture("STEP.KVR", StepFixture());
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
  }
  // RUN01.KVR shown, RUN02.KVR the next file; the window asks its own save question.
  void StartOnRun01() {
    WriteFixture("RUN01.KVR", StepFixture());
    WriteFixture("RUN02.KVR", StepFixture());
    ASSERT_NE(Start({"RUN01.KVR"}), 0u);
    p().closeQuestion = nullptr;
  }
  // Channel 1 typed into the second strip.
  void TypeChannel1IntoStrip2() {
    for (char ch : std::string("2=1")) ui::SendMessage(window, ui::WM_CHAR, static_cast<unsigned char>(ch), 0);
    Pump();
  }
  static std::vector<char> ParameterBytes() {
    std::ifstream in("DIZERARO.BIN", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(SavePrompts, ButtonsFollowTheModeAndTheCalibrationAndCancelStays) {
  StartOnStep();
  struct Case {
    SavePrompt prompt;
    int mode;
    bool calibrationChanged;
    bool calibrationOn, noSaveOn;
  };
  const Case cases[] = {
      {SavePrompt::switchFile, 0, false, false, true},
      {SavePrompt::switchFile, 0, true, true, true},
      {SavePrompt::switchFile, 1, false, true, false},  // an older file without its .CAL file
      {SavePrompt::exit, 0, false, false, true},
  };
  for (const Case& c : cases) {
    const char* name = c.prompt == SavePrompt::exit ? "EXITSVBOX" : "SWFILEBOX";
    SCOPED_TRACE(std::string(name) + " mode " + std::to_string(c.mode));
    p().calibration.calibrationChanged = c.calibrationChanged;
    host.scriptDialog(std::string(name).append(": Cancel"));
    EXPECT_EQ(AskToSaveChanges(p(), window, c.prompt, c.mode), 0);
    const ui::ShownDialog& shown = host.dialogs().back();
    EXPECT_EQ(shown.name, name);
    EXPECT_EQ(shown.initial.at(kSaveCalibration).enabled, c.calibrationOn);
    EXPECT_EQ(shown.initial.at(kNoSave).enabled, c.noSaveOn);
  }
  p().calibration.calibrationChanged = false;
  host.scriptDialog(Script("SWFILEBOX", {Click(kNoSave)}));
  EXPECT_NE(AskToSaveChanges(p(), window, SavePrompt::switchFile, 0), 0) << "no save, go on";
  host.scriptDialog(Script("SWFILEBOX", {Click(kSaveAll)}));
  EXPECT_NE(AskToSaveChanges(p(), window, SavePrompt::switchFile, 0), 0) << "saved, go on";
  EXPECT_TRUE(p().fileOpen);
}

TEST_F(SavePrompts, OpenAndCloseAskFirst) {
  StartOnStep();
  const std::size_t fileDialogs = host.fileDialogs().size();
  host.scriptDialog(Script("SWFILEBOX", {"Cancel"}));
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdOpen), 0);
  EXPECT_EQ(host.fileDialogs().size(), fileDialogs) << "Cancel keeps the file without the Open dialog";
  EXPECT_TRUE(p().fileOpen);
  host.scriptDialog(Script("SWFILEBOX", {Click(kNoSave)}));
  host.answerFileDialog("STEP.KVR");
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdOpen), 1);
  EXPECT_EQ(host.fileDialogs().size(), fileDialogs + 1);

  p().closeQuestion = nullptr;  // the window's own question
  host.scriptDialog(Script("EXITSVBOX", {"Cancel"}));
  ui::SendMessage(window, ui::WM_CLOSE, 0, 0);
  EXPECT_TRUE(ui::IsWindow(window));
  host.scriptDialog(Script("EXITSVBOX", {Click(kNoSave)}));
  ui::SendMessage(window, ui::WM_CLOSE, 0, 0);
  EXPECT_FALSE(ui::IsWindow(window));
  window = 0;
}

TEST_F(SavePrompts, CommentDialogsTakeTheirTextAndTheDadispChoiceIsKept) {
  StartOnStep();
  std::string text;
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "first page"), "OK"}));
  EXPECT_EQ(ShowCommentDialog(window, text, 80, "Hard Copy Comment", "Hard Copy Comment ="), 1);
  EXPECT_EQ(text, "first page");
  EXPECT_EQ(host.dialogs().back().initial.at(kCommentPrompt).text, "Hard Copy Comment =");
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "other"), "Cancel"}));
  EXPECT_EQ(ShowCommentDialog(window, text, 80, "Hard Copy Comment", "Hard Copy Comment ="), 0);
  EXPECT_EQ(text, "first page");
  // A limit of no characters keeps none; the OEM conversion is a choice of its own.
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "too long"), "OK"}));
  EXPECT_EQ(ShowCommentDialog(window, text, 0, "Statistics Comment", "&Statistics Comment ="), 1);
  EXPECT_EQ(text, "");
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "\xE9t\xE9"), "OK"}));
  EXPECT_EQ(ShowCommentDialog(window, text, 80, "Statistics Comment", "&Statistics Comment =", false), 1);
  EXPECT_EQ(text, "\xE9t\xE9") << "kept in the Windows set";
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "\xE9t\xE9"), "OK"}));
  EXPECT_EQ(ShowCommentDialog(window, text, 80, "Statistics Comment", "&Statistics Comment ="), 1);
  EXPECT_EQ(text, ui::ansiToOem("\xE9t\xE9"));
  EXPECT_NE(text, "\xE9t\xE9");

  const std::vector<char> before = ParameterBytes();
  ASSERT_GT(before.size(), 950u);
  const std::uint8_t options = p().parameters.exportOptions;
  std::string comment;
  const std::string eighty(80, 'x');
  host.scriptDialog(Script("DADISPBOX", {Type(kCommentEdit, eighty + "y"), "OK"}));
  EXPECT_EQ(ShowDadispCommentDialog(p(), window, comment), 1);
  EXPECT_EQ(comment, std::string("COMMENT ").append(eighty)) << "80 characters at most";
  EXPECT_EQ(ParameterBytes(), before) << "an unchanged choice leaves the parameter file alone";

  host.scriptDialog(Script("DADISPBOX", {Type(kCommentEdit, "run 7"), Click(kUserAnnotation), "OK"}));
  EXPECT_EQ(ShowDadispCommentDialog(p(), window, comment), 1);
  EXPECT_EQ(comment, "COMMENT run 7");
  EXPECT_EQ(p().parameters.exportOptions, options ^ 0x04);
  const std::vector<char> after = ParameterBytes();
  EXPECT_EQ(static_cast<std::uint8_t>(after[950]), static_cast<std::uint8_t>((options ^ 0x04) ^ 3))
      << "stored XOR 3";
  for (std::size_t i = 0; i < after.size(); ++i)
    if (i != 950) {
      ASSERT_EQ(after[i], before[i]) << "only byte 950 changes, not byte " << i;
    }

  host.scriptDialog(Script("DADISPBOX", {Click(kUserAnnotation), "Cancel"}));
  EXPECT_EQ(ShowDadispCommentDialog(p(), window, comment), 0);
  EXPECT_EQ(ParameterBytes(), after) << "Cancel changes nothing";
}

// Ctrl+Q in the comment field of either dialog types the date and time of the cursor's sample.
TEST_F(SavePrompts, CtrlQTypesTheCursorsDateAndTimeIntoTheComments) {
  setenv("TZ", "UTC", 1);
  tzset();
  StartOnStep();
  GoToSyncPosition(p(), window, 100);  // 10 s after the start, 09-13-20 12:26:40
  const auto typeCtrlQAndEnter = [&] {
    host.queueAction([&] {
      host.keyDown(ui::VK_CONTROL);
      host.pressKey('Q');
      host.keyUp(ui::VK_CONTROL);
      host.pressKey(ui::VK_RETURN);
    });
  };
  std::string text;
  host.scriptDialog(Script("COMMENTBOX", std::vector<std::string>{}));
  typeCtrlQAndEnter();
  EXPECT_EQ(ShowCommentDialog(window, text, 80, "Hard Copy Comment", "Hard Copy Comment ="), 1);
  EXPECT_EQ(text, "09-13-20 12:26:50");
  std::string comment;
  host.scriptDialog(Script("DADISPBOX", std::vector<std::string>{}));
  typeCtrlQAndEnter();
  EXPECT_EQ(ShowDadispCommentDialog(p(), window, comment), 1);
  EXPECT_EQ(comment, "COMMENT 09-13-20 12:26:50");
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

TEST_F(SavePrompts, SaveWritesTheStripsTypedIntoTheHeader) {
  StartOnStep();
  const auto headerByte = [] {
    std::ifstream in("STEP.KVR", std::ios::binary);
    in.seekg(68 + 1);  // the channel of the second strip
    return in.get();
  };
  ASSERT_EQ(headerByte(), 1);
  for (char c : std::string("2=1")) ui::SendMessage(window, ui::WM_CHAR, static_cast<unsigned char>(c), 0);
  Pump();
  EXPECT_EQ(headerByte(), 1) << "not written before Save";
  DoMenuCommand(p(), window, kCmdSave);
  EXPECT_EQ(headerByte(), 0) << "channel 1 in the second strip";
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}


// What the user typed (channel 1 in the second strip) reaches the file on every road off it only
// when the question or the command says so, and a Cancel keeps it in the window to save later:
// Open, the three Open Next commands and the window's close.
TEST_F(SavePrompts, EveryRoadOffTheFileSavesWhatWasTypedOnlyWhenTheUserSaysSo) {
  enum class Road { open, saveAllNext, saveCalNext, noSaveNext, close };
  struct Case {
    const char* what;
    Road road;
    const char* answer;      // the question's answer, "" when none is asked
    const char* chosen;      // the Open dialog's answer ("" cancels), nullptr when it does not run
    bool saved;              // the typed channel is in RUN01.KVR afterwards
    const char* openedFile;  // the file open afterwards; nullptr: the window is gone
  };
  const Case cases[] = {
      {"Open, Save All", Road::open, "1200", "RUN02.KVR", true, "RUN02.KVR"},
      {"Open, Save All, the Open dialog cancelled", Road::open, "1200", "", true, "RUN01.KVR"},
      {"Open, No Save", Road::open, "1202", "RUN02.KVR", false, "RUN02.KVR"},
      {"Open, Cancel", Road::open, "Cancel", nullptr, false, "RUN01.KVR"},
      {"Save All, Open Next", Road::saveAllNext, "", nullptr, true, "RUN02.KVR"},
      {"Save Cal, Open Next", Road::saveCalNext, "", nullptr, false, "RUN02.KVR"},
      {"No Save, Open Next", Road::noSaveNext, "", nullptr, false, "RUN02.KVR"},
      {"close, Save All", Road::close, "1200", nullptr, true, nullptr},
      {"close, Exit with No Save", Road::close, "1202", nullptr, false, nullptr},
      {"close, Cancel", Road::close, "Cancel", nullptr, false, "RUN01.KVR"},
  };
  const auto secondStrip = [] {
    std::ifstream in("RUN01.KVR", std::ios::binary);
    in.seekg(68 + 1);
    return in.get();
  };
  WriteParameterFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartOnRun01());
    TypeChannel1IntoStrip2();
    const char* prompt = c.road == Road::close ? "EXITSVBOX" : "SWFILEBOX";
    const std::size_t dialogs = host.dialogs().size(), fileDialogs = host.fileDialogs().size();
    if (*c.answer) {
      const std::string answer = c.answer;
      if (answer == "Cancel") host.scriptDialog(Script(prompt, {"Cancel"}));
      else host.scriptDialog(Script(prompt, {Click(std::stoi(answer))}));
    }
    if (c.chosen) host.answerFileDialog(c.chosen);
    switch (c.road) {
      case Road::open: DoMenuCommand(p(), window, kCmdOpen); break;
      case Road::saveAllNext: DoMenuCommand(p(), window, kCmdSaveAllOpenNext); break;
      case Road::saveCalNext: DoMenuCommand(p(), window, kCmdSaveCalOpenNext); break;
      case Road::noSaveNext: DoMenuCommand(p(), window, kCmdNoSaveOpenNext); break;
      case Road::close: ui::SendMessage(window, ui::WM_CLOSE, 0, 0); break;
    }
    Pump();
    EXPECT_EQ(host.dialogs().size(), dialogs + (*c.answer ? 1 : 0)) << "the question is asked when the road has one";
    EXPECT_EQ(host.fileDialogs().size(), fileDialogs + (c.chosen ? 1 : 0));
    EXPECT_EQ(secondStrip(), c.saved ? 0 : 1);
    if (!c.openedFile) {
      EXPECT_FALSE(ui::IsWindow(window));
      window = 0;
      continue;
    }
    ASSERT_TRUE(ui::IsWindow(window));
    EXPECT_TRUE(p().currentName.ends_with(c.openedFile)) << p().currentName;
    if (!c.saved && std::string(c.openedFile) == "RUN01.KVR") {
      DoMenuCommand(p(), window, kCmdSave);
      EXPECT_EQ(secondStrip(), 0) << "the typed channel was kept to be saved later";
    }
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    ui::DestroyWindow(window);
    Pump();
  }
}


// Another window showing the same recording saved a calibration of channel 1 (0.5 per count, as
// its Save Cal writes the records) after this window opened it: whatever this window then saves
// keeps that calibration unless the user changed channel 1 here too (the later entry wins), and
// this window shows what it saved.
TEST_F(SavePrompts, ASaveKeepsTheCalibrationAnotherWindowSavedMeanwhile) {
  constexpr double kOriginal = 20.0 / 32768.0, kOtherWindow = 0.5;
  constexpr std::size_t kSlopeAt = 110 + 8;  // channel 1's slope in the records
  enum class Road { save, saveCal, closeSaveAll, saveAllNext };
  const struct {
    const char* what;
    Road road;
    int calibrated;         // the channel this window calibrates (100 per full scale), -1: none
    double channel1, channel2;  // the slopes in RUN01.KVR afterwards
  } cases[] = {
      {"a strip typed, Save", Road::save, -1, kOtherWindow, kOriginal},
      {"channel 2 calibrated, Save Cal, Open Next", Road::saveCal, 1, kOtherWindow, 200.0 / 16384},
      {"channel 2 calibrated, close, Save All", Road::closeSaveAll, 1, kOtherWindow, 200.0 / 16384},
      {"a strip typed, Save All, Open Next", Road::saveAllNext, -1, kOtherWindow, kOriginal},
      {"channel 1 calibrated here as well, Save", Road::save, 0, 200.0 / 16384, kOriginal},
  };
  const auto slope = [](unsigned channel) {
    std::ifstream in("RUN01.KVR", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(kSlopeAt + 36 * channel));
    double v = 0;
    in.read(reinterpret_cast<char*>(&v), sizeof v);
    return v;
  };
  WriteParameterFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartOnRun01());
    {
      std::fstream other("RUN01.KVR", std::ios::binary | std::ios::in | std::ios::out);
      other.seekp(kSlopeAt);
      other.write(reinterpret_cast<const char*>(&kOtherWindow), sizeof kOtherWindow);
    }
    if (c.calibrated >= 0) {
      p().selectedSlot = c.calibrated;
      host.scriptDialog(Script("FIXEDCALBOX", {Type(kFixedHighValue, "100"), Type(kFixedLowValue, "-100"), "OK"}));
      DoMenuCommand(p(), window, kCmdFixedCalibration);
    } else {
      TypeChannel1IntoStrip2();
    }
    switch (c.road) {
      case Road::save: DoMenuCommand(p(), window, kCmdSave); break;
      case Road::saveCal: DoMenuCommand(p(), window, kCmdSaveCalOpenNext); break;
      case Road::saveAllNext: DoMenuCommand(p(), window, kCmdSaveAllOpenNext); break;
      case Road::closeSaveAll:
        host.scriptDialog(Script("EXITSVBOX", {Click(kSaveAll)}));
        ui::SendMessage(window, ui::WM_CLOSE, 0, 0);
        break;
    }
    Pump();
    EXPECT_EQ(slope(0), c.channel1);
    EXPECT_EQ(slope(1), c.channel2);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    if (c.road == Road::closeSaveAll) {
      window = 0;
      continue;
    }
    if (c.road == Road::save) {
      EXPECT_EQ(p().file.record(0).calSlope, c.channel1) << "the window shows what it saved";
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test
