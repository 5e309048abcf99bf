// Scan streams of the simulated families: encoders against reference decoders written from the
// layouts, and the instrument's scanning (start, rate, stop, frame and DSR faults).
#include "sim/instrument.h"
#include "sim/stream_encoder.h"

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

// Reference decoders: one scan of n words from the start of bytes.
std::vector<uint16_t> decodeBinary(const std::vector<uint8_t>& b, size_t n, uint8_t mask) {
  std::vector<uint16_t> words;
  for (size_t k = 0; k < n; ++k) {
    uint8_t a = b[2 * k];
    uint8_t hi = b[2 * k + 1];
    // Bit 0 frames the stream: it is clear in the first byte of a scan and set in the bytes that
    // follow.
    EXPECT_EQ(a & 1, k == 0 ? 0 : 1);
    EXPECT_EQ(hi & 1, 1);
    // The first byte gives word bits up to 8, the second bits 9 to 15. XOR with 0x81 undoes the
    // inverted sign bit and clears the framing bit. With mask 0xF0, 0x7E gives 0x70 << 1 = 0xE0
    // and 0x81 gives 0, so the word is 0x00E0.
    words.push_back(static_cast<uint16_t>(((a & mask) << 1) | (((hi ^ 0x81) & 0xFE) << 8)));
  }
  return words;
}

std::vector<uint16_t> decodeCode45(const std::vector<uint8_t>& b, size_t n, bool code4) {
  std::vector<uint16_t> words;
  for (size_t k = 0; k < n; ++k) {
    uint8_t b0 = b[2 * k], b1 = b[2 * k + 1];
    // Here the framing is in bit 7, set in the first byte of a scan and clear elsewhere, which
    // leaves seven bits a byte for data.
    EXPECT_EQ((b0 & 0x80) != 0, k == 0);
    EXPECT_EQ(b1 & 0x80, 0);
    // Code 4 carries 12 bits, with word bit 8 apart from the nibble below it; code 5 carries 14.
    // For 0x1234, code 4 bytes 0x09 and 0x0C decode to 0x1230, while code 5 bytes 0x09 and 0x0D
    // give 0x1234.
    if (code4)
      words.push_back(static_cast<uint16_t>(((b0 & 0x7F) << 9) | (((b1 >> 6) & 1) << 8) | (((b1 >> 2) & 0xF) << 4)));
    else
      words.push_back(static_cast<uint16_t>(((b0 & 0x7F) << 9) | ((b1 & 0x7F) << 2)));
  }
  return words;
}

std::vector<uint16_t> decodeF(const std::vector<uint8_t>& b, size_t n) {
  std::vector<uint16_t> words;
  for (size_t k = 0; k < n; ++k) {
    uint8_t first = b[2 * k], second = b[2 * k + 1];
    EXPECT_EQ(first & 1, 0);
    // Bit 0 tells the first byte of a word from the second, and bit 1 of the first byte marks the
    // start of a scan.
    EXPECT_EQ((first >> 1) & 1, k == 0 ? 1 : 0);
    EXPECT_EQ(second & 1, 1);
    // Five, three and four data bits make word bits 15 to 4. Bytes 0x10 and 0x47 give 0x1000,
    // 0x0200 and 0x0030, so 0x1230.
    words.push_back(static_cast<uint16_t>(((first & 0xF8) << 8) | ((second >> 5) << 8) | ((second & 0x1E) << 3)));
  }
  return words;
}

TEST(StreamEncoder, BinaryWordOfTheDocumentedExample) {
  std::vector<uint8_t> out;
  const uint16_t word = 0x00E0;
  // 0xE0 >> 1 is 0x70, and the flag bits 0x0E make it 0x7E. Bit 0 stays clear because this is the
  // first word. The high byte 0 becomes 0x81.
  encodeBinaryScan({&word, 1}, 0xF0, 0x0E, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x7E, 0x81}));
}

