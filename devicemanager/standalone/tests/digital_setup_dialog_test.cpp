// The Digital Setup dialog against simulated instruments: a logger's bytes are read and written
// in memory and taken over with "G0"; a KX-418 gets the direction command.
#include "devicemanager/standalone/digital_setup_dialog.h"

#include <gtest/gtest.h>

#include "devicemanager/devices/device_queries.h"
#include "devicemanager/logger/digital_setup.h"
#include "devicemanager/standalone/tests/standalone_fixture.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"

namespace kx::dm::test {
namespace {

using DigitalSetupDialog = StandaloneFixture;
using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;

TEST_F(DigitalSetupDialog, ALoggerKeepsItsLinesInMemory) {
  SerialUnit& unit = serialLogger(kModel913);
  unit.with([](sim::UnitInstrument& i) { i.memory()[0x0611] = 0x80; return 0; });
  // Direction 0xFF (all inputs), default 0x80: line 3 becomes an output, line 1 starts high.
  host_.scriptDialog(Script(kDigitalSetupTemplate, {Click(kOutputButton + 3), Click(kHighButton + 1), "OK"}));
  host_.answerBox(ui::IDOK);
  RunDigitalSetup(0, setup_, state_, *transport_, queries_, entry_);

  const auto image = memory(unit);
  EXPECT_EQ(image[0x0610], 0xFB);
  EXPECT_EQ(image[0x0611], 0x81);
  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.commits(); }), 1);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, kDigitalSetupDone);
  const auto& shown = host_.dialogs().at(0).initial;
  EXPECT_EQ(shown.at(kInputButton + 1).check, ui::BST_CHECKED);
  EXPECT_EQ(shown.at(kLowButton + 1).check, ui::BST_CHECKED);
  EXPECT_EQ(shown.at(kHighButton + 8).check, ui::BST_CHECKED);
}

TEST_F(DigitalSetupDialog, RemoteInputsHoldTheirLinesOnALogger) {
  serialLogger(kModel913);
  setup_.config.firmwareRevision = 207;
  setup_.config.storageEnabled = 1;
  host_.scriptDialog(Script(kDigitalSetupTemplate, {"Cancel"}));
  RunDigitalSetup(0, setup_, state_, *transport_, queries_, entry_);
  const auto& shown = host_.dialogs().at(0).initial;
  EXPECT_FALSE(shown.at(kInputButton + 1).enabled);
  EXPECT_EQ(shown.at(kInputButton + 1).check, ui::BST_UNCHECKED);
  EXPECT_TRUE(shown.at(kInputButton + 2).enabled);
}

TEST_F(DigitalSetupDialog, AKx418TakesTheDirectionCommand) {
  SerialUnit& unit = serialLogger(4180, "12");
  const auto before = memory(unit);
  host_.scriptDialog(Script(kDigitalSetupTemplate, {Expect(kLineLabel + 1, "0"), Click(kInputButton + 1), Click(kInputButton + 5), "OK"}));
  host_.answerBox(ui::IDOK);
  RunDigitalSetup(0, setup_, state_, *transport_, queries_, entry_);

  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.digitalDirection(); }), 0x11);
  EXPECT_EQ(memory(unit), before);
  EXPECT_NE(transcript(unit).find("d11"), std::string::npos);
}

// "Successfully completed" means the instrument holds the lines the user chose: a logger that
// did not take the writes, or an Ethernet instrument that cannot be reached, is reported, the
// dialog stays open with the choice, and nothing is taken over.
TEST_F(DigitalSetupDialog, LinesTheInstrumentDidNotTakeAreReportedNotDone) {
  struct Case {
    const char* name;
    int model;
    bool refused;  // the instrument has gone since the list was made
  };
  for (const Case& c : {Case{"logger that does not take its memory writes", kModel913, false},
                        Case{"logger whose connection is refused", kModel913, true},
                        Case{"KX-418 whose connection is refused", 4180, true}}) {
    SCOPED_TRACE(c.name);
    const std::size_t firstBox = host_.boxes().size();
    TcpUnit& unit = tcpLogger(c.model);
    unit.with([](sim::UnitInstrument& i) {
      i.faults().add({.kind = sim::FaultKind::MuteAfterEcho, .letter = 'W'});
      return 0;
    });
    const auto before = memory(unit);
    if (c.refused) tcp_.reset();
    host_.scriptDialog(Script(kDigitalSetupTemplate, {Click(kOutputButton + 3), Click(kInputButton + 4), "OK", "Cancel"}));
    RunDigitalSetup(0, setup_, state_, *transport_, queries_, entry_);

    ASSERT_GT(host_.boxes().size(), firstBox);
    EXPECT_EQ(host_.boxes().back().request.text, kCommunicationError);
    for (std::size_t b = firstBox; b < host_.boxes().size(); ++b)
      EXPECT_NE(host_.boxes()[b].request.text, kDigitalSetupDone);
    if (!c.refused) {
      EXPECT_EQ(memory(unit), before);
      EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.commits(); }), 0);  // no "G0"
    }
  }
}

}  // namespace
}  // namespace kx::dm::test
