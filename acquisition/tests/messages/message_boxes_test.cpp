// The string table and the message boxes: every id the program uses resolves, each box routine
// shows its text with its icon, buttons and beep (the beep first), a missing text never shows
// an empty box but "Cannot load error message." and the program's exception 2, and a fatal box
// ends in exception 8.
#include "acquisition/messages/message_boxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "acquisition/messages/program_exception.h"
#include "ui/host/scripted_host.h"
#include "ui/window/messages.h"
#include "ui/window/message_box.h"
#include "ui/window/sound.h"
#include "ui/window/string_table.h"

namespace kx::acq {
namespace {

namespace fs = std::filesystem;

// Records how many sounds had been made when each box came up.
class BoxHost : public ui::ScriptedHost {
 public:
  void showMessageBox(const ui::MessageBoxRequest& request, std::function<void(int)> done) override {
    // Taken on entry, before the base host handles the box: a beep made after the box would leave
    // 0 here instead of 1.
    soundsBeforeBox.push_back(ui::RecordedSounds().size());
    // Passed on so that the base host still records the request and gives the scripted answer.
    ui::ScriptedHost::showMessageBox(request, std::move(done));
  }
  std::vector<std::size_t> soundsBeforeBox;
};

class Boxes : public ::testing::Test {
 protected:
  // The host, the strings and the sounds are shared beyond one test. The table is cleared before
  // the program's strings are registered, since the other order would leave it empty.
  void SetUp() override {
    ui::SetHost(&host);
    ui::ClearStrings();
    ui::ClearRecordedSounds();
    RegisterProgramStrings();
  }
  // The host is a member of the fixture, so it is detached before it is destroyed; otherwise the
  // window layer would keep a dangling pointer to it.
  void TearDown() override {
    ui::ClearStrings();
    ui::SetHost(nullptr);
  }
  BoxHost host;
};

// Ids the program's sources use by name or by number.
std::set<std::uint32_t> NumericIdsInSources() {
  std::set<std::uint32_t> ids;
  // Matches an id written as a number in braces or parentheses and captures its digits:
  // `StringId{412}` gives 412. A cast such as `static_cast<StringId>(412)` does not match, because
  // of the `>` before the parenthesis.
  const std::regex numeric(R"(StringId[\{\(](\d+)[\}\)])");
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(KX_SOURCE_DIR) / "acquisition")) {
    const auto ext = entry.path().extension();
    // Tests are left out, so that just the ids in the program's own sources have to resolve.
    if (entry.path().string().find("/tests/") != std::string::npos) continue;
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), numeric), end; it != end; ++it) {
      // A set, so an id used in several places is checked once.
      ids.insert(static_cast<std::uint32_t>(std::stoul((*it)[1])));
    }
  }
  return ids;
}

TEST_F(Boxes, EveryIdTheProgramUsesResolves) {
  for (StringId id : NamedStringIds()) {
    SCOPED_TRACE(static_cast<std::uint32_t>(id));
    const auto text = ui::LoadStringText(static_cast<ui::UINT>(id));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->empty());
  }
  for (std::uint32_t id : NumericIdsInSources()) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(ui::LoadStringText(id));
  }
  // The table holds each id once, so no text silently replaces another.
  std::set<std::uint32_t> seen;
  // `insert` reports false in `second` for an id already seen, which names the duplicate in the
  // failure message.
  for (const ProgramString& s : ProgramStrings()) EXPECT_TRUE(seen.insert(s.id).second) << s.id;
}

// One call of a box routine: the button the host presses, and the text, type and result expected
// from it. The two AskBox rows differ just in the button, to show that the result follows it.
struct BoxCase {
  const char* what;
  std::function<int()> show;  // returns the routine's result (0 for those without one)
  int answer;
  std::string text;
  ui::UINT type;
  int result;
};

