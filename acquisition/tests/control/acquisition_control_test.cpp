// Acquisition control without a device: the published header's length (255 records the first
// time, then the enabled channels), the remote modes as the start and the arm pass them on,
// and the 91x series' warning about a gain too high for burst
// sampling with several channels.
#include "acquisition/control/acquisition_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/tests/support/program_rig.h"

namespace kx::acq {
namespace {

std::vector<std::uint32_t> published;
std::uint32_t RecordPublished(const void*, std::uint32_t bytes) {
  published.push_back(bytes);
  return 0;
}

TEST(PublishedHeader, TheFirstCarriesAllRecordsThenTheEnabledChannels) {
  published.clear();
  ProgramState s;
  s.driver.set_acq_header = RecordPublished;
  s.scanOrder = {0, 1, 2};
  PublishFileHeader(s);
  PublishFileHeader(s);
  EXPECT_EQ(published, (std::vector<std::uint32_t>{110 + 36 * 255, 110 + 36 * 3}));
}

// The header's storage word keeps the remote modes in bits 12-15 (event on, storage on, event
// mode 2, storage mode 2): the start's digital-output bit counts a mode that is on (an event
// mode not on the letter-3 device), and the arm copies the four bits into storageFlags 4-7.
TEST(RemoteModes, TheHeaderBitsReachTheStartAndTheArm) {
  struct Case {
    const char* what;
    std::uint16_t storageOptions;
    bool letter3;
    bool on;
    std::uint8_t flags;  // from storageFlags 0x0B
  };
  const Case cases[] = {
      {"none", 0x0007, false, false, 0x0B},
      {"event mode 1", kStorageRemoteEventOn, false, true, 0x1B},
      {"event mode 1 on the letter-3 device", kStorageRemoteEventOn, true, false, 0x1B},
      {"event mode 2", kStorageRemoteEventOn | kStorageRemoteEventMode2, false, true, 0x5B},
      {"storage mode 2 on the letter-3 device", kStorageRemoteStorageOn | kStorageRemoteStorageMode2, true, true,
       0xAB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramState s;
    s.header.storageOptions = c.storageOptions;
    s.device.letters.groups.letter3Device = c.letter3;
    EXPECT_EQ(RemoteModeOn(s), c.on);
    EXPECT_EQ(RemoteStorageFlags(s, 0xFB), c.flags) << "the old mode bits are replaced";
  }
}

TEST(BurstGain, TooHighAGainWithSeveralChannelsIsReported) {
  struct Case {
    const char* what;
    bool burstOption;
    bool newerFirmware;
    std::vector<unsigned> channels;  // enabled, 0-based
    unsigned gainChannel;
    unsigned gainCode;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"gain code 5 on channel 2", true, false, {0, 1}, 1, 5,
       {"Channel 2 gain is too high for burst rate with multiple channels enabled."}},
      {"newer firmware: gain code 7 and the advice", true, true, {0, 3}, 3, 7,
       {"Channel 4 gain is too high for burst rate with multiple channels enabled.",
        "Reduce channel 4 gain or lower Edit Preferences Maximum Sample Rate to 900."}},
      {"newer firmware takes gain code 5", true, true, {0, 1}, 1, 5, {}},
      {"one channel only", true, false, {1}, 1, 5, {}},
      {"no burst option", false, false, {0, 1}, 1, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MessageRig messages;
    ProgramState s;
    s.device.letters = ClassifyDeviceLetter('G');
    s.device.featureFlagA = c.burstOption;
    s.versionDiffers = c.newerFirmware;
    for (unsigned channel : c.channels) {
      s.enabled[channel] = true;
      s.scanOrder.push_back(channel);
    }
    SetChannelGainCode(s.channels[c.gainChannel], c.gainCode);
    CheckBurstGain(s, 0);
    EXPECT_EQ(messages.texts(), c.boxes);
  }
}

}  // namespace
}  // namespace kx::acq
