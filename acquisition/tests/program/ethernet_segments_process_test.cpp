// The time axis of a file recorded in segments over the Ethernet road, for the T0 family and the
// 91x series: Record, Stop, a pause and Record again, as a user does; or an instrument that drops
// its link while it records and is found again by the device restart the lost link's alarm runs;
// also with the instrument's input in charge of the storage (a remote-storage mode).
// Each segment's scans must take the times they were recorded at (segment_times.h).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "acquisition/ids/command_ids.h"
#include "acquisition/status/alarms.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/ethernet_road_rig.h"
#include "acquisition/tests/support/segment_times.h"

namespace kx::acq {
namespace {

using test::NowSeconds;
using test::Segment;

enum class Pause { stopAndRecord, linkLost };

struct SegmentsCase {
  const char* name;
  const char* code;  // the instance: 600-639 the T0 family, 640-669 the 91x series
  char family;
  Pause pause;
  bool remoteStorage = false;  // Remote Storage 1 switched on before the first Record
};

constexpr std::uint32_t kPauseSeconds = 4;  // between a Stop and the next Record
constexpr std::uint32_t kRefusedMs = 3000;  // the lost instrument takes no connection this long

class EthernetSegments : public test::EthernetRoad, public ::testing::WithParamInterface<SegmentsCase> {
 protected:
  EthernetSegments() : EthernetRoad(GetParam().code, GetParam().family) {}
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }
  bool storing() {
    const std::uint8_t flags = atomicControlFlags(cb()).load();
    return (flags & ControlFlag::RECORDING) && !(flags & ControlFlag::ARM);
  }
  bool recording() { return (atomicControlFlags(cb()).load() & ControlFlag::RECORDING) != 0; }
  void record(Segment& s) {
    s.begins = NowSeconds();
    command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return storing(); })) << Record();
    s.begun = NowSeconds();
    ASSERT_TRUE(advances(400)) << Record();
  }
  void stop(Segment& s) {
    s.ends = NowSeconds();
    command(kCmdStop);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !recording(); })) << Record();
    s.ended = NowSeconds();
  }
  void stopAndRecord(std::vector<Segment>& segments) {
    segments.resize(3);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (i > 0) {
        const std::uint32_t resume = segments[i - 1].ended + kPauseSeconds + 1;
        ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return NowSeconds() >= resume; }));
      }
      ASSERT_NO_FATAL_FAILURE(record(segments[i]));
      ASSERT_NO_FATAL_FAILURE(stop(segments[i]));
    }
  }
  // One Record; the instrument drops its link and refuses connections for a while; the alarm the
  // lost link raises runs the device restart, which finds it again, and the scan goes on into
  // the file; then Stop.
  void linkLost(std::vector<Segment>& segments) {
    segments.resize(2);
    ASSERT_NO_FATAL_FAILURE(record(segments[0]));
    segments[0].ends = NowSeconds();
    instrument_.refuseFor(kRefusedMs);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !instrument_.connected(); }));
    segments[0].ended = NowSeconds();
    ASSERT_TRUE(ui::PostMessage(window_, ui::RegisterWindowMessage("KivrelAlarm"), kAlarmDeviceQuit, 0));
    segments[1].begins = segments[0].ends;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return instrument_.connectionsAccepted() >= 2; })) << Record();
    ASSERT_TRUE(advances(2)) << "the scan goes on after the reconnect: " << Record();
    segments[1].begun = NowSeconds();
    ASSERT_TRUE(advances(400)) << Record();
    ASSERT_NO_FATAL_FAILURE(stop(segments[1]));
  }
};

TEST_P(EthernetSegments, EachSegmentsScansTakeTheTimesTheyWereRecordedAt) {
  const SegmentsCase& c = GetParam();
  test::InstrumentSetup setup;
  setup.channels = 2;
  setup.sampleInterval = 0.01;
  ASSERT_NO_FATAL_FAILURE(prepare(0, setup));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(advances(200)) << "the scan runs: " << Record();
  // The instrument's remote inputs are set up for the mode, as the device manager's Remote Options
  // set them in its memory: a 91x instrument then carries their state, in the place of its first
  // word's two lowest data bits, which its ramp on channel 0 fills otherwise.
  if (c.remoteStorage) instrument_.with([](sim::Instrument& i) { i.setRemoteInputs(true); });
  // Taken before the Record posted after it.
  if (c.remoteStorage) command(kCmdRemoteStorage1);
  std::vector<Segment> segments;
  if (c.pause == Pause::stopAndRecord) {
    ASSERT_NO_FATAL_FAILURE(stopAndRecord(segments));
  } else {
    ASSERT_NO_FATAL_FAILURE(linkLost(segments));
  }
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); })) << Record();

  const test::ReadDataFile f = test::ReadDataFileAt(work_ / "RUN1.KVR");
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  if (c.remoteStorage) {
    std::ifstream in(work_ / "RUN1.KVR", std::ios::binary);
    std::uint16_t storageOptions = 0;
    in.seekg(108);
    in.read(reinterpret_cast<char*>(&storageOptions), 2);
    EXPECT_NE(storageOptions & 0x2000, 0) << "recorded in a remote-storage mode";
  }
  test::ExpectSegmentsTimed(f, segments, c.pause == Pause::stopAndRecord ? kPauseSeconds : 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, EthernetSegments,
                         ::testing::Values(SegmentsCase{"StopAndRecordT0", "626", ':', Pause::stopAndRecord},
                                           SegmentsCase{"StopAndRecordG", "656", 'G', Pause::stopAndRecord},
                                           SegmentsCase{"LinkLostT0", "627", ':', Pause::linkLost},
                                           SegmentsCase{"LinkLostG", "657", 'G', Pause::linkLost},
                                           SegmentsCase{"StopAndRecordRemoteStorageT0", "628", ':', Pause::stopAndRecord, true},
                                           SegmentsCase{"LinkLostRemoteStorageT0", "629", ':', Pause::linkLost, true},
                                           SegmentsCase{"StopAndRecordRemoteStorageG", "658", 'G', Pause::stopAndRecord, true},
                                           SegmentsCase{"LinkLostRemoteStorageG", "659", 'G', Pause::linkLost, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::acq
