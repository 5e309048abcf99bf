// Protocol engine of the simulated instrument: echo and reply rules, family answers, faults.
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <string>

namespace kx::sim {
namespace {

// Hands the bytes over in one receive call and returns everything the instrument appended, echoes
// and replies in sending order. No time is advanced, so the expected strings in these tests are
// the immediate answer. The explicit size lets NUL bytes through.
std::string talk(Instrument& inst, const std::string& bytes) {
  std::vector<uint8_t> out;
  inst.receive({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out);
  return {out.begin(), out.end()};
}

// Dereferences the profile without a check, so the code passed in must have an entry in the family
// table.
Instrument make(uint8_t code) { return Instrument(*profileFor(code)); }

// Built with the count constructor because std::string("\0") would stop at the terminator and be
// empty. Sent ahead of a command, it is the sync byte.
const std::string kNul(1, '\0');

TEST(InstrumentLink, EchoesEveryByteButNulAndRepliesAfterTheLastEcho) {
  Instrument t0 = make('0');
  // Two echoed letters, then the ten-digit reply. The NUL in front leaves no trace in the answer.
  EXPECT_EQ(talk(t0, kNul + "NZ"), "NZ3456789013");
  EXPECT_EQ(talk(t0, kNul + "A2"), "A231");
  EXPECT_EQ(talk(t0, kNul + "A1"), "A10418");
  EXPECT_EQ(talk(t0, kNul + "C01"), "C01");
  // The recorded command has no sync byte, although one was sent.
  EXPECT_EQ(t0.commands().back(), "C01");
  // An argument NUL is an ordinary byte: 'B' with the raw argument 0 is echoed whole.
  Instrument dash = make('-');
  EXPECT_EQ(talk(dash, std::string("B") + kNul), std::string("B") + kNul);
  EXPECT_EQ(dash.baud(), 9600u);
}

TEST(InstrumentLink, FamilyAnswersToIdentificationAndVersionReads) {
  struct Case {
    uint8_t code;
    std::string command;
    std::string reply;
  };
  // The rows whose reply equals the command, '2' with NZ and 'Z' with A1, pin families that echo
  // the read but send no answer to it.
  const Case cases[] = {
      {'-', "NZ", "NZ1234567893"}, {'-', "A8", "A85A"},        {'1', "A7", "A712345678"},
      {'1', "A8", "A83C"},         {'G', "A2", "A21203"},      {'I', "A1", "A10918"},
      {':', "NZ", "NZ4567890123"}, {'2', "NZ", "NZ"},          {'Z', "A1", "A1"},
  };
  for (const Case& c : cases) {
    Instrument inst = make(c.code);
    EXPECT_EQ(talk(inst, kNul + c.command), c.reply) << c.code << " " << c.command;
  }
}

// The host reads "E" address, "Y" count and keeps the low byte of each 3-digit word.
std::vector<uint8_t> readMemory(Instrument& inst, const std::string& address, uint32_t count) {
  talk(inst, kNul + "E" + address);
  char y[8];
  // The count goes out as four hex digits, so "Y" and count fill the five characters that are
  // checked and skipped below.
  std::snprintf(y, sizeof y, "Y%04X", count);
  std::string reply = talk(inst, kNul + y);
  EXPECT_EQ(reply.substr(0, 5), y);
  std::vector<uint8_t> bytes;
  // Word i starts at 5 + 3 * i and the extra 1 skips its high digit. For i = 1 the word is at 8 to
  // 10 and the byte is read from 9 and 10.
  for (uint32_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(std::stoul(reply.substr(5 + 3 * i + 1, 2), nullptr, 16)));
  return bytes;
}

TEST(InstrumentLink, CalibrationMemoryGivesTheFamilyBuffer) {
  struct Case {
    uint8_t code;
    std::vector<std::pair<std::string, uint32_t>> reads;
  };
  // The parts are joined in the order listed, so that order must match the expected buffer. Code
  // '0' gives 4 + 160 = 164 bytes.
  const Case cases[] = {
      {'0', {{"001A", 4}, {"005E", 160}}},
      {'I', {{"0610", 4}, {"0728", 16}}},
      {'G', {{"06A0", 12}}},
  };
  for (const Case& c : cases) {
    Instrument inst = make(c.code);
    std::vector<uint8_t> buffer;
    for (const auto& [address, count] : c.reads) {
      std::vector<uint8_t> part = readMemory(inst, address, count);
      buffer.insert(buffer.end(), part.begin(), part.end());
    }
    EXPECT_EQ(buffer, expectedCalibrationBuffer(*profileFor(c.code))) << c.code;
  }
  // Every word carries a nonzero high digit.
  Instrument t0 = make('0');
  talk(t0, kNul + "E001A");
  // The literal is split to show the word 54B as its high digit 5 and its low byte 4B, the part
  // readMemory keeps.
  EXPECT_EQ(talk(t0, kNul + "Y0001"), "Y00015" + std::string("4B"));
}

TEST(InstrumentLink, BaudCommandsChangeTheInstrumentSpeedAfterTheEcho) {
  Instrument t0 = make('0');
  EXPECT_EQ(t0.baud(), 38400u);
  EXPECT_EQ(talk(t0, kNul + "B5"), "B5");
  EXPECT_EQ(t0.baud(), 115200u);
  talk(t0, kNul + "B3");
  EXPECT_EQ(t0.baud(), 38400u);
  Instrument z = make('Z');
  // 'Z' takes a raw byte as the speed argument where '0' takes a digit character, so the value 2
  // is sent as char(2), not "2".
  talk(z, std::string("B") + char(2));
  EXPECT_EQ(z.baud(), 2400u);
}

TEST(InstrumentLink, OpenEndedCommandsEndAtTheNextSync) {
  Instrument t0 = make('0');
  // The list has no length of its own: 0103 and 1108 are taken as entries until the NUL, which
  // also opens C02. The echo runs on without a gap.
  EXPECT_EQ(talk(t0, kNul + "L00" + "0103" + "1108" + kNul + "C02"), "L0001031108C02");
  ASSERT_EQ(t0.scanList().size(), 2u);
  EXPECT_EQ(t0.scanList()[0], 0x0103);
  EXPECT_EQ(t0.scanList()[1], 0x1108);
  // One unlock digit after "E" is a command of its own.
  EXPECT_EQ(talk(t0, kNul + "E7" + kNul + "E0000"), "E7E0000");
  EXPECT_EQ(t0.commands()[t0.commands().size() - 2], "E7");
}

TEST(InstrumentLink, DigitalOutputsLoopBackToTheInputs) {
  Instrument t0 = make('0');
  talk(t0, kNul + "D5A");
  EXPECT_EQ(t0.digitalOutputs(), 0x5A);
  // With no inputs set, a read returns the last outputs written. Once setDigitalInputs is called,
  // its value is returned instead.
  EXPECT_EQ(talk(t0, kNul + "DXX"), "DXX5A");
  t0.setDigitalInputs(0x0F);
  EXPECT_EQ(talk(t0, kNul + "DXX"), "DXX0F");
  Instrument colon = make(':');
  talk(colon, kNul + "F1234");
  EXPECT_EQ(colon.analogOutput(), 0x1234);
}

TEST(InstrumentLink, SingleReadingsFollowTheChannelWaveform) {
  Instrument t0 = make('0');
  // After L00 the single entry is 0205, and its low digit is the channel 5 whose waveform is
  // compared below.
  talk(t0, kNul + "L000205");
  for (uint64_t k = 0; k < 3; ++k) {
    char expected[8];
    // The cast to 16 bits keeps a negative reading at four digits: -1 prints as FFFF, not
    // FFFFFFFF.
    std::snprintf(expected, sizeof expected, "%04X", static_cast<uint16_t>(t0.singleReading(5, k)));
    EXPECT_EQ(talk(t0, kNul + "a0"), std::string("a0") + expected);
  }
}

TEST(InstrumentLink, TextFamilyTakesSrAndChnLines) {
  Instrument text = make('1');
  // Lines of this family need no sync byte. The carriage return ends the line and is echoed with
  // it.
  EXPECT_EQ(talk(text, "sr 75\r"), "sr 75\r");
  talk(text, "chn 0 3\r");
  talk(text, "chn 1 264\r");
  EXPECT_EQ(text.divisor(), 75u);
  ASSERT_EQ(text.scanChannels().size(), 2u);
  // 264 is 256 + 8, and the channel comes back as 8.
  EXPECT_EQ(text.scanChannels()[1], 8u);
  // 750000 / 75 would be 10000 scans a second, but two channels share a ceiling of 10000 samples a
  // second, which leaves 5000.
  EXPECT_DOUBLE_EQ(text.scanRate(), 5000.0);
}

TEST(InstrumentLink, FFamilyAnswersItsOptionsByte) {
  Instrument f = make('F');
  // Raw command bytes are not echoed here: 0x10 brings nothing, and 0x11 brings just the options
  // byte, the same on a second read.
  EXPECT_EQ(talk(f, "\x10"), "");
  EXPECT_EQ(talk(f, "\x11"), "\x27");
  EXPECT_EQ(talk(f, "\x11"), "\x27");
}

// One fault, the command sent after a sync byte, and the whole answer expected with the fault in
// force.
struct FaultCase {
  const char* name;
  Fault fault;
  std::string command;
  std::string reply;
};

TEST(InstrumentFaults, TableOfFaultsChangesTheReply) {
  // The letter picks the command a fault applies to. In the stop rows the inserted bytes fall
  // between the two echoes, so "x" turns T0 into Tx0. Garbage hex replaces the sixth digit of the
  // identification.
  const FaultCase cases[] = {
      {"letter dropped", {FaultKind::DropLetterEcho, 'N'}, "N", ""},
      {"argument dropped", {FaultKind::DropArgumentEcho, 'N'}, "NZ", "N"},
      {"wrong echo", {FaultKind::WrongEcho, 'N'}, "N", "n"},
      {"garbage hex", {FaultKind::GarbageHex, 'N'}, "NZ", "NZ12345G7893"},
      {"extra bytes", {.kind = FaultKind::ExtraBytes, .letter = 'A', .bytes = "zz"}, "A8", "A85Azz"},
      {"stop T T 0", {.kind = FaultKind::StopReplyInsert, .letter = 'T', .bytes = "T"}, "T0", "TT0"},
      {"stop T x 0", {.kind = FaultKind::StopReplyInsert, .letter = 'T', .bytes = "x"}, "T0", "Tx0"},
  };
  for (const FaultCase& c : cases) {
    Instrument inst = make('-');
    inst.faults().add(c.fault);
    EXPECT_EQ(talk(inst, kNul + c.command), c.reply) << c.name;
  }
}

TEST(InstrumentFaults, CountedFaultsStopFiringAndSkipLetsOccasionsPass) {
  Instrument inst = make('-');
  // The first N passes as the skipped occasion, the second and third lose their echo, and the
  // fourth is answered normally because both firings are used up.
  inst.faults().add({.kind = FaultKind::DropLetterEcho, .letter = 'N', .times = 2, .skip = 1});
  EXPECT_EQ(talk(inst, kNul + "NZ"), "NZ1234567893");
  EXPECT_EQ(talk(inst, kNul + "N"), "");
  EXPECT_EQ(talk(inst, kNul + "N"), "");
  EXPECT_EQ(talk(inst, kNul + "NZ"), "NZ1234567893");
}

TEST(InstrumentObservation, TranscriptLinesAndPortSettingsAreRecorded) {
  Instrument inst = make('0');
  talk(inst, kNul + "T0");
  // The transcript holds what the host sent, sync byte included, unlike the echo and the command
  // list.
  EXPECT_EQ(inst.transcript(), (std::vector<uint8_t>{0, 'T', '0'}));
  inst.hostLines(true, true, false);
  inst.hostLines(true, true, false);
  inst.hostLines(false, true, false);
  // Three calls leave two entries, because repeating the same line states adds nothing.
  EXPECT_EQ(inst.lineHistory().size(), 2u);
  inst.hostPortSettings({.baud = 38400, .stopBits = 2, .ctsOutFlow = true, .rtsHandshake = true});
  ASSERT_EQ(inst.portSettingsHistory().size(), 1u);
  EXPECT_EQ(inst.portSettingsHistory()[0].baud, 38400u);
  inst.clearObservations();
  EXPECT_TRUE(inst.transcript().empty());
}

}  // namespace
}  // namespace kx::sim