TEST(StreamEncoder, EveryLayoutRoundTripsThroughItsDecoder) {
  const int16_t values[] = {0, 1, -1, 32767, -32768, 0x1234, -0x2345, 0x00E0, 4095, -4096};
  const uint8_t masks[] = {0x80, 0xF0, 0xF8, 0xFE};
  for (uint8_t mask : masks) {
    std::vector<uint16_t> words;
    // The decoder can recover just the bits the layout carries, so the words are quantized first
    // and the comparison can be exact. With mask 0x80 nothing below word bit 8 survives.
    for (int16_t v : values) words.push_back(quantizeWord(StreamLayout::Binary, mask, v));
    std::vector<uint8_t> out;
    encodeBinaryScan(words, mask, 0, out);
    EXPECT_EQ(decodeBinary(out, words.size(), mask), words) << int(mask);
  }
  // These layouts have fixed data bits, so mask and flag bits are passed as 0.
  for (StreamLayout layout : {StreamLayout::Code4, StreamLayout::Code5, StreamLayout::FFamily}) {
    std::vector<uint16_t> words;
    for (int16_t v : values) words.push_back(quantizeWord(layout, 0, v));
    std::vector<uint8_t> out;
    encodeScan(layout, 0, 0, words, out);
    std::vector<uint16_t> decoded = layout == StreamLayout::FFamily ? decodeF(out, words.size())
                                                                    : decodeCode45(out, words.size(), layout == StreamLayout::Code4);
    EXPECT_EQ(decoded, words) << int(layout);
  }
}

// Bits outside the resolution mask set in every A byte (above the flag bits in the first one):
// the data the mask selects is unchanged.
TEST(StreamEncoder, NonDataBitsLeaveTheDataAlone) {
  struct Case {
    uint8_t mask, firstSet, otherSet;
  };
  // The fill is the inverse of the mask without the framing bit: 0x80 leaves 0x7E. In the first
  // byte the flag bits 0x06 are also spared, which leaves 0x78.
  for (Case c : {Case{0x80, 0x78, 0x7E}, Case{0xF0, 0x08, 0x0E}, Case{0xF8, 0x00, 0x06}, Case{0xFE, 0x00, 0x00}}) {
    const std::vector<uint16_t> words = {quantizeWord(StreamLayout::Binary, c.mask, 0x1234),
                                         quantizeWord(StreamLayout::Binary, c.mask, -0x2345)};
    std::vector<uint8_t> out;
    encodeBinaryScan(words, c.mask, 0x06, out);
    std::vector<uint8_t> plain = out;
    fillNonDataBits(c.mask, out);
    EXPECT_EQ(out[0], plain[0] | c.firstSet) << int(c.mask);
    // Each word takes two bytes, so index 2 is the A byte of the second word.
    EXPECT_EQ(out[2], plain[2] | c.otherSet) << int(c.mask);
    EXPECT_EQ(decodeBinary(out, words.size(), c.mask), words) << int(c.mask);
  }
}

