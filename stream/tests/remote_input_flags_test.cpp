// Event-mark flags of the samples stored from the simulated instruments' streams: a stored scan
// carries both flag bits exactly where the instrument's event input was active, when the family's
// digital bits are the samples' flags (always for the T0 family; in a remote mode for the 91x
// series, whose inputs then take the place of its first word's two lowest data bits), and nowhere
// else, whatever the data of the first word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/family_profile.h"
#include "sim/instrument.h"
#include "stream/tests/support/decoder_rig.h"

namespace kx::stream::testing {
namespace {

constexpr uint8_t kRemoteEvents = 0x10, kRemoteStorage = 0x20, kRemoteStorageMode2 = 0x80;

struct FlagCase {
  const char* name;
  char code;
  uint8_t storageFlags;  // the remote modes
  bool remoteInputs;     // the instrument's remote inputs are set up for use
  bool eventsAreMarks;   // the instrument's events are the samples' event marks
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class RemoteInputFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(RemoteInputFlags, MarkExactlyTheScansTheInstrumentsInputMarked) {
  const FlagCase& c = GetParam();
  const std::vector<uint32_t> events = {5, 17};
  constexpr uint32_t kScans = 40;
  constexpr uint16_t kChannels = 2;

  // The instrument's default signals: channel 0 is a ramp whose every value has other low bits.
  sim::Instrument instrument(*sim::profileFor(static_cast<uint8_t>(c.code)));
  instrument.setChannelCount(kChannels);
  instrument.setScanRate(1000);
  instrument.setRemoteInputs(c.remoteInputs);
  for (uint32_t n : events) instrument.setEventInputAt(n);
  std::vector<uint8_t> echo, stream;
  const std::string start = std::string(1, '\0') + "S1";
  instrument.receive({reinterpret_cast<const uint8_t*>(start.data()), start.size()}, echo);
  instrument.advance(kScans, stream);
  ASSERT_EQ(stream.size(), kScans * 2 * kChannels);

  DecoderRig rig;
  rig.attach(static_cast<uint8_t>(c.code), kChannels, {kMethodLast, kMethodLast});
  ControlBlock& v = rig.view();
  v.sampleFlagMask = 3;
  v.storageFlags = c.storageFlags;
  v.controlFlags = static_cast<uint8_t>(v.controlFlags | ControlFlag::RECORDING);  // acquiring
  rig.feed(stream);

  // Each scan is stored once the next one begins: all but the last.
  ASSERT_EQ(v.writeIndex, (kScans - 1) * kChannels);
  std::vector<uint32_t> marked;
  for (uint32_t k = 0; k + 1 < kScans; ++k) {
    const std::vector<int16_t> scan = rig.samples(k * kChannels, kChannels);
    if ((scan[0] & 3) == 3) marked.push_back(k);
    EXPECT_EQ(scan[1] & 3, scan[0] & 3) << "scan " << k << ": every sample carries the scan's flags";
  }
  EXPECT_EQ(marked, c.eventsAreMarks ? events : std::vector<uint32_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Families, RemoteInputFlags,
    ::testing::Values(FlagCase{"T0", ':', 0, false, true},
                      FlagCase{"T0RemoteStorage", ':', kRemoteStorage, false, true},
                      FlagCase{"T0RemoteEvents", ':', kRemoteEvents, false, true},
                      FlagCase{"G", 'G', 0, false, false},
                      FlagCase{"GInputsInUse", 'G', 0, true, false},
                      FlagCase{"GRemoteStorage", 'G', kRemoteStorage, true, true},
                      FlagCase{"GRemoteStorage0", 'G', kRemoteStorage | kRemoteStorageMode2, true, true},
                      FlagCase{"GRemoteEvents", 'G', kRemoteEvents, true, true},
                      FlagCase{"IRemoteStorage", 'I', kRemoteStorage, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::stream::testing
