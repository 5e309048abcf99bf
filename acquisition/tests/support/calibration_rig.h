// Test support for the calibration dialogs: four enabled 5 V bipolar channels with their default
// line, one of them current, the program's texts on a scripted host, and the boxes shown since
// the last look.
#pragma once

#include <string>
#include <vector>

#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/tests/support/program_rig.h"

namespace kx::acq::test {

// Four enabled 5 V bipolar channels with their default line, scanned in order.
inline void FourVoltChannels(ProgramState& s) {
  for (unsigned c = 0; c < 4; ++c) {
    s.enabled[c] = true;
    s.channels[c] = makeDefaultChannelRecord(static_cast<std::uint8_t>(c + 1));
    s.channels[c].gainRange = 0;
    s.channels[c].channelMode = 0;
    s.channels[c].calSlope = 10.0 / 16384;
    s.channels[c].calIntercept = 0;
  }
  s.scanOrder = {0, 1, 2, 3};
}

class CalibrationRig {
 public:
  explicit CalibrationRig(int current) {
    FourVoltChannels(s);
    cal.currentChannel = current;
    env.channelName = std::to_string(current + 1);
    env.context = CalibrationContext{UnitContext{false, 1000, 4}, false};
  }
  ChannelRecord& record() { return s.channels[static_cast<unsigned>(cal.currentChannel)]; }
  std::vector<std::string> newBoxes() {
    std::vector<std::string> t;
    for (std::size_t i = seen; i < rig.host.boxes().size(); ++i) t.push_back(rig.host.boxes()[i].request.text);
    seen = rig.host.boxes().size();
    return t;
  }

  MessageRig rig;
  ProgramState s;
  CalibrationState cal;
  CalibrationEnvironment env;
  std::size_t seen = 0;
};

}  // namespace kx::acq::test
