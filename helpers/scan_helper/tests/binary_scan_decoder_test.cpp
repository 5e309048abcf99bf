// The scan helper's stream decoder against the simulator's encoder: whole scans, scans split
// across reads, scans cut short, and bytes before the first scan.
#include "helpers/scan_helper/binary_scan_decoder.h"

#include <gtest/gtest.h>

#include "helpers/scan_helper/scan_helper_loop.h"
#include "sim/instrument.h"
#include "sim/stream_encoder.h"

namespace kx::scanhelper {
namespace {

struct Collector {
  std::vector<std::vector<uint16_t>> scans;
  BinaryScanDecoder::ScanSink sink() {
    return [this](std::span<const uint16_t> w) { scans.emplace_back(w.begin(), w.end()); };
  }
};

TEST(ScanHelperDecoder, DecodesTheSimulatedStreamWhateverTheReadSizes) {
  for (uint8_t code : {uint8_t{'0'}, uint8_t{'G'}}) {
    sim::Instrument inst(*sim::profileFor(code));
    inst.setChannelCount(3);
    inst.setScanRate(1000);
    std::vector<uint8_t> out;
    inst.receive(std::vector<uint8_t>{0, 'S', '1'}, out);
    out.clear();
    inst.advance(50, out);
    for (size_t chunk : {size_t{1}, size_t{5}, size_t{4096}}) {
      Collector c;
      BinaryScanDecoder decoder(inst.profile().resolutionMask, 3, c.sink());
      for (size_t i = 0; i < out.size(); i += chunk)
        decoder.feed({out.data() + i, std::min(chunk, out.size() - i)});
      ASSERT_EQ(c.scans.size(), 50u) << chunk;
      for (uint64_t n = 0; n < 50; ++n) EXPECT_EQ(c.scans[n], inst.scanWords(n)) << n;
    }
  }
}

// Scans cut short on the line are dropped and the scan after each carries the gap flag, so a
// reader that counts scans sees where some are missing; bytes before the first scan start are
// skipped without a flag.
TEST(ScanHelperDecoder, CutScansAreDroppedAndFlaggedAndLeadingBytesSkipped) {
  sim::Instrument inst(*sim::profileFor('0'));
  inst.setChannelCount(2);
  inst.setScanRate(1000);
  inst.faults().add({.kind = sim::FaultKind::CutFrameMidWord, .atFrame = 1});
  inst.faults().add({.kind = sim::FaultKind::CutFrameBetweenWords, .atFrame = 3});
  std::vector<uint8_t> out = {0x81, 0x83};  // tail of an earlier scan
  inst.receive(std::vector<uint8_t>{0, 'S', '1'}, out);
  out.erase(out.begin() + 2, out.end());
  inst.advance(6, out);
  Collector c;
  BinaryScanDecoder decoder(0xF8, 2, c.sink());
  decoder.feed(out);
  // The scan after each dropped one carries the gap flag 2 in its words' low bits.
  const auto afterGap = [&](uint64_t n) {
    std::vector<uint16_t> words = inst.scanWords(n);
    for (uint16_t& w : words) w |= 2;
    return words;
  };
  ASSERT_EQ(c.scans.size(), 4u);
  EXPECT_EQ(c.scans[0], inst.scanWords(0));
  EXPECT_EQ(c.scans[1], afterGap(2));
  EXPECT_EQ(c.scans[2], afterGap(4));
  EXPECT_EQ(c.scans[3], inst.scanWords(5));
  EXPECT_EQ(decoder.droppedScans(), 2u);
}

// The helper decodes with the mask the identification gave (the driver keeps it), whatever the
// instrument leaves in the bits that carry no data.
struct MaskCase {
  const char* name;
  uint8_t code;
  uint8_t identified;  // the driver's mask after the identification
  uint8_t dataMask;    // the bits the instrument's words carry
};

class ScanHelperMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ScanHelperMask, NonDataBitsSetInTheStreamAreDropped) {
  const MaskCase& c = GetParam();
  const uint8_t mask = ScanDataMask(c.code, c.identified);
  EXPECT_EQ(mask, c.dataMask);
  sim::Instrument inst(*sim::profileFor(c.code));
  inst.setResolutionMask(c.dataMask);
  inst.setNonDataBits(true);
  inst.setChannelCount(3);
  inst.setScanRate(1000);
  inst.waves().set(1, sim::Waveform{sim::WaveKind::Ramp, 30000, 3000, 0});
  std::vector<uint8_t> out;
  inst.receive(std::vector<uint8_t>{0, 'S', '1'}, out);
  out.clear();
  inst.advance(20, out);
  Collector collected;
  BinaryScanDecoder decoder(mask, 3, collected.sink());
  decoder.feed(out);
  ASSERT_EQ(collected.scans.size(), 20u);
  for (uint64_t n = 0; n < 20; ++n) ASSERT_EQ(collected.scans[n], inst.scanWords(n)) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Families, ScanHelperMask,
    ::testing::Values(
        // Base families: the identification's mask ('0' 12 bits, '3' 13 bits, else 8 bits).
        MaskCase{"dash_12bit", '-', 0xF0, 0xF0}, MaskCase{"dash_13bit", '-', 0xF8, 0xF8},
        MaskCase{"dash_8bit", '-', 0x80, 0x80}, MaskCase{"t0_12bit", '0', 0xF0, 0xF0},
        MaskCase{"t0", ':', 0xF8, 0xF8},
        // 91x: 15 bits whatever the driver kept (the TCP build keeps its initial mask).
        MaskCase{"g913", 'G', 0xFE, 0xFE}, MaskCase{"g913_tcp", 'G', 0xF8, 0xFE},
        // Families without identification: 13 bits, as the acquisition server decodes them.
        MaskCase{"z", 'Z', 0xF0, 0xF8}, MaskCase{"gain_groups", '2', 0xF0, 0xF8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::scanhelper
