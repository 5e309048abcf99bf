// Card recording start and stop, formatting, and the opening of the card's file list, against
// scripted instrument replies.
#include <gtest/gtest.h>

#include "devicemanager/card/card_control.h"
#include "devicemanager/card/card_listing.h"
#include "devicemanager/card/card_queries.h"
#include "devicemanager/card/tests/support/scripted_instrument.h"
#include "sim/card_image.h"

namespace kx::dm {
namespace {

// Runs the card's start and stop, format and listing functions against a ScriptedInstrument and
// checks both what the user is told and what the instrument is sent. Each table row gives the
// replies by command name and the expected outcome; the loop builds a fresh instrument for it, so
// no replies, messages or sent commands carry over between rows. controlIo joins the instrument's
// exchanger, message log and scripted answers into the interface the control functions take, while
// the listing tests pass the exchanger and a message callback directly. The listing tests also
// need a card image, built from threeFiles.
CardControlIo controlIo(test::ScriptedInstrument& s) {
  return {s.exchanger(), [&s](const std::string& t, const std::string& c) { s.message(t, c); },
          [&s](const std::string& t, const std::string& c) { return s.ask(t, c); }};
}

// Compares whole command texts, so a longer command that merely starts with the same letters does
// not count.
bool sent(const test::ScriptedInstrument& s, const std::string& command) {
  const auto texts = s.commandTexts();
  return std::find(texts.begin(), texts.end(), command) != texts.end();
}

// The trailing space belongs to the expected text, since the questions are compared exactly.
const std::string kStart = "Do you want to Start Recording to SD Memory? ";
const std::string kStop = "Do you want to Stop Recording to SD Memory? ";

// Follows the order of the checks: card presence by Z5, card status by Z0, recording state by A5,
// then the question and the command. A row that fails at one check expects no question and no
// command, whatever its later replies say.
TEST(CardRecordingToggle, ByCardAndRecordingState) {
  // The fields up to yes are the inputs and the script; those from end on are what the call must
  // produce. A message shown with a caption is expected as caption|text, one without a caption as
  // the text alone.
  struct Case {
    // "A5" replies in turn: the state before, and after a start or stop command the state then.
    const char* what; double firmware; const char* z5; const char* z0; std::deque<std::string> a5; bool stop; bool yes;
    CardControlEnd end; std::vector<std::string> messages; std::vector<std::string> questions;
    const char* command;  // "s3", "s0" or "" for none
  };
  const std::string error = kErrorCommunicating;
  // The first Z0 field decides whether the card can be used: -1 is an invalid format, 0 is no
  // card, 2048 still counts as full and 2049 is the first value that lets a recording start. A
  // reply of five fields instead of six is a communication error. Asking for a state the
  // instrument is already in, such as a start with A5 at "1", ends without question, message or
  // command.
  const std::vector<Case> cases = {
      {"Z0 of five fields", 2.04, "", "5000 0 0 0 0", {"0"}, false, true, CardControlEnd::CommunicationError,
       {error}, {}, ""},
      {"no card by Z5", 2.07, "0", "5000 0 0 0 0 0", {"0"}, false, true, CardControlEnd::Release,
       {"No SD Memory card detected."}, {}, ""},
      {"Z5 unreadable", 2.07, "x", "5000 0 0 0 0 0", {"0"}, false, true, CardControlEnd::CommunicationError,
       {error}, {}, ""},
      {"unusable format", 2.04, "", "-1 0 0 0 0 0", {"0"}, false, true, CardControlEnd::ReleaseAndRefresh,
       {"Format SD Card|SD Memory card has invalid format.  Please format SD and try again."}, {}, ""},
      {"no card by Z0", 2.07, "1", "0 0 0 0 0 0", {"0"}, false, true, CardControlEnd::ReleaseAndRefresh,
       {"Format SD Card|No SD Memory card detected."}, {}, ""},
      {"full at 2048", 2.07, "1", "2048 0 0 0 0 0", {"0"}, false, true, CardControlEnd::ReleaseAndRefresh,
       {"SD Memory Card Full|SD Memory card is full."}, {}, ""},
      {"start at 2049", 2.07, "1", "2049 0 0 0 0 0", {"0", "1"}, false, true, CardControlEnd::ReleaseAndRefresh,
       {}, {kStart}, "s3"},
      {"start the instrument did not take", 2.07, "1", "9999 0 0 0 0 0", {"0"}, false, true,
       CardControlEnd::ReleaseAndRefresh, {kRecordingNotStarted}, {kStart}, "s3"},
      {"start, state unanswered after", 2.07, "1", "9999 0 0 0 0 0", {"0", ""}, false, true,
       CardControlEnd::ReleaseAndRefresh, {kRecordingNotStarted}, {kStart}, "s3"},
      {"start declined", 2.07, "1", "9999 0 0 0 0 0", {"0"}, false, false, CardControlEnd::ReleaseAndRefresh, {},
       {kStart}, ""},
      {"start while recording", 2.07, "1", "9999 0 0 1 1 0", {"1"}, false, true,
       CardControlEnd::ReleaseAndRefresh, {}, {}, ""},
      {"stop while recording", 2.07, "1", "9999 0 0 1 1 0", {"1", "0"}, true, true,
       CardControlEnd::ReleaseAndRefresh, {}, {kStop}, "s0"},
      {"stop the instrument did not take", 2.07, "1", "9999 0 0 1 1 0", {"1"}, true, true,
       CardControlEnd::ReleaseAndRefresh, {kRecordingNotStopped}, {kStop}, "s0"},
      {"stop while idle", 2.07, "1", "9999 0 0 0 0 0", {"0"}, true, true, CardControlEnd::ReleaseAndRefresh, {},
       {}, ""},
      {"error state", 2.07, "1", "9999 0 0 0 0 0", {"X"}, false, true, CardControlEnd::ReleaseAndRefresh,
       {"The KX913 is in an error condition, please reset hardware. "}, {}, ""},
      {"A5 unanswered", 2.07, "1", "9999 0 0 0 0 0", {""}, false, true, CardControlEnd::CommunicationError,
       {error}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScriptedInstrument s;
    s.replies = {{"Z5", {c.z5}}, {"Z0", {c.z0}}, {"A5", c.a5}};
    s.answers = {c.yes};
    EXPECT_EQ(ToggleCardRecording(controlIo(s), c.stop, c.firmware), c.end);
    EXPECT_EQ(s.messages, c.messages);
    EXPECT_EQ(s.questions, c.questions);
    // Both commands are checked on every row, so sending the opposite one fails too, and a row
    // with an empty command requires that neither was sent.
    EXPECT_EQ(sent(s, "s3"), std::string(c.command) == "s3");
    EXPECT_EQ(sent(s, "s0"), std::string(c.command) == "s0");
    // Z5 is expected only from firmware above 2.045. The limit lies between revisions 2.04 and
    // 2.05, so no revision has to compare equal to it as a floating-point value.
    EXPECT_EQ(s.asked["Z5"] > 0, c.firmware > 2.045);
  }
}

// Unlike a recording start, formatting goes ahead on a card whose Z0 begins with -1, since that is
// the card that needs it. Only a missing card or an unreadable status stops it before the
// question. Success, failure and refusal all end in Release, so the message alone tells them
// apart: "V" means completed, "X" failed.
TEST(CardFormat, ByCardStateAndAnswer) {
  const std::string question =
      "Format SD Card|Formatting the SD card will delete all files on the SD card.  Are you sure you want to "
      "format the SD card?";
  struct Case {
    const char* what; const char* z0; bool yes; const char* fx; CardControlEnd end;
    std::vector<std::string> questions; std::vector<std::string> messages; bool formatSent;
  };
  const std::vector<Case> cases = {
      {"no card", "0 0 0 0 0 0", true, "V", CardControlEnd::Release, {}, {"Format SD Card|No SD card detected."},
       false},
      {"formatted", "9999 0 0 0 0 0", true, "V", CardControlEnd::Release, {question},
       {"Format SD Card|Formatting completed."}, true},
      {"unusable card formatted", "-1 0 0 0 0 0", true, "V", CardControlEnd::Release, {question},
       {"Format SD Card|Formatting completed."}, true},
      {"locked", "9999 0 0 0 0 0", true, "X", CardControlEnd::Release, {question},
       {"Format SD Card|Formatting failed.  Memory card may be locked, full or damaged."}, true},
      {"declined", "9999 0 0 0 0 0", false, "V", CardControlEnd::Release, {question}, {}, false},
      {"no status", "1 2", true, "V", CardControlEnd::CommunicationError, {}, {kErrorCommunicating}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScriptedInstrument s;
    s.replies = {{"Z0", {c.z0}}, {"FX", {c.fx}}};
    s.answers = {c.yes};
    EXPECT_EQ(FormatCard(controlIo(s)), c.end);
    EXPECT_EQ(s.questions, c.questions);
    EXPECT_EQ(s.messages, c.messages);
    EXPECT_EQ(sent(s, "FX"), c.formatSent);
    // The check above looks at the command's text anywhere in the log; this one also fixes its
    // second member and requires that nothing is sent after it.
    if (c.formatSent) {
      EXPECT_EQ(s.sent.back(), (InstrumentCommand{"FX", -1}));
    }
  }
}

// Describes a card of the given volume kind with three files, LOG00000 to LOG00002 with extension
// KVD, each holding three bytes. The tests vary only the kind, so a differing file count comes
// from how the listing treats that kind.
sim::CardImageSpec threeFiles(int kind) {
  sim::CardImageSpec spec;
  spec.volumeKind = kind;
  for (int i = 0; i < 3; ++i) spec.files.push_back({"LOG0000" + std::to_string(i), "KVD", 1600000000, {1, 2, 3}});
  return spec;
}

// The checks run in the order firmware, Z5, Z0, and the first that fails gives the only message.
// An unreadable reply leaves close false, so the file list window stays open with no rows, while
// old firmware, a missing card or a bad format closes it. Only the bad format also sets
// releaseFirst.
TEST(CardListing, ChecksBeforeTheCardIsRead) {
  struct Case {
    const char* what; double firmware; const char* z5; const char* z0; bool close, release;
    std::vector<std::string> messages; bool cardRead;
  };
  const std::vector<Case> cases = {
      {"firmware 2.04", 2.04, "1", "9999 0 0 0 0 0", true, false,
       {"This feature is only supported on Firmware revision 2.05 and higher."}, false},
      {"no card", 2.05, "0", "9999 0 0 0 0 0", true, false, {"No Memory card is detected."}, false},
      {"presence unreadable", 2.05, "?", "9999 0 0 0 0 0", false, false, {kErrorCommunicating}, false},
      {"status unreadable", 2.05, "1", "", false, false, {kErrorCommunicating}, false},
      {"not formatted", 2.05, "1", "-5 0 0 0 0 0", true, true, {"Memory card is not formatted properly."}, false},
      {"good card", 2.05, "1", "9999 0 0 0 0 0", false, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScriptedInstrument s;
    s.replies = {{"Z5", {c.z5}}, {"Z0", {c.z0}}};
    s.image = sim::BuildCardImage(threeFiles(1));
    const CardListing listing = ReadCardListing(s.exchanger(), [&s](const std::string& t) { s.message(t); },
                                                c.firmware);
    EXPECT_EQ(listing.close, c.close);
    EXPECT_EQ(listing.releaseFirst, c.release);
    EXPECT_EQ(s.messages, c.messages);
    // m0 is asked only once the card's blocks are being read, so its count shows whether the
    // checks let the listing get that far.
    EXPECT_EQ(s.asked["m0"] > 0, c.cardRead);
    EXPECT_EQ(listing.files.size(), c.cardRead ? 3u : 0u);
    // Old firmware is refused before anything goes to the instrument, not even Z5.
    if (c.firmware < 2.045) {
      EXPECT_TRUE(s.sent.empty());
    }
  }
}

// Kinds 1 and 2 list the three files. Kinds 0 and 5 list none and give no message, but they differ
// in tailRead: kind 0 still reads the block at 0x200 last, kind 5 does not.
TEST(CardListing, FilesByVolumeKind) {
  struct Case { int kind; std::size_t files; bool tailRead; };
  for (const Case& c : {Case{0, 0, true}, Case{1, 3, true}, Case{2, 3, true}, Case{5, 0, false}}) {
    SCOPED_TRACE(c.kind);
    test::ScriptedInstrument s;
    s.replies = {{"Z5", {"1"}}, {"Z0", {"9999 0 0 0 0 0"}}};
    s.image = sim::BuildCardImage(threeFiles(c.kind));
    const CardListing listing = ReadCardListing(s.exchanger(), [&s](const std::string& t) { s.message(t); }, 2.07);
    EXPECT_EQ(listing.files.size(), c.files);
    EXPECT_EQ(s.commandTexts().front(), "Z5");
    // After Z5 and Z0, the third command sets card address 0, the boot block.
    EXPECT_EQ(s.commandTexts()[2], "e00000000");
    // The address is hexadecimal: 0x200 is 512, the block right after the boot block. It is looked
    // for second to last because one more command follows the address. The size test comes first,
    // as the unsigned subtraction would wrap on a shorter log.
    const bool tail = s.sent.size() >= 2 && s.sent[s.sent.size() - 2].text == "e00000200";
    EXPECT_EQ(tail, c.tailRead);
    EXPECT_TRUE(s.messages.empty());
  }
}

// An empty list also results from volume kinds 0 and 5, but here the failed transfer is reported
// once. close stays false, so the window remains open with Upload disabled.
TEST(CardListing, UnreadableBootBlockGivesAnEmptyList) {
  test::ScriptedInstrument s;
  s.replies = {{"Z5", {"1"}}, {"Z0", {"9999 0 0 0 0 0"}}};
  s.image = sim::BuildCardImage(threeFiles(1));
  s.unreadable = {0};
  const CardListing listing = ReadCardListing(s.exchanger(), [&s](const std::string& t) { s.message(t); }, 2.07);
  EXPECT_TRUE(listing.files.empty());
  EXPECT_FALSE(listing.close);
  EXPECT_EQ(s.messages, std::vector<std::string>{"MMC Block transfer not completed successfully."});
}

}  // namespace
}  // namespace kx::dm