TEST_F(Boxes, EachRoutineShowsItsTextIconAndButtonsAfterItsBeep) {
  const std::string path = "/data/device 3/DIZERARO.BIN";
  const BoxCase cases[] = {
      {"AskBox, OK", [] { return AskBox(0, StringId::deviceNotResponding); }, ui::IDOK,
       "Serial Device is not responding.", ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION, ui::IDOK},
      {"AskBox, Cancel", [] { return AskBox(0, StringId::deviceNotResponding); }, ui::IDCANCEL,
       "Serial Device is not responding.", ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION, ui::IDCANCEL},
      {"WarnBox", [] { WarnBox(0, StringId::deviceDidNotStop); return 0; }, ui::IDOK,
       "Serial device did not stop properly.", ui::MB_OK | ui::MB_ICONEXCLAMATION, 0},
      {"WarnBoxS", [&] { WarnBoxS(0, StringId::cannotOpen, path); return 0; }, ui::IDOK,
       "Cannot open /data/device 3/DIZERARO.BIN.", ui::MB_OK | ui::MB_ICONEXCLAMATION, 0},
      {"WarnBoxSs", [] { WarnBoxSs(0, StringId::portOpenFailed, "12", "5"); return 0; }, ui::IDOK,
       "CreateFile on COM12 failed with error code 5.", ui::MB_OK | ui::MB_ICONEXCLAMATION, 0},
      {"ErrorBox", [] { ErrorBox(0, StringId::noDiskBufferMemory); return 0; }, ui::IDOK,
       "Not enough Global DOS memory for disk buffer.", ui::MB_OK | ui::MB_ICONHAND, 0},
      {"ErrorBoxS", [] { ErrorBoxS(0, StringId::portNotAvailable, "7"); return 0; }, ui::IDOK,
       "The port COM7 is not available in Windows.", ui::MB_OK | ui::MB_ICONHAND, 0},
      {"ErrorBoxSs", [] { ErrorBoxSs(0, StringId::portOpenFailed, "3", "31"); return 0; }, ui::IDOK,
       "CreateFile on COM3 failed with error code 31.", ui::MB_OK | ui::MB_ICONHAND, 0},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The host keeps its boxes across the cases, so each case checks for one more than before.
    const std::size_t before = host.boxes().size();
    ui::ClearRecordedSounds();
    host.soundsBeforeBox.clear();
    // Set before the routine runs, because the box comes up and is answered inside `show()`.
    host.answerBox(c.answer);
    EXPECT_EQ(c.show(), c.result);
    ASSERT_EQ(host.boxes().size(), before + 1);
    const ui::MessageBoxRequest& shown = host.boxes().back().request;
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.caption, "Kivrel Serial Acquisition");
    EXPECT_EQ(shown.type, c.type);
    const auto sounds = ui::RecordedSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].kind, ui::SoundRecord::Kind::MessageBeep);
    // The beep is the box type reduced to its icon bits: MB_OKCANCEL | MB_ICONEXCLAMATION must
    // beep as MB_ICONEXCLAMATION.
    EXPECT_EQ(sounds[0].type, c.type & ui::MB_ICONMASK);
    EXPECT_EQ(host.soundsBeforeBox, std::vector<std::size_t>{1}) << "the beep comes first";
  }
}

TEST_F(Boxes, FatalBoxIsSystemModalAndEndsInExceptionEight) {
  try {
    FatalBox(StringId::noScreenBufferMemory);
    // Reached only if no exception was thrown; FAIL records the failure and leaves the test.
    FAIL() << "a fatal box returned";
  } catch (const ProgramException& e) {
    EXPECT_EQ(e.code(), kExceptionFatal);
  }
  // Checked after the catch, since the box has to be shown before the exception leaves the
  // routine.
  ASSERT_EQ(host.boxes().size(), 1u);
  EXPECT_EQ(host.boxes()[0].request.text, "Not enough memory for screen buffer.");
  EXPECT_EQ(host.boxes()[0].request.type, ui::MB_OK | ui::MB_ICONHAND | ui::MB_SYSTEMMODAL);
}