// Returns raw bytes rather than text, since scan data may follow or precede an echo.
std::vector<uint8_t> send(Instrument& inst, const std::string& bytes) {
  std::vector<uint8_t> out;
  inst.receive({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out);
  return out;
}

// Moves the instrument's clock on by ms without waiting in real time and returns what it sent in
// that span, so the scan counts below don't depend on the machine's speed.
std::vector<uint8_t> run(Instrument& inst, uint32_t ms) {
  std::vector<uint8_t> out;
  inst.advance(ms, out);
  return out;
}

const std::string kNul(1, '\0');

TEST(InstrumentScan, T0StartRaisesDsrStreamsTheWaveformAndStopsOnT0) {
  Instrument inst(*profileFor('0'));
  send(inst, kNul + "L00" + "0003" + "0001" + kNul + "C02");
  inst.setScanRate(1000);
  EXPECT_FALSE(inst.dsr());
  // The start brings its echo alone. Scans come when time is advanced.
  EXPECT_EQ(send(inst, kNul + "S1"), (std::vector<uint8_t>{'S', '1'}));
  EXPECT_TRUE(inst.dsr());
  std::vector<uint8_t> bytes = run(inst, 10);
  // 10 ms at 1000 scans a second is 10 scans, each with two channels of two bytes.
  ASSERT_EQ(bytes.size(), 10u * 4);
  for (uint64_t n = 0; n < 10; ++n) {
    std::vector<uint8_t> scan(bytes.begin() + 4 * n, bytes.begin() + 4 * n + 4);
    EXPECT_EQ(decodeBinary(scan, 2, 0xF8), inst.scanWords(n));
  }
  // Channel 3 was listed before channel 1, so it is the first word: a scan follows the order of
  // the list.
  EXPECT_EQ(inst.scanWords(3)[0], quantizeWord(StreamLayout::Binary, 0xF8, inst.waves().value(3, 3)));
  // NUL does not stop a T0 instrument; 'T' '0' does, answered 'T' '0'.
  EXPECT_TRUE(send(inst, kNul).empty());
  EXPECT_TRUE(inst.scanning());
  EXPECT_EQ(send(inst, "T0"), (std::vector<uint8_t>{'T', '0'}));
  EXPECT_FALSE(inst.scanning());
  EXPECT_FALSE(inst.dsr());
  EXPECT_TRUE(run(inst, 100).empty());
}

TEST(InstrumentScan, SyncStopsTheFamiliesThatStopWithS0) {
  Instrument inst(*profileFor('-'));
  // C1 is '0' + 0x01, which enables channel 0 alone. This family starts without raising DSR.
  send(inst, kNul + "C1" + kNul + "D1" + kNul + "S1");
  EXPECT_TRUE(inst.scanning());
  EXPECT_FALSE(inst.dsr());
  EXPECT_EQ(inst.scanChannels(), (std::vector<uint32_t>{0}));
  EXPECT_FALSE(run(inst, 50).empty());
  // The NUL alone ends the scan, so the S0 sent next is an ordinary command with a plain echo.
  send(inst, kNul);
  EXPECT_FALSE(inst.scanning());
  EXPECT_EQ(send(inst, "S0"), (std::vector<uint8_t>{'S', '0'}));
}

// Without a scan list the 'C' byte enables channels: bit k = channel k, sent as '0' + mask by
// the identified families and as '0' + mask - 1 by the others.
TEST(InstrumentScan, ChannelSelectionWithoutAList) {
  struct Case {
    uint8_t code;
    uint8_t argument;
    std::vector<uint32_t> channels;
  };
  // For 'Z', '2' means mask 2 + 1 = 3, channels 0 and 1, while '1' means mask 2, channel 1 alone.
  // For '-', 0xA5 is 10100101 in binary, so bits 0, 2, 5 and 7 select the channels.
  const Case cases[] = {
      {'-', '0' + 0x03, {0, 1}},
      {'-', static_cast<uint8_t>('0' + 0xA5), {0, 2, 5, 7}},
      {'Z', '0', {0}},
      {'Z', '1', {1}},
      {'Z', '2', {0, 1}},
      {'2', '2', {0, 1}},
  };
  for (const Case& c : cases) {
    Instrument inst(*profileFor(c.code));
    send(inst, kNul + "C" + std::string(1, static_cast<char>(c.argument)) + kNul + "S1");
    EXPECT_EQ(inst.scanChannels(), c.channels) << c.code << " " << int(c.argument);
    const std::vector<uint8_t> bytes = run(inst, 30);
    // The decoder indexes without a bounds check, so a full scan must be there before it runs.
    ASSERT_GE(bytes.size(), 2 * c.channels.size());
    EXPECT_EQ(decodeBinary(bytes, c.channels.size(), inst.profile().resolutionMask), inst.scanWords(0));
  }
}

TEST(InstrumentScan, EachRunStopsAtTheScanLimit) {
  Instrument inst(*profileFor('-'));
  inst.setChannelCount(1);
  inst.setScanRate(1000);
  inst.setScanLimit(5);
  for (int runs = 0; runs < 2; ++runs) {
    send(inst, kNul + "S1");
    // 50 ms would bring 50 scans at this rate, but the limit ends the run at 5.
    EXPECT_EQ(run(inst, 50).size(), 5u * 2) << runs;
    EXPECT_TRUE(run(inst, 50).empty());
    // Still 5 in the second run: the count starts afresh with each start and is not a running
    // total.
    EXPECT_EQ(inst.scansEmitted(), 5u);
    send(inst, kNul);
  }
}

// A line of 9600 baud carries 960 bytes a second: paced, the stream of 4000 one-channel scans a
// second (8000 bytes) stays within what the line carries; unpaced, every scan due goes out.
TEST(InstrumentScan, TheStreamIsPacedToTheLineUnlessPacingIsOff) {
  for (const bool paced : {true, false}) {
    SCOPED_TRACE(paced ? "paced" : "unpaced");
    Instrument inst(*profileFor('-'));
    inst.setChannelCount(1);
    inst.setScanRate(4000);
    inst.setLinePaced(paced);
    inst.hostPortSettings({.baud = 9600});
    send(inst, kNul + "S1");
    std::size_t bytes = 0;
    // A second of scanning in 10 ms steps, so the pacing has to hold across calls and not just
    // within one.
    for (int step = 0; step < 100; ++step) bytes += run(inst, 10).size();
    if (paced) {
      EXPECT_LE(bytes, 1000u) << "a second's worth of the line at most";
    } else {
      EXPECT_EQ(bytes, 4000u * 2);
    }
  }
}

// A stall of the simulator's thread (one long step) does not slow the instrument down: the line
// went on carrying the scans that fell due meanwhile, so after the stall the scans sent are the
// time passed at the family's rate, also for the families whose scans fill their whole line.
TEST(InstrumentScan, AStallOfTheThreadKeepsTheInstrumentsClock) {
  struct Case {
    const char* what;
    uint8_t code;
    std::string setup;
    std::string start;
    uint32_t hostBaud;
    size_t channels;
    double scansPerSecond;
  };
  // The leading NUL ends the command in front of it, so the list can be appended to a setup such
  // as "MFFFF". The entries are channels 0 and 1.
  const std::string list2 = kNul + "L00" + "0000" + "0001" + kNul + "C02";
  // A byte takes ten bits on the line, so 4800 baud is 480 bytes a second, or 120 scans of two
  // 2-byte words. At 2400 baud the same scan gets 60. The ':' row needs 2400 of the 3840 bytes its
  // line carries.
  const Case cases[] = {
      {"'2' at 4800 baud: the whole line", '2', "C2", "S1", 4800, 2, 120},
      {"'Z' at 4800 baud, one channel: the whole line", 'Z', "C0", "S1", 4800, 1, 240},
      {"T0 held to its 2400 baud line", '0', "MFFFF" + list2, "S3", 2400, 2, 60},
      {"'F' with burst 1", 'F', "\xFF", "\x19", 19200, 4, 200},
      {"T0 below its line", ':', "M3000" + list2, "S3", 38400, 2, 600},
  };
  for (const Case& c : cases) {
    for (const uint32_t stall : {600u, 2000u}) {
      SCOPED_TRACE(std::string(c.what) + ", a stall of " + std::to_string(stall) + " ms");
      Instrument inst(*profileFor(c.code));
      inst.hostPortSettings({.baud = c.hostBaud});
      const bool raw = c.code == 'F';
      // 'F' commands are single raw bytes, so no sync byte goes before them.
      send(inst, (raw ? "" : kNul) + c.setup);
      send(inst, (raw ? "" : kNul) + c.start);
      ASSERT_TRUE(inst.scanning());
      size_t bytes = 0;
      for (int step = 0; step < 100; ++step) bytes += run(inst, 10).size();
      // The stall is one long advance between two seconds of short ones. At 120 scans a second,
      // 600 ms of stall must give 2.6 * 120 = 312 scans in all.
      bytes += run(inst, stall).size();
      for (int step = 0; step < 100; ++step) bytes += run(inst, 10).size();
      const double seconds = 2.0 + stall / 1000.0;
      EXPECT_NEAR(static_cast<double>(bytes / (2 * c.channels)), c.scansPerSecond * seconds, 1.0);
    }
  }
}

// Each family scans at the rate its commands and its line give, not at a rate of its own: a
// second of scanning brings that many scans (the host's line at `hostBaud`, 0: no speed known).
TEST(InstrumentScan, EachFamilyScansAtTheRateItIsToldOrItsLineGives) {
  struct Case {
    const char* what;
    uint8_t code;
    std::string setup;  // after a sync byte, before the start
    std::string start;
    uint32_t hostBaud;
    size_t channels;
    uint64_t scansPerSecond;
  };
  const std::string list2 = kNul + "L00" + "0000" + "0001" + kNul + "C02";
  // A rate is the smaller of what the commands ask and what the line carries. 0x3000 is 12288, so
  // 14745600 / 12288 = 1200 samples, or 600 scans of two channels. At burst 65535 it is 225
  // samples, about 112 scans, just under the 120 that 4800 baud allows.
  const Case cases[] = {
      {"T0: 14745600 / 12288 for 2 channels", ':', "M3000" + list2, "S3", 38400, 2, 600},
      {"T0 at 4800 baud: burst 65535, 2 channels", '0', "MFFFF" + list2, "S3", 4800, 2, 112},
      {"91x: X + (d - 1) with M0000: 14400 / 8 for 2 channels", 'G', "X07" + kNul + "M0000" + list2, "S3", 38400, 2, 900},
      {"91x: X00 + (d - 1) x n", 'G', "X00" + kNul + "M000E" + list2, "S3", 38400, 2, 900},
      {"91x: (d - 1) x n alone", 'I', "M000E" + list2, "S3", 38400, 2, 900},
      {"91x: M0000 is burst 1, held to the line", 'G', "X00" + kNul + "M0000" + list2, "S3", 38400, 2, 960},
      {"text: 750000 / sr a scan, whatever the port says", '1', "sr 750\rchn 0 0\rchn 1 1\r", "S1", 4800, 2, 1000},
      {"text: sr 150 with 4 channels is held to 10000 samples a second", '1',
       "sr 150\rchn 0 0\rchn 1 1\rchn 2 2\rchn 3 3\r", "S1", 4800, 4, 2500},
      {"T0 at 2400 baud: the line holds burst 65535 to 120 samples a second", '0', "MFFFF" + list2, "S3", 2400, 2, 60},
      {"'-' at its 4800 baud on a faster port", '-', std::string("C") + char('0' + 3), "S1", 38400, 2, 120},
      {"'2' at 4800 baud", '2', "C2", "S1", 4800, 2, 120},
      {"'2' switched to 9600 baud", '2', std::string("B") + char(0) + kNul + "C2", "S1", 9600, 2, 240},
      {"'Z' at 4800 baud, one channel", 'Z', "C0", "S1", 4800, 1, 240},
      {"'F' with burst 1: 19200 / 24", 'F', "\xFF", "\x19", 19200, 4, 200},
      {"'F' with burst 2: 19200 / 32", 'F', "\xFE", "\x19", 19200, 4, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Instrument inst(*profileFor(c.code));
    if (c.hostBaud) inst.hostPortSettings({.baud = c.hostBaud});
    // The text family joins 'F' here: its setup lines end with a carriage return and are sent
    // without a sync byte.
    const bool raw = c.code == 'F' || c.code == '1';
    send(inst, (raw ? "" : kNul) + c.setup);
    send(inst, (raw ? "" : kNul) + c.start);
    ASSERT_TRUE(inst.scanning());
    ASSERT_EQ(inst.scanChannels().size(), c.channels);
    size_t bytes = 0;
    for (int step = 0; step < 100; ++step) bytes += run(inst, 10).size();
    // Integer division drops a scan cut off by the end of the second, and the tolerance of 1 below
    // covers it.
    const uint64_t scans = bytes / (2 * c.channels);
    EXPECT_NEAR(static_cast<double>(scans), static_cast<double>(c.scansPerSecond), 1.0);
  }
}

TEST(InstrumentScan, StreamBytesBeforeTheStopReply) {
  Instrument inst(*profileFor('G'));
  inst.faults().add({.kind = FaultKind::StreamBeforeStopReply, .count = 5});
  send(inst, kNul + "S1");
  std::vector<uint8_t> reply = send(inst, kNul + "T0");
  // The five leftover stream bytes come first, then the two of the stop reply.
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(reply[5], 'T');
  EXPECT_EQ(reply[6], '0');
}

TEST(InstrumentScan, CutFramesLoseTheirTail) {
  struct Case {
    FaultKind kind;
    size_t kept;
  };
  for (Case c : {Case{FaultKind::CutFrameMidWord, 1}, Case{FaultKind::CutFrameBetweenWords, 2}}) {
    Instrument inst(*profileFor('0'));
    inst.setChannelCount(3);
    inst.setScanRate(1000);
    // Frames count from 0, so the third scan is cut. One byte kept splits its first word; two
    // bytes kept end it after that word.
    inst.faults().add({.kind = c.kind, .atFrame = 2});
    send(inst, kNul + "S1");
    std::vector<uint8_t> bytes = run(inst, 4);
    // Of the four scans sent in 4 ms, three are whole at 6 bytes each. Scan 2 begins at 2 * 6 =
    // 12.
    EXPECT_EQ(bytes.size(), 3 * 6 + c.kept);
    EXPECT_EQ(bytes[12] & 1, 0);            // scan 2 starts
    EXPECT_EQ(bytes[12 + c.kept] & 1, 0);  // scan 3 starts right after what was kept
  }
}

TEST(InstrumentScan, GarbageGoesOutJustBeforeItsScan) {
  Instrument inst(*profileFor('0'));
  inst.setChannelCount(3);
  inst.setScanRate(1000);
  // The length 3 is given because the garbage holds a NUL that would otherwise end the string.
  inst.faults().add({.kind = FaultKind::StreamGarbage, .bytes = std::string("\x81\x00\x83", 3), .atFrame = 2});
  send(inst, kNul + "S1");
  std::vector<uint8_t> bytes = run(inst, 4);
  ASSERT_EQ(bytes.size(), 4 * 6 + 3u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 15), (std::vector<uint8_t>{0x81, 0x00, 0x83}));
  // Garbage takes bytes 12 to 14, so scan 2 moves to 15 and scan 3 to 21.
  EXPECT_EQ(bytes[15] & 1, 0) << "scan 2 follows whole";
  EXPECT_EQ(bytes[21] & 1, 0) << "and scan 3 after it";
}

TEST(InstrumentScan, DsrDropsAndReturnsWhileNothingIsSent) {
  Instrument inst(*profileFor('0'));
  inst.setScanRate(100);
  inst.faults().add({.kind = FaultKind::DsrDrop, .atFrame = 5, .durationMs = 300});
  send(inst, kNul + "S1");
  size_t scanBytes = 2 * inst.scanChannels().size();
  // Scans 0 to 4 go out and scan 5 is withheld by the drop.
  EXPECT_EQ(run(inst, 60).size(), 5 * scanBytes);
  EXPECT_FALSE(inst.dsr());
  // This reaches 310 ms. Whether the drop began at 50 or 60 ms, its 300 ms are still running, and
  // the next step to 370 ms goes past the end.
  EXPECT_TRUE(run(inst, 250).empty());
  EXPECT_FALSE(inst.dsr());
  run(inst, 60);
  EXPECT_TRUE(inst.dsr());
  EXPECT_GT(inst.scansEmitted(), 5u);
}

TEST(InstrumentScan, DsrNeverRaisedLeavesTheInstrumentIdle) {
  Instrument inst(*profileFor('G'));
  inst.faults().add({.kind = FaultKind::DsrNeverRaised});
  send(inst, kNul + "S1");
  EXPECT_FALSE(inst.dsr());
  // The start has no effect on the stream either: without DSR no scan is sent.
  EXPECT_TRUE(run(inst, 100).empty());
}

TEST(InstrumentScan, FreeRunningCodesStreamWithoutBeingAsked) {
  for (uint8_t code : {uint8_t{4}, uint8_t{5}}) {
    Instrument inst(*profileFor(code));
    // These codes don't even echo a command, and the stream below comes without any start.
    EXPECT_TRUE(send(inst, kNul + "S0").empty());
    inst.setScanRate(1000);
    std::vector<uint8_t> bytes = run(inst, 3);
    // Four channels of two bytes make 8 a scan. The second scan is the one decoded, so framing
    // after the first is covered too.
    ASSERT_EQ(bytes.size(), 3u * 8);
    std::vector<uint8_t> scan(bytes.begin() + 8, bytes.begin() + 16);
    EXPECT_EQ(decodeCode45(scan, 4, code == 4), inst.scanWords(1));
  }
}

TEST(InstrumentScan, FFamilyStartsOnItsCommandByte) {
  Instrument inst(*profileFor('F'));
  inst.setScanRate(1000);
  // 0x19 starts the scan and 0x18 stops it, both as bare bytes without a sync byte.
  send(inst, "\x19");
  std::vector<uint8_t> bytes = run(inst, 2);
  ASSERT_EQ(bytes.size(), 2u * 8);
  std::vector<uint8_t> scan(bytes.begin() + 8, bytes.end());
  EXPECT_EQ(decodeF(scan, 4), inst.scanWords(1));
  send(inst, "\x18");
  EXPECT_FALSE(inst.scanning());
}

}  // namespace
}  // namespace kx::sim
