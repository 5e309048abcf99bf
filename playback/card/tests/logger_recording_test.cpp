// A recording the stand-alone logger made on its card, uploaded by the device manager, as the
// memory-card edition shows it: every scan the instrument took, with its words and at the time
// the instrument took it (the second it fell in), for a complete recording, a circular one that
// wrapped (stopped, and still recording), one of a scan every 1.5 seconds and one with the
// storage input.
#include <gtest/gtest.h>

#include <cmath>

#include "devicemanager/card/card_range.h"
#include "devicemanager/card/card_upload.h"
#include "devicemanager/card/tests/support/image_reader.h"
#include "playback/card/card_time.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/file/sample_reader.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "sim/card_recorder.h"
#include "sim/testing/logger_memory.h"

namespace kx::pb::card::test {
namespace {

constexpr std::int64_t kClock = 1700000000;

using LoggerRecordingTest = CardFileTest;

TEST_F(LoggerRecordingTest, TheEditionShowsEveryScanTheLoggerTookAtItsTime) {
  struct Case {
    const char* what;
    sim::LoggerConfiguration c;
    std::int64_t space;
    std::uint32_t startMs, recordMs;  // the clock's part second at "s3"; the time recorded
    // How much earlier than taken a scan may be shown: less than the second it fell in; for a
    // ring that wrapped less than two, as its oldest scan lies inside the second of its start time.
    double early = 1;
    bool stopped = true;  // else uploaded while the logger still records
  };
  // 14400 / (burst + 1) ticks a second, (list length + divider) ticks a scan; the interval the
  // host wrote is the scan's.
  const std::vector<Case> cases = {
      {"two inputs, 100 scans a second", {{0x0002, 0x004B}, false, 142, 0, false, 0.01}, 1 << 20, 300, 10000},
      {"circular, wrapped", {{0x0000, 0x0001, 0x0002}, false, 142, 0, false, 145 / 14400.0}, 1536 + 6 * 500, 700, 12000, 2},
      {"a scan every 1.5 s", {{0x0003}, false, 21599, 0, false, 1.5}, 1 << 20, 500, 30000},
      {"storage input", {{0x0001, 0x0010}, true, 142, 0, true, 0.01}, 1 << 20, 0, 5000},
      {"circular, still wrapping", {{0x0000, 0x0001, 0x0002}, false, 142, 0, false, 145 / 14400.0}, 1536 + 6 * 500,
       700, 12000, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::UnitInstrument unit = sim::StandAloneLogger(kClock, c.c, c.space);
    const sim::LoggerSetup setup = sim::LoggerSetupOf(unit.memory());
    sim::Advance(unit, c.startMs, c.startMs == 0 ? 1 : c.startMs);
    sim::Feed(unit, std::string(1, '\0') + "s3");
    sim::Advance(unit, c.recordMs);
    sim::Feed(unit, std::string(1, '\0') + (c.stopped ? "s0" : "Z0"));
    const std::uint64_t taken = unit.scansRecorded();  // from the whole second after "s3"
    const sim::CardImageSpec card = *unit.card().volume;

    dm::test::ImageReader image(unit.card().image);
    const std::uint32_t address = sim::CardImageFileAddress(card, card.files.size() - 1);
    const auto info = dm::ReadCardFileInfo(image.reader(), address).info;
    ASSERT_TRUE(info.has_value());
    const dm::CardFileRange range = dm::CardFileRangeOf(*info, card.files.back().savedUtc);
    const dm::CardSelection selection =
        dm::SelectCardRange(*info, range, range.start, range.end, info->remoteStorage ? 100.0 : std::optional<double>{});
    const auto [result, out] = image.upload(address, *info, selection, info->remoteStorage);
    ASSERT_EQ(result, dm::UploadResult::Done);
    pb::test::WriteBytes("UP.KVD", out);

    ASSERT_EQ(OpenFileLayer(state, "UP.KVD"), 0) << LastBox();
    const std::uint64_t ring = (c.space - 1536) / (2 * setup.listLength);
    const std::uint64_t held = std::min(taken, ring);
    const std::uint64_t first = taken - held;  // the oldest scan the card holds
    ASSERT_EQ(state.totalScans(), held);
    SampleBlockBuffer buffer;
    TimePositions positions(state);
    const unsigned n = setup.listLength;
    std::size_t wrong = 0, late = 0;
    // A ring still wrapping is copied as one: its oldest scan at its write position.
    const std::uint64_t oldest = RecordingState(state) == kCardWrapping ? WritePosition(state) % held : 0;
    for (std::uint64_t k = 0; k < held; ++k) {
      const auto at = static_cast<std::int64_t>((oldest + k) % held * n);
      for (unsigned ch = 0; ch < n; ++ch)
        if (SampleWordAt(state, buffer, at + ch) != sim::LoggerSample(setup.inputs[ch], first + k) && ++wrong < 4)
          ADD_FAILURE() << "scan " << k << " channel " << ch;
      const double took = kClock + (c.startMs > 0 ? 1 : 0) + setup.scanMs(first + k) / 1000.0;
      const std::uint32_t shown = SampleToTime(state, positions, at);
      if (!(shown > took - c.early && shown <= took + 1e-6) && ++late < 4)
        ADD_FAILURE() << "scan " << k << " shown at " << shown - kClock << " s, taken at " << took - kClock << " s";
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(late, 0u);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    CloseFileLayer(state);
  }
}

}  // namespace
}  // namespace kx::pb::card::test
