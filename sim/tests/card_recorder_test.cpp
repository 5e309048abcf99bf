// The stand-alone logger recording on its card: the file's header is the configured template
// with the instrument's own fields, its scans come at the rate the scan list, divider and burst
// give (whatever interval the template claims), one word per list entry with that input's signal;
// circular memory wraps round, stop-on-full memory ends the recording, and an empty list records
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "sim/card_recorder.h"
#include "sim/testing/logger_memory.h"
#include "sim/unit_instrument.h"

namespace kx::sim {
namespace {

const std::string kNul(1, '\0');
constexpr int64_t kClock = 1700000000;  // the logger's clock at the start, seconds since 1970

CardRecordingHeader HeaderOf(const std::vector<uint8_t>& file) {
  return *recordFromBytes<CardRecordingHeader>(std::span<const uint8_t>(file));
}

const std::vector<uint8_t>& LastFile(UnitInstrument& unit) {
  Feed(unit, kNul + "Z0");  // the card is brought up to date by its next command
  return unit.card().volume->files.back().bytes;
}

TEST(CardRecorderTest, AClosedFileHoldsTheConfiguredHeaderAndTheScansAtTheListsRate) {
  struct Case {
    const char* what;
    LoggerConfiguration c;
    std::vector<unsigned> inputs;  // per list entry, 0 the storage input
    uint32_t recordMs;
  };
  const std::vector<Case> cases = {
      // 2 + 142 ticks at 14400 Hz: 100 scans a second, though the template claims 0.02 s.
      {"two inputs", {{0x0002, 0x004B}, false, 142, 0, false, 0.02}, {3, 12}, 10000},
      // (3 + 7) x 16 ticks: 90 scans a second; the storage word (0x0010) last.
      {"remote storage", {{0x0010, 0x0005, 0x0010}, true, 7, 15}, {1, 6, 0}, 2500},
      {"one input, a scan a second", {{0x0000}, false, 14399, 0}, {1}, 4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitInstrument unit = StandAloneLogger(kClock, c.c);
    const LoggerSetup setup = LoggerSetupOf(unit.memory());
    EXPECT_EQ(Feed(unit, kNul + "s3" + kNul + "A5"), "s3A51");
    Advance(unit, c.recordMs);
    Feed(unit, kNul + "s0");
    const std::vector<uint8_t>& file = LastFile(unit);
    const CardRecordingHeader h = HeaderOf(file);
    const unsigned n = static_cast<unsigned>(c.inputs.size());
    ASSERT_EQ(h.fixed.headerSize, CARD_HEADER_BYTES);
    EXPECT_EQ(h.endMark, HEADER_END_MARK);
    EXPECT_EQ(cardChannelCount(h), n);
    EXPECT_EQ(cardRecordingState(h), kCardComplete);
    EXPECT_EQ(h.fixed.sampleInterval, c.c.claimedInterval);  // the template's, as configured
    EXPECT_EQ(h.fixed.startTime, kClock);
    EXPECT_EQ(h.fixed.stopTime, kClock + c.recordMs / 1000);
    const uint64_t scans = static_cast<uint64_t>(c.recordMs / setup.scanMs(1)) + 1;
    EXPECT_EQ(h.fixed.dataBytes, scans * 2 * n);
    EXPECT_EQ(file.size(), CARD_HEADER_BYTES + h.fixed.dataBytes);
    EXPECT_EQ(cardWritePosition(h), scans);
    EXPECT_EQ(hasEventMarkerChannel(h), c.c.storage);
    for (unsigned i = 0; i < n; ++i) {
      if (c.inputs[i] == 0) continue;
      EXPECT_EQ(h.channels[i].physicalChannel, c.inputs[i]);
      EXPECT_EQ(h.channels[i].calSlope, 0.5 + i);
      EXPECT_EQ(std::string(h.channels[i].unitTag, 4), "mV  ");
    }
    size_t wrong = 0;
    for (uint64_t k = 0; k < scans; ++k)
      for (unsigned i = 0; i < n; ++i)
        if (*loadLe<int16_t>(file, CARD_HEADER_BYTES + 2 * (k * n + i)) != LoggerSample(c.inputs[i], k)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    // The card's status follows: no file open, the free space less the file.
    EXPECT_EQ(Feed(unit, kNul + "Z0"), "Z0" + std::to_string((1 << 20) - file.size()) + " 0 0 0 0 0");
  }
}

TEST(CardRecorderTest, WhileRecordingTheFileGrowsAndStatusFollows) {
  UnitInstrument unit = StandAloneLogger(kClock, {{0x0000, 0x0001}, false, 142, 0});  // 100 scans a second
  Feed(unit, kNul + "s3");
  Advance(unit, 1000);
  const CardRecordingHeader h = HeaderOf(LastFile(unit));
  EXPECT_EQ(cardRecordingState(h), kCardGrowing);
  EXPECT_EQ(cardWritePosition(h), 101u);
  EXPECT_EQ(h.fixed.dataBytes, 0u);
  EXPECT_EQ(Feed(unit, kNul + "Z0"), "Z01048576 " + std::to_string(1536 + 101 * 4) + " 0 1 1 0");
  EXPECT_EQ(Feed(unit, kNul + "Z3"), "Z30 142 2 0");
  EXPECT_EQ(Feed(unit, kNul + "Z4"), "Z40 " + std::to_string(kClock));
  // The card is not formatted under the recording, which goes on.
  EXPECT_EQ(Feed(unit, kNul + "FX" + kNul + "A5"), "FXXA51");
  Advance(unit, 1000);
  EXPECT_EQ(cardWritePosition(HeaderOf(LastFile(unit))), 201u);
}

TEST(CardRecorderTest, AFullCardWrapsCircularMemoryAndEndsStopOnFullMemory) {
  // One input at 100 scans a second on a card with room for the header and 1000 scans.
  const int64_t space = 1536 + 2000;
  {
    SCOPED_TRACE("circular");
    UnitInstrument unit = StandAloneLogger(kClock, {{0x0000}, false, 143, 0}, space);
    Feed(unit, kNul + "s3");
    Advance(unit, 12300, 100);  // 12.3 s: 1231 scans
    CardRecordingHeader h = HeaderOf(LastFile(unit));
    EXPECT_EQ(cardRecordingState(h), kCardWrapping);
    EXPECT_EQ(cardWritePosition(h), 231u);
    EXPECT_EQ(h.fixed.dataBytes, 2000u);
    EXPECT_EQ(h.fixed.startTime, kClock + 10);  // physical scan 0: scan 1000
    EXPECT_EQ(Feed(unit, kNul + "Z0"), "Z0" + std::to_string(space) + " " + std::to_string(space) + " 1 1 1 0");
    Feed(unit, kNul + "s0");
    const std::vector<uint8_t>& file = LastFile(unit);
    h = HeaderOf(file);
    EXPECT_EQ(cardRecordingState(h), kCardCircularComplete);
    EXPECT_EQ(cardWritePosition(h), 231u);   // the oldest scan, 231
    EXPECT_EQ(h.fixed.startTime, kClock + 2);  // scan 231 at 2.31 s
    EXPECT_EQ(h.fixed.stopTime, kClock + 12);
    EXPECT_EQ(*loadLe<int16_t>(file, CARD_HEADER_BYTES + 2 * 231), LoggerSample(1, 231));
    EXPECT_EQ(*loadLe<int16_t>(file, CARD_HEADER_BYTES + 2 * 230), LoggerSample(1, 1230));
  }
  {
    SCOPED_TRACE("stop on full");
    UnitInstrument unit = StandAloneLogger(kClock, {{0x0000}, false, 143, 0, true}, space);
    Feed(unit, kNul + "s3");
    Advance(unit, 12300, 12300);
    EXPECT_EQ(Feed(unit, kNul + "A5"), "A50");
    const CardRecordingHeader h = HeaderOf(LastFile(unit));
    EXPECT_EQ(cardRecordingState(h), kCardComplete);
    EXPECT_EQ(h.fixed.dataBytes, 2000u);
    EXPECT_EQ(h.fixed.stopTime, kClock + 10);  // when scan 1000 was due
    EXPECT_EQ(Feed(unit, kNul + "Z0"), "Z01 0 0 0 0 1");  // full, not missing
    EXPECT_EQ(Feed(unit, kNul + "FX" + kNul + "Z0"), "FXVZ0" + std::to_string(space) + " 0 0 0 0 1");
  }
}

TEST(CardRecorderTest, AnEmptyScanListRecordsNothing) {
  UnitInstrument unit = StandAloneLogger(kClock, {{}, false, 143, 0});
  EXPECT_EQ(Feed(unit, kNul + "s3" + kNul + "A5"), "s3A50");
  EXPECT_FALSE(unit.card().volume.has_value());
}

}  // namespace
}  // namespace kx::sim
