// Help: the Help menu, context help and the common dialogs' Help go to HTML help in the
// program's window type when it takes them, else to WinHelp; the window type is set up once.
#include "acquisition/messages/help.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/tests/support/child_process.h"
#include "ui/window/help.h"

namespace kx::acq {
namespace {

// One call as the fake entry received it. `data` stays a raw number: for the window type commands
// it is a pointer meant for that call, so the tests read it back only for plain values such as a
// context id or the cookie.
struct HtmlCall {
  std::string path;
  ui::UINT command;
  uintptr_t data;
};

// A stand-in for the HTML help entry: answers `answer` to display requests and knows the
// "NewWindow" type when `newWindow` is set.
struct FakeHtmlHelp {
  std::vector<HtmlCall> calls;
  bool newWindow = false;
  ui::HWND answer = 0;
  // Each filled field differs from what the program's own record should hold, so a value carried
  // over unchanged shows up in the comparison.
  HelpWindowType known{"NewWindow", "old caption", "a", "b", "c", "d", "", "", "", ""};
  // A copy of the record from the last HH_SET_WIN_TYPE, so it can be examined after the caller's
  // own record is gone.
  HelpWindowType registered;

  // The lambda holds a pointer to this fake, so changing `answer` or `newWindow` later also
  // changes an entry already installed in the help state. The fake must outlive any call through
  // the entry.
  HtmlHelpEntry entry() {
    return [this](ui::HWND, const std::string& path, ui::UINT command, uintptr_t data) -> ui::HWND {
      calls.push_back({path, command, data});
      // For this command `data` is the address of a pointer that the entry fills in. Answering 0
      // leaves it untouched and means the type is unknown.
      if (command == ui::HH_GET_WIN_TYPE) {
        if (!newWindow) return 0;
        *reinterpret_cast<const HelpWindowType**>(data) = &known;
        return 1;
      }
      if (command == ui::HH_SET_WIN_TYPE) {
        registered = *reinterpret_cast<const HelpWindowType*>(data);
        return 1;
      }
      return command == ui::HH_UNINITIALIZE ? 0 : answer;
    };
  }
  int count(ui::UINT command) const {
    int n = 0;
    for (const auto& c : calls) n += c.command == command;
    return n;
  }
};

class HelpRequests : public ::testing::Test {
 protected:
  // The recorded WinHelp requests live outside the fixture, so they are emptied first or an
  // earlier test's would be counted. The paths are only names here: neither help file is created,
  // and a test that needs the .CHM writes it itself.
  void SetUp() override {
    ui::ClearRecordedHelpRequests();
    help.htmlHelpFile = folder / "KX812AC.CHM";
    help.winHelpFile = folder / "KX812AC.HLP";
    help.contentsTarget = "file:" + help.htmlHelpFile + "::/Kivrel Pro.hhc";
    help.indexTarget = "file:" + help.htmlHelpFile + "::/Kivrel Pro.hhk";
    help.startPageTarget = "file:" + help.htmlHelpFile + "::/htm/helpcontents1.htm";
    help.homeTarget = help.htmlHelpFile + "::/Acquisition.htm";
    help.webSiteUrl = "https://example.invalid/";
    help.upgradeUrl = "https://example.invalid/upgrade";
    help.cookie = 77;
  }
  kxtest::TempFolder folder;
  HelpState help;
  FakeHtmlHelp html;
};

// `help.htmlHelp` is never set here, which is what sends the requests straight to WinHelp.
TEST_F(HelpRequests, WithoutHtmlHelpEveryRequestGoesToWinHelp) {
  struct Case {
    ui::UINT command;
    ui::UINT winCommand;
    uintptr_t data;  // ~0: a pointer (the empty key)
    std::string file;
  };
  const uintptr_t kPointer = ~uintptr_t{0};
  const Case cases[] = {
      {kHelpContents, ui::HELP_CONTENTS, 0, help.winHelpFile},
      {kHelpKeyboard, ui::HELP_CONTEXT, kHelpKeyboard, help.winHelpFile},
      {kHelpMouse, ui::HELP_CONTEXT, kHelpMouse, help.winHelpFile},
      {kHelpSearch, ui::HELP_PARTIALKEY, kPointer, help.winHelpFile},
      {kHelpHowToUse, ui::HELP_CONTENTS, 0, "WINHELP.HLP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ui::ClearRecordedHelpRequests();
    RunHelpCommand(help, 0, c.command);
    const auto requests = ui::RecordedHelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].html);
    EXPECT_EQ(requests[0].file, c.file);
    EXPECT_EQ(requests[0].command, c.winCommand);
    // The address of the search key cannot be known in advance, so the text behind it is compared
    // instead of the number.
    if (c.data == kPointer) {
      EXPECT_STREQ(reinterpret_cast<const char*>(requests[0].data), "");
    } else {
      EXPECT_EQ(requests[0].data, c.data);
    }
  }
  // These two do not come from menu commands: the context id passes through unchanged, and the
  // common dialogs' help asks for context 100.
  ui::ClearRecordedHelpRequests();
  ShowContextHelp(help, 0, 4242);
  ShowCommonDialogHelp(help, 0);
  const auto requests = ui::RecordedHelpRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].data, 4242u);
  EXPECT_EQ(requests[1].command, ui::HELP_CONTEXT);
  EXPECT_EQ(requests[1].data, 100u);
}

