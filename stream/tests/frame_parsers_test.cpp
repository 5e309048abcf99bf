// The frame parsers on their own, one table per stream layout: byte vectors with garbage before
// and between frames, frames cut short or cut inside a word, and frames with a word too many.
// Each vector is parsed byte by byte and again the way the decoder reads (whole frames in one
// pass where they are complete): both must report the same frames and gaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/binary_frame_parser.h"
#include "stream/code45_frame_parser.h"
#include "stream/f_frame_parser.h"
#include "stream/family_profile.h"

namespace kx::stream::testing {
namespace {

// What the parser reported over a byte vector.
struct Outcome {
  std::vector<std::vector<uint16_t>> frames;  // complete frames, in order
  uint32_t lost = 0;       // frames dropped as gaps
  uint32_t halfWords = 0;  // extra gaps of words cut in their middle
  uint32_t restarts = 0;   // frames restarted at the very beginning
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.frames.size() << " frames {";
  for (const auto& f : o.frames) {
    *os << " [";
    for (uint16_t w : f) *os << " " << std::hex << w << std::dec;
    *os << " ]";
  }
  *os << " } lost " << o.lost << " half words " << o.halfWords << " restarts " << o.restarts;
}

template <class Parser>
void Note(uint8_t e, const Parser& parser, const ControlBlock& c, Outcome* out) {
  if (e & kFrameRestart) ++out->restarts;
  if (e & kFrameHalfWordGap) ++out->halfWords;
  if (e & kFrameLost) ++out->lost;
  if (e & kFrameComplete) {
    const uint16_t* f = parser.frame();
    out->frames.emplace_back(f, f + parser.frameWords(c));
  }
}

template <class Parser>
Outcome ParseBytewise(Parser parser, const ControlBlock& c, const std::vector<uint8_t>& bytes) {
  Outcome out;
  for (uint8_t b : bytes) Note(parser.parse(b, c), parser, c, &out);
  return out;
}

template <class Parser>
Outcome ParseInFrames(Parser parser, const ControlBlock& c, const std::vector<uint8_t>& bytes) {
  Outcome out;
  const std::span<const uint8_t> all(bytes);
  for (size_t i = 0; i < all.size();) {
    uint8_t e = kFrameNone;
    const size_t taken = parser.frameRest(all.subspan(i), c, &e);
    if (taken == 0) e = parser.parse(all[i++], c);
    i += taken;
    Note(e, parser, c, &out);
  }
  return out;
}

struct ParserCase {
  const char* name;
  uint16_t channels;
  std::vector<uint8_t> bytes;
  Outcome expected;
};

void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

// A control block while acquiring, after the first stored scan (not the very beginning).
struct Acquiring {
  std::vector<uint8_t> memory = std::vector<uint8_t>(DISK_HEADER_BYTES, 0);
  explicit Acquiring(uint16_t channels) {
    ControlBlock& c = *controlBlockOf(memory.data());
    c.scanChannels = channels;
    c.controlFlags = 2;
    c.writeIndex = 1;
  }
  const ControlBlock& view() { return *controlBlockOf(memory.data()); }
};

template <class Parser>
void ExpectBothReadings(const ParserCase& c, const Parser& parser) {
  Acquiring control(c.channels);
  EXPECT_EQ(ParseBytewise(parser, control.view(), c.bytes), c.expected);
  EXPECT_EQ(ParseInFrames(parser, control.view(), c.bytes), c.expected);
}

std::string CaseName(const ::testing::TestParamInfo<ParserCase>& info) { return info.param.name; }

// Binary family '6' (mask 0xF8), two channels. A0 = 0x10, B0 = 0x81 -> 0x0020;
// A1 = 0x21, B1 = 0x83 -> 0x0240. A first byte has bit 0 clear, all others set.
class BinaryParserTest : public ::testing::TestWithParam<ParserCase> {};

TEST_P(BinaryParserTest, FramesAndGapsOfAByteVector) {
  BinaryFrameParser parser;
  const std::vector<uint16_t> words{0, 0};
  parser.configure(ProfileForDeviceCode('6'), words);
  parser.reset();
  ExpectBothReadings(GetParam(), parser);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, BinaryParserTest,
    ::testing::Values(
        ParserCase{"whole_frames_after_garbage", 2,
                   {0x01, 0xFF, 0x33, 0x10, 0x81, 0x21, 0x83, 0x10, 0x81, 0x21, 0x83, 0x10},
                   {{{0x0020, 0x0240}, {0x0020, 0x0240}}, 0, 0, 0}},
        ParserCase{"cut_between_words", 2,
                   {0x10, 0x81, 0x10, 0x81, 0x21, 0x83, 0x10},
                   {{{0x0020, 0x0240}}, 1, 0, 0}},
        ParserCase{"cut_inside_a_word", 2,
                   {0x10, 0x81, 0x21, 0x10, 0x81, 0x21, 0x83, 0x10},
                   {{{0x0020, 0x0240}}, 1, 1, 0}},
        ParserCase{"a_word_too_many", 2,
                   {0x10, 0x81, 0x21, 0x83, 0x21, 0x83, 0x10, 0x81, 0x21, 0x83, 0x10},
                   {{{0x0020, 0x0240}}, 1, 0, 0}},
        // Whole frames back to back are read a frame at a time; one cut short among them is
        // lost and the next whole one read again.
        ParserCase{"a_cut_frame_between_whole_ones", 2,
                   {0x10, 0x81, 0x21, 0x83, 0x10, 0x81, 0x21, 0x10, 0x81, 0x21, 0x83, 0x10},
                   {{{0x0020, 0x0240}, {0x0020, 0x0240}}, 1, 1, 0}},
        ParserCase{"only_garbage", 2, {0x01, 0x03, 0xFF, 0x81}, {{}, 0, 0, 0}},
        ParserCase{"no_channels_starts_no_frame", 0, {0x10, 0x81, 0x21, 0x83, 0x10},
                   {{}, 0, 0, 0}}),
    CaseName);

// Code 5, two channels known: the first frame sets the frame length (a gap while acquiring,
// decoded as well); frames start with bit 7 set. 0x81 0x01 0x02 0x03 -> 0x0204 0x040C.
class Code45ParserTest : public ::testing::TestWithParam<ParserCase> {};

TEST_P(Code45ParserTest, FramesAndGapsOfAByteVector) {
  Code45FrameParser parser;
  parser.configure(true);
  ExpectBothReadings(GetParam(), parser);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Code45ParserTest,
    ::testing::Values(
        ParserCase{"garbage_then_frames", 2,
                   {0x01, 0x7F, 0x81, 0x01, 0x02, 0x03, 0x81, 0x01, 0x02, 0x03},
                   {{{0x0204, 0x040C}, {0x0204, 0x040C}}, 1, 0, 0}},
        ParserCase{"a_short_frame_is_lost", 2,
                   {0x81, 0x01, 0x02, 0x03, 0x81, 0x01, 0x81, 0x01, 0x02, 0x03},
                   {{{0x0204, 0x040C}, {0x0204, 0x040C}}, 2, 0, 0}},
        ParserCase{"bytes_beyond_the_length_wait_for_the_next_start", 2,
                   {0x81, 0x01, 0x02, 0x03, 0x81, 0x01, 0x02, 0x03, 0x05, 0x06, 0x81, 0x01,
                    0x02, 0x03},
                   {{{0x0204, 0x040C}, {0x0204, 0x040C}, {0x0204, 0x040C}}, 1, 0, 0}}),
    CaseName);

// 'F' family, two channels: 0x12 0x03 -> 0x1010 (first word: bit 1 set), 0x20 0x21 -> 0x2100.
// A frame is complete at the next frame's first byte.
class FParserTest : public ::testing::TestWithParam<ParserCase> {};

TEST_P(FParserTest, FramesAndGapsOfAByteVector) {
  FFrameParser parser;
  parser.configure();
  ExpectBothReadings(GetParam(), parser);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, FParserTest,
    ::testing::Values(
        ParserCase{"whole_frames_after_garbage", 2,
                   {0x01, 0x20, 0xFF, 0x12, 0x03, 0x20, 0x21, 0x12, 0x03, 0x20, 0x21, 0x12},
                   {{{0x1010, 0x2100}, {0x1010, 0x2100}}, 0, 0, 0}},
        ParserCase{"cut_inside_a_word", 2,
                   {0x12, 0x03, 0x20, 0x12, 0x03, 0x20, 0x21, 0x12},
                   {{{0x1010, 0x2100}}, 1, 0, 0}},
        ParserCase{"second_byte_where_a_first_belongs", 2,
                   {0x12, 0x03, 0x21, 0x12, 0x03, 0x20, 0x21, 0x12},
                   {{{0x1010, 0x2100}}, 0, 0, 0}},
        ParserCase{"a_word_too_many_completes_the_frame_once", 2,
                   {0x12, 0x03, 0x20, 0x21, 0x20, 0x21, 0x12},
                   {{{0x1010, 0x2100}}, 0, 0, 0}},
        // Whole frames back to back are read a frame at a time; one cut short among them is
        // lost and the next whole one read again.
        ParserCase{"a_cut_frame_between_whole_ones", 2,
                   {0x12, 0x03, 0x20, 0x21, 0x12, 0x03, 0x20, 0x12, 0x03, 0x20, 0x21, 0x16,
                    0x07, 0x30, 0x31, 0x12},
                   {{{0x1010, 0x2100}, {0x1010, 0x2100}, {0x1030, 0x3180}}, 1, 0, 0}}),
    CaseName);

}  // namespace
}  // namespace kx::stream::testing
