// The card program's window rig.
#include "playback/kpvcard/tests/support/card_window_rig.h"

#include "playback/kpvcard/card_program.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {

void CardWindowRig::SetUp() {
  WindowRig::SetUp();
  WriteParameterFile();
}

void CardWindowRig::Write(const CardRecording& r) {
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.recordingState = r.state;
  f.dataBytes = r.dataBytes;
  f.samples = CardSamples(kN, r.scans);
  f.writePosition = r.writePosition;
  f.interval = r.interval;
  f.channelModes = r.channelModes;
  f.stopTime = r.state == 0x00 || r.state == 0xC0 ? f.startTime + r.scans : 0;
  WriteCardFixture("CARD0001.KVD", f);
}

CardFixture CardWindowRig::UnmarkedRecording() {
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.samples = CardSamples(kN, 400);
  for (unsigned s = 0; s < 400; ++s) f.samples[kN * s + 3] = 0;
  f.stopTime = f.startTime + 400;
  return f;
}

void CardWindowRig::Open(std::vector<std::string> arguments) {
  arguments.push_back("CARD0001.KVD");
  ASSERT_NE(Start(arguments, CardProgramEdition()), 0u);
  ASSERT_TRUE(p().fileOpen) << LastBox();
}

void CardWindowRig::Close() {
  ui::DestroyWindow(window);
  window = 0;
  Pump();
}

}  // namespace kx::pb::card::test