TEST_F(HelpRequests, WithoutTheNewWindowTypeTheOwnWindowIsUsedAndAskedForOnce) {
  kxtest::writeFile(help.htmlHelpFile, "help");
  help.htmlHelp = html.entry();
  RunHelpCommand(help, 0, kHelpContents);
  RunHelpCommand(help, 0, kHelpSearch);
  EXPECT_EQ(html.count(ui::HH_GET_WIN_TYPE), 1) << "later requests do not ask again";
  ASSERT_FALSE(html.calls.empty());
  EXPECT_EQ(html.calls[0].path, help.htmlHelpFile + ">NewWindow");
  // The query named NewWindow, but since the fake does not know that type, the displays must name
  // MyWindow.
  for (const auto& call : html.calls) {
    if (call.command == ui::HH_DISPLAY_TOC || call.command == ui::HH_DISPLAY_INDEX) {
      EXPECT_EQ(call.path, help.htmlHelpFile + ">MyWindow");
    }
  }
  EXPECT_EQ(html.count(ui::HH_SET_WIN_TYPE), 2);
  // The fake answers 0 to both displays, yet WinHelp is not called: for these commands the
  // existing .CHM decides, not the answer.
  EXPECT_TRUE(ui::RecordedHelpRequests().empty()) << "an existing help file takes the request";
}

TEST_F(HelpRequests, TheNewWindowTypeIsCopiedIntoTheProgramsOwnRecord) {
  kxtest::writeFile(help.htmlHelpFile, "help");
  html.newWindow = true;
  html.answer = 1;
  help.htmlHelp = html.entry();
  EXPECT_EQ(ShowHtmlHelp(help, 0, ui::HH_HELP_CONTEXT, 1102), 1);
  // The display is the last call, so the window type was registered before it. The topic opens in
  // NewWindow, although the record registered is named MyWindow.
  EXPECT_EQ(html.calls.back().path, help.htmlHelpFile + ">NewWindow");
  EXPECT_EQ(html.calls.back().data, 1102u);
  const HelpWindowType& r = html.registered;
  EXPECT_EQ(r.name, "MyWindow");
  EXPECT_EQ(r.caption, "Kivrel Acquisition Help");
  EXPECT_EQ(r.contents, help.contentsTarget);
  EXPECT_EQ(r.index, help.indexTarget);
  EXPECT_EQ(r.startPage, help.startPageTarget);
  EXPECT_EQ(r.home, help.homeTarget);
  EXPECT_EQ(r.jump1Text, "Web Site");
  EXPECT_EQ(r.jump1Url, "https://example.invalid/");
  EXPECT_EQ(r.jump2Text, "Upgrade Center");
  EXPECT_EQ(r.jump2Url, "https://example.invalid/upgrade");
}

TEST_F(HelpRequests, WithoutTheHelpFileHtmlHelpIsGivenUpForWinHelp) {
  help.htmlHelp = html.entry();  // answers 0, and there is no .CHM file
  RunHelpCommand(help, 0, kHelpContents);
  ASSERT_EQ(html.count(ui::HH_UNINITIALIZE), 1);
  for (const auto& call : html.calls) {
    if (call.command == ui::HH_UNINITIALIZE) {
      EXPECT_EQ(call.data, 77u) << "with the kept cookie";
    }
  }
  EXPECT_FALSE(help.htmlHelp);
  // Counted after HTML help was given up, so a single further call to the entry would show.
  const std::size_t htmlCalls = html.calls.size();
  RunHelpCommand(help, 0, kHelpMouse);
  EXPECT_EQ(html.calls.size(), htmlCalls) << "from now on only WinHelp";
  const auto requests = ui::RecordedHelpRequests();
  // The contents request that HTML help could not show is passed on to WinHelp, not lost, so there
  // are two requests.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].command, ui::HELP_CONTENTS);
  EXPECT_EQ(requests[1].command, ui::HELP_CONTEXT);
  EXPECT_EQ(requests[1].data, kHelpMouse);
}

TEST_F(HelpRequests, HowToUseHelpPrefersTheHtmlGuideWhileTheHelpFileExists) {
  kxtest::writeFile(help.htmlHelpFile, "help");
  html.answer = 1;
  help.htmlHelp = html.entry();
  RunHelpCommand(help, 0, kHelpHowToUse);
  // A single call means that no window type is queried or registered for the guide, and its path
  // carries no window name.
  ASSERT_EQ(html.calls.size(), 1u);
  EXPECT_EQ(html.calls[0].path, "HTMHLP98.CHM");
  EXPECT_EQ(html.calls[0].command, ui::HH_DISPLAY_TOC);
  EXPECT_TRUE(ui::RecordedHelpRequests().empty());

  // Unlike the contents and search requests, a 0 answer here ends HTML help even though the .CHM
  // exists.
  html.answer = 0;  // the guide cannot be shown: HTML help is given up
  RunHelpCommand(help, 0, kHelpHowToUse);
  EXPECT_FALSE(help.htmlHelp);
  const auto requests = ui::RecordedHelpRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, "WINHELP.HLP");
}

}  // namespace
}  // namespace kx::acq
