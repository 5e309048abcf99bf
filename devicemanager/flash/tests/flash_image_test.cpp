// Flash image: the table, the file bytes of a save, the check that refuses another instrument's
// or an old file, and the exact restore commands.
#include "devicemanager/flash/flash_image.h"

#include <gtest/gtest.h>

#include <map>

namespace kx::dm {
namespace {

// Device memory answering "E" + address and "y0001" as the instrument does.
struct FakeMemory {
  // An address no test has set reads as 0, because operator[] inserts a zero byte for it.
  std::map<unsigned, std::uint8_t> bytes;
  unsigned address = 0;
  // How many "y0001" reads are answered before the memory goes silent; the default of 1 << 30 is
  // far beyond the 52 reads of an image.
  int silentAfter = 1 << 30;
  std::vector<InstrumentCommand> sent;
  std::string exchange(const std::string& text, int mode) {
    sent.push_back({text, mode});
    // The digits after the letter are hexadecimal, so "E0604" sets the address to 0x0604 for the
    // reads that follow.
    if (text[0] == 'E') address = std::stoul(text.substr(1), nullptr, 16);
    if (text != "y0001") return "";
    // The count is compared before it is lowered: with 30, reads 1 to 30 see 30 down to 1 and are
    // answered, and read 31 sees 0 and gets the empty string.
    if (silentAfter-- <= 0) return "";
    // The length is given explicitly so that a zero byte is still an answer of one character,
    // distinct from the empty answer that means silence.
    return std::string(1, static_cast<char>(bytes[address++]));
  }
};

// Checks the table where its addresses jump. Between the checked ends the distances agree: entries
// 20 to 51 and addresses 0x0718 to 0x0737 both span 31 steps.
TEST(FlashImage, TableHoldsTheFiftyTwoAddressesInFileOrder) {
  const auto& t = FlashTable();
  EXPECT_EQ(t[0], 0x0604);
  EXPECT_EQ(t[3], 0x0607);
  EXPECT_EQ(t[4], 0x060D);
  EXPECT_EQ(t[7], 0x06A0);
  EXPECT_EQ(t[18], 0x06AB);
  EXPECT_EQ(t[19], 0x06C0);
  EXPECT_EQ(t[20], 0x0718);
  EXPECT_EQ(t[51], 0x0737);
}

// The mark is the version times one hundred in a single byte: "1.3" gives 130, not 103. "2.56"
// would need 256, which does not fit, so it gives 0 as the empty version does.
TEST(FlashImage, VersionMarksAndModels) {
  struct Case { const char* version; std::uint8_t mark; };
  for (const Case& c : {Case{"1.54", 154}, Case{"1.3", 130}, Case{"1.29", 129}, Case{"2.5", 250},
                        Case{"2.56", 0}, Case{"", 0}}) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(FlashVersionMark(c.version), c.mark);
  }
  for (int model : {913, 915, 918, 919}) EXPECT_TRUE(FlashModelSupported(model));
  // 914 lies between two supported models, so a plain range test in place of the list would fail
  // here.
  for (int model : {4180, 902, 0, 914}) EXPECT_FALSE(FlashModelSupported(model));
  EXPECT_EQ(FlashFileName("00012345"), "00012345.bin");
}

TEST(FlashImage, SaveReadsEachAddressAndWritesFiftyThreeBytes) {
  FakeMemory memory;
  for (unsigned i = 0; i < 52; ++i) memory.bytes[FlashTable()[i]] = static_cast<std::uint8_t>(0xA0 + i);
  // The first four table addresses hold the serial number, lowest byte first: 45 23 01 00 is
  // 00012345. They replace the filler so that the file check at the end can match it.
  memory.bytes[0x0604] = 0x45, memory.bytes[0x0605] = 0x23, memory.bytes[0x0606] = 0x01, memory.bytes[0x0607] = 0;
  const auto image = ReadFlashImage([&](const std::string& t, int m) { return memory.exchange(t, m); });
  ASSERT_TRUE(image.has_value());
  // Two exchanges for each of the 52 addresses, so even positions set an address and odd ones read
  // it; position 102 is the last address.
  ASSERT_EQ(memory.sent.size(), 104u);
  EXPECT_EQ(memory.sent[0], (InstrumentCommand{"E0604", 0}));
  EXPECT_EQ(memory.sent[1], (InstrumentCommand{"y0001", -1}));
  EXPECT_EQ(memory.sent[102], (InstrumentCommand{"E0737", 0}));
  const std::vector<std::uint8_t> file = FlashFileBytes(FlashVersionMark("1.54"), *image);
  ASSERT_EQ(file.size(), kFlashFileBytes);
  EXPECT_EQ(file[0], 0x9A);
  EXPECT_EQ(file[1], 0x45);
  // The mark takes file byte 0, so image byte k lands at k + 1: file byte 5 is image byte 4, 0xA0
  // + 4.
  EXPECT_EQ(file[5], 0xA4);
  EXPECT_EQ(file[52], 0xA0 + 51);
  EXPECT_EQ(CheckFlashFile(file, "00012345"), FlashFileCheck::Ok);
}

TEST(FlashImage, SaveWithAMissingByteGivesNoImage) {
  FakeMemory memory;
  // Reading stops being answered at the 31st byte; the 30 bytes already read must not come back as
  // a shorter or padded image.
  memory.silentAfter = 30;
  EXPECT_FALSE(ReadFlashImage([&](const std::string& t, int m) { return memory.exchange(t, m); }).has_value());
}

TEST(FlashImage, RestoreCheckRefusesOldAndForeignFiles) {
  FlashImage image{};
  // Read lowest byte first, these four bytes are the serial number DEADBEEF, with its top bit set
  // and hex letters in each digit.
  image[0] = 0xEF, image[1] = 0xBE, image[2] = 0xAD, image[3] = 0xDE;
  const std::vector<std::uint8_t> file = FlashFileBytes(154, image);
  struct Case { const char* what; std::vector<std::uint8_t> file; const char* serial; FlashFileCheck check; };
  std::vector<std::uint8_t> old = file, shortFile = file, longFile = file;
  old[0] = 129;
  shortFile.pop_back();
  longFile.push_back(0);
  for (const Case& c : {Case{"own file", file, "DEADBEEF", FlashFileCheck::Ok},
                        Case{"own file, lower-case serial", file, "deadbeef", FlashFileCheck::Ok},
                        Case{"another instrument's", file, "DEADBEF0", FlashFileCheck::NotCompatible},
                        Case{"serial of seven characters", file, "EADBEEF", FlashFileCheck::NotCompatible},
                        Case{"old version", old, "DEADBEEF", FlashFileCheck::OldVersion},
                        Case{"short file", shortFile, "DEADBEEF", FlashFileCheck::NotCompatible},
                        Case{"long file", longFile, "DEADBEEF", FlashFileCheck::NotCompatible},
                        Case{"empty file", {}, "DEADBEEF", FlashFileCheck::NotCompatible}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckFlashFile(c.file, c.serial), c.check);
  }
}

TEST(FlashImage, RestoreSendsAddressAndByteForEachTableEntry) {
  FlashImage image{};
  // The largest value is 51 * 5 = 255, so the cast loses nothing and the expected text below can
  // be printed from i * 5 directly.
  for (unsigned i = 0; i < 52; ++i) image[i] = static_cast<std::uint8_t>(i * 5);
  const auto commands = FlashRestoreCommands(FlashFileBytes(154, image));
  ASSERT_EQ(commands.size(), 104u);
  for (unsigned i = 0; i < 52; ++i) {
    char address[8], value[8];
    std::snprintf(address, sizeof address, "E%04X", FlashTable()[i]);
    // The byte is sent as four hex digits: entry 1 holds 5, so command 3 must be "W0005", right
    // after its address in command 2.
    std::snprintf(value, sizeof value, "W%04X", i * 5);
    EXPECT_EQ(commands[2 * i], (InstrumentCommand{address, 0}));
    EXPECT_EQ(commands[2 * i + 1], (InstrumentCommand{value, 50}));
  }
}

}  // namespace
}  // namespace kx::dm
