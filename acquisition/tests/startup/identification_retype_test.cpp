// The identified device code re-types a device of the standard stream whose configured letter
// said otherwise: the model in the title, the groups, and the rate limits that go with them.
#include <gtest/gtest.h>

#include <string>

#include "acquisition/device/device_groups.h"
#include "acquisition/startup/startup.h"

namespace kx::acq {
namespace {

// Each row takes a configured letter, applies an identified code and checks which of title, groups
// and limits follow. The Ethernet row and the '-' row keep their title and gain neither group
// whatever the code says, yet they still get the aggregate rate of the ordinary devices.
TEST(IdentificationRetype, TheIdentifiedCodeSetsModelGroupsAndRateLimits) {
  struct Case {
    const char* what;
    std::uint8_t letter;
    bool ethernet;
    std::uint8_t code;
    const char* title;
    bool selectable, t0;
    std::uint16_t divisor;  // from the parameter file's 5
    // The T0 rows expect the 0 of a fresh ProgramState, since the call leaves their rate alone.
    double displayRate;     // 0: unchanged
  };
  const Case cases[] = {
      {"a '^' identified as ':' becomes T0: its divisor limits apply", '^', false, ':', "KX-436 Acquisition", false, true,
       12288, 0},
      {"a '^' identified as '6' is the selectable model", '^', false, '6', "KX-431 Acquisition", true, false, 5, 1920},
      {"a '^' identified as itself stays", '^', false, '^', "KX-473 Acquisition", false, false, 5, 1920},
      {"a '6' identified as '^' is no longer selectable", '6', false, '^', "KX-473 Acquisition", false, false, 5, 1920},
      {"T0 over Ethernet is not re-typed", '^', true, ':', "KX-473 Acquisition", false, false, 5, 1920},
      {"a '^' identified as '0' is the KX-418, outside T0", '^', false, '0', "KX-418 Acquisition", false, false, 5, 1920},
      {"a ':' identified as itself keeps its T0 limits", ':', false, ':', "KX-473 Acquisition", false, true, 12288, 0},
      {"the KX-407 keeps its model", '-', false, '6', "KX-473 Acquisition", false, false, 5, 1920},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramState s;
    s.configuredLetter = c.letter;
    s.device.letters = ClassifyDeviceLetter(c.letter);
    s.device.isEthernet = c.ethernet;
    s.device.baudRate = 38400;
    // The same title for every letter, so a kept title shows as KX-473. The '6' to '^' row ends on
    // that title too; there the lost selectableModel is what proves the change.
    s.windowTitle = "KX-473 Acquisition";
    // 5 lies far below what T0 needs at 38400 baud, so a T0 row must see it raised to 12288 while
    // the others keep it.
    s.settings.sampleRateDivisorRead = 5;
    s.settings.sampleRateDivisor = 5;
    RetypeFromIdentification(s, c.code);
    EXPECT_EQ(s.windowTitle, c.title);
    EXPECT_EQ(s.device.groups().selectableModel, c.selectable);
    EXPECT_EQ(s.device.groups().t0Protocol, c.t0);
    EXPECT_EQ(s.settings.sampleRateDivisor, c.divisor) << "14745600 / (38400 x 0.03125) = 12288";
    EXPECT_EQ(s.settings.maximumAggregateRate, c.displayRate) << "38400 x 0.05";
  }
}

}  // namespace
}  // namespace kx::acq
