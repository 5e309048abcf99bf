// Card functions on a simulated instrument through the command transport: start, stop and
// format by the card's status values, with the connection made and released around them.
#include "devicemanager/card/card_functions.h"

#include <gtest/gtest.h>

#include "testing/devicemanager/desk_fixture.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

// Runs the start, stop and format functions against simulated serial and TCP instruments and
// judges them by what the user and the instrument see. A test sets the card's state inside the
// unit, queues an answer for the question box, calls the function through transport_, and then
// compares the boxes shown, the instrument's state and whether the connection was released. The
// host's box list keeps growing during a test, so table-driven tests note its length before a case
// and read from there with boxTexts.
class CardFunctionsTest : public test::DeskFixture {
 protected:
  TMyGlobals serialEntry() {
    TMyGlobals e;
    e.portType = PORT_SERIAL;
    e.address = test::kComPort;
    e.addressText = std::to_string(test::kComPort);
    e.firmwareRevision = 2.07;
    return e;
  }
  // The boxes shown since the first `from`.
  std::vector<std::string> boxTexts(std::size_t from = 0) const {
    std::vector<std::string> texts;
    for (std::size_t i = from; i < host_.boxes().size(); ++i) {
      const auto& b = host_.boxes()[i];
      // A box without a caption yields its text alone, so the expected lists below also tell
      // captioned boxes from plain ones.
      texts.push_back(b.request.caption.empty() ? b.request.text : b.request.caption + "|" + b.request.text);
    }
    return texts;
  }
};

// Shared by the serial and the TCP units, so the two kinds of test differ in transport but not in
// instrument setup.
sim::UnitConfig standAlone() {
  sim::UnitConfig config;
  config.standAlone = true;
  return config;
}

TEST_F(CardFunctionsTest, StartAndStopFollowTheCardAndRecordingState) {
  struct Case {
    const char* what; bool present; std::int64_t space; bool recording; bool stop; int answer;
    std::vector<std::string> boxes; bool recordingAfter; bool refreshed;
  };
  // The space value selects the outcome: -1 is an unformatted card and 2048 still counts as full.
  // The refresh follows even a declined question or a full card, but not a missing card. Starting
  // while already recording asks nothing and leaves the recording running.
  const std::vector<Case> cases = {
      {"start", true, 500000, false, false, ui::IDYES, {"Do you want to Start Recording to SD Memory? "}, true, true},
      {"start declined", true, 500000, false, false, ui::IDNO, {"Do you want to Start Recording to SD Memory? "},
       false, true},
      {"stop", true, 500000, true, true, ui::IDYES, {"Do you want to Stop Recording to SD Memory? "}, false, true},
      {"start while recording", true, 500000, true, false, ui::IDYES, {}, true, true},
      {"no card", false, 0, false, false, ui::IDYES, {"No SD Memory card detected."}, false, false},
      {"card full", true, 2048, false, false, ui::IDYES, {"SD Memory Card Full|SD Memory card is full."}, false,
       true},
      {"card not formatted", true, -1, false, false, ui::IDYES,
       {"Format SD Card|SD Memory card has invalid format.  Please format SD and try again."}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t shown = host_.boxes().size();
    test::SerialUnit& unit = serialUnit(standAlone());
    unit.with([&](sim::UnitInstrument& i) {
      i.card().present = c.present;
      i.card().freeSpace = c.space;
      i.setRecording(c.recording);
    });
    // Queued for every case, including those where no question may appear; there the box
    // comparison shows that none was asked.
    host_.answerBox(c.answer);
    int refreshes = 0;
    CardRecordingFunction(*transport_, serialEntry(), 1, c.stop, [&] { ++refreshes; });
    EXPECT_EQ(boxTexts(shown), c.boxes);
    EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.recording(); }), c.recordingAfter);
    EXPECT_EQ(refreshes, c.refreshed ? 1 : 0);
    // Holds for refusals and declined questions as well as for completed commands.
    EXPECT_FALSE(comm_->PortOpen());
  }
}

TEST_F(CardFunctionsTest, SilentInstrumentLeavesThePortOpen) {
  test::SerialUnit& unit = serialUnit(standAlone());
  unit.with([](sim::UnitInstrument& i) {
    i.card().present = true;
    i.card().freeSpace = 500000;
    // Three cut replies use up the three tries that the Z0 count below confirms; with fewer faults
    // a later try could be answered and the error would not appear.
    i.faults().add({.kind = sim::FaultKind::CutReply, .letter = 'Z', .argument = '0', .count = 3});
  });
  int refreshes = 0;
  CardRecordingFunction(*transport_, serialEntry(), 1, false, [&] { ++refreshes; });
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error communicating with Device."});
  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) {
              return std::count(i.commands().begin(), i.commands().end(), "Z0");
            }),
            3);
  EXPECT_EQ(refreshes, 0);
  // Unlike the outcomes in the test above, a failed status query returns without closing the port
  // and without a refresh.
  EXPECT_TRUE(comm_->PortOpen());
}

TEST_F(CardFunctionsTest, FormatOverTcp) {
  struct Case { const char* what; bool present; bool locked; std::vector<std::string> boxes; };
  const std::string question =
      "Format SD Card|Formatting the SD card will delete all files on the SD card.  Are you sure you want to "
      "format the SD card?";
  for (const Case& c : {Case{"formatted", true, false, {question, "Format SD Card|Formatting completed."}},
                        Case{"locked", true, true,
                             {question, "Format SD Card|Formatting failed.  Memory card may be locked, full or damaged."}},
                        Case{"no card", false, false, {"Format SD Card|No SD card detected."}}}) {
    SCOPED_TRACE(c.what);
    const std::size_t shown = host_.boxes().size();
    test::TcpUnit& unit = tcpUnit(standAlone());
    unit.with([&](sim::UnitInstrument& i) {
      i.card().present = c.present;
      i.card().freeSpace = 500000;
      // A non-zero marker: a completed format sets it to 0, so 1234 afterwards proves that the
      // card was left alone.
      i.card().position = 1234;
      i.card().locked = c.locked;
    });
    // Dropping any link held beforehand makes the function open its own, so the check after the
    // call covers a connection it made itself.
    xport_.Disconnect();
    TMyGlobals entry;
    entry.portType = PORT_TCP;
    // The loopback address as a 32-bit number; the port goes in separately, as text.
    entry.address = 0x7F000001;
    entry.tcpPortText = std::to_string(unit.port());
    host_.answerBox(ui::IDYES);
    FormatCardFunction(*transport_, entry, 2);
    EXPECT_EQ(boxTexts(shown), c.boxes);
    // The locked card was confirmed by the user but still keeps its position, while the missing
    // card is reported before any question.
    EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.card().position; }),
              c.present && !c.locked ? 0u : 1234u);
    EXPECT_FALSE(xport_.Connected());
  }
}

TEST_F(CardFunctionsTest, AnEntryOfNeitherPortTypeIsRefused) {
  TMyGlobals entry;
  entry.portType = 0;
  // The last argument is the device number quoted in the message. No unit is set up, because the
  // entry is refused before an instrument is needed.
  FormatCardFunction(*transport_, entry, 3);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Invalid port type on Device 3"});
}

}  // namespace
}  // namespace kx::dm