// Every routine with a text that cannot be loaded: one box "Cannot load error message." with
// the stop icon, then exception 2; never a box with an empty or unformatted text.
TEST_F(Boxes, AMissingTextShowsTheMissingTextBoxAndRaisesExceptionTwo) {
  // The test depends on 9999 staying out of the program's string table.
  const StringId missing = static_cast<StringId>(9999);
  const std::function<void()> routines[] = {
      [&] { AskBox(0, missing); },
      [&] { WarnBox(0, missing); },
      [&] { WarnBoxS(0, missing, "a"); },
      [&] { WarnBoxSs(0, missing, "a", "b"); },
      [&] { ErrorBox(0, missing); },
      [&] { ErrorBoxS(0, missing, "a"); },
      [&] { ErrorBoxSs(0, missing, "a", "b"); },
      [&] { FatalBox(missing); },
      [&] { LoadProgramText(0, missing); },
  };
  int index = 0;
  for (const auto& routine : routines) {
    SCOPED_TRACE(index++);
    const std::size_t before = host.boxes().size();
    ui::ClearRecordedSounds();
    try {
      routine();
      // Records the failure without leaving the test, so the remaining routines are still tried.
      ADD_FAILURE() << "returned with a missing text";
    } catch (const ProgramException& e) {
      // This holds for FatalBox too: with its text missing it ends in exception 2, not in its
      // usual 8.
      EXPECT_EQ(e.code(), kExceptionTextMissing);
    }
    ASSERT_EQ(host.boxes().size(), before + 1);
    EXPECT_EQ(host.boxes().back().request.text, "Cannot load error message.");
    // The type does not depend on the routine: AskBox loses its Cancel button, the warnings their
    // exclamation icon, and FatalBox its system modal flag.
    EXPECT_EQ(host.boxes().back().request.type, ui::MB_OK | ui::MB_ICONHAND);
    // One beep in total, so the routine's own beep must not sound before the text is found
    // missing.
    ASSERT_EQ(ui::RecordedSounds().size(), 1u);
    EXPECT_EQ(ui::RecordedSounds()[0].type, ui::MB_ICONHAND);
  }
}

TEST(MessageText, ArgumentsAreSubstitutedAndTheResultStaysInItsBuffer) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    std::string expected;
  };
  // Longer than the message buffer. "Cannot open " takes 12 characters, so 339 - 12 = 327 of the
  // 500 x's fit, and the full stop after the argument is cut off.
  const std::string longArg(500, 'x');
  // Arguments are text even for %d and %ld. %% gives one percent sign, an unknown %x stays as
  // written, and a placeholder without an argument becomes nothing: "two %s and %s" with just
  // "one" gives "two one and ".
  const Case cases[] = {
      {"Cannot open %s.", {"a.bin"}, "Cannot open a.bin."},
      {"%s does not support Durvex.", {"KX105NT.DLL"}, "KX105NT.DLL does not support Durvex."},
      {"Compression must be a multiple of %d.", {"4"}, "Compression must be a multiple of 4."},
      {"Gain\t%ld", {"1000"}, "Gain\t1000"},
      {"100%% of %s", {"disk"}, "100% of disk"},
      {"a %x stays", {}, "a %x stays"},
      {"two %s and %s", {"one"}, "two one and "},
      {"%s%s", {"%s", "%d"}, "%s%d"},  // arguments are never formats
      {"Cannot open %s.", {longArg}, "Cannot open " + longArg.substr(0, 339 - 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The views point into `c.args`, which outlives them within the loop.
    std::vector<std::string_view> views(c.args.begin(), c.args.end());
    std::string text;
    // A braced list has its length fixed in the source, so the number of arguments selects the
    // call. The last branch passes two, so a case with three would need its own branch.
    switch (views.size()) {
      case 0: text = FormatMessageText(c.format, {}); break;
      case 1: text = FormatMessageText(c.format, {views[0]}); break;
      default: text = FormatMessageText(c.format, {views[0], views[1]}); break;
    }
    EXPECT_EQ(text, c.expected);
    EXPECT_LE(text.size(), kMessageBufferChars - 1);
  }
}

}  // namespace
}  // namespace kx::acq
