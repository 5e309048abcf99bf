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

TEST(ScanHelperDecoder, CutScansAreDroppedAndLeadingBytesSkipped) {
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
  ASSERT_EQ(c.scans.size(), 4u);
  EXPECT_EQ(c.scans[0], inst.scanWords(0));
  EXPECT_EQ(c.scans[1], inst.scanWords(2));
  EXPECT_EQ(c.scans[2], inst.scanWords(4));
  EXPECT_EQ(c.scans[3], inst.scanWords(5));
  EXPECT_EQ(decoder.droppedScans(), 2u);
}

TEST(ScanHelperDecoder, MaskFromBoardText) {
  EXPECT_EQ(MaskFromBoardText("KX - 0913"), 0xFE);
  EXPECT_EQ(MaskFromBoardText("KX - 0418"), 0xF8);
}

}  // namespace
}  // namespace kx::scanhelper
