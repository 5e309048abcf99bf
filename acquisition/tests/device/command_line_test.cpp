// The command line's options and arguments, the size word, the baud code and the driver version.
#include "acquisition/device/command_line.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kx::acq {
namespace {

// An accepted name is letters and digits between "KX" and "NT.DLL", in either case. A path part
// before or after it, a space, a dot inside the name, another extension, a longer one or an empty
// name makes the whole parse return no value.
TEST(LinkOptions, OnlyDriverInstanceNamesAreTaken) {
  struct Case {
    const char* option;
    bool taken;
  };
  const Case cases[] = {
      {"-DKX105NT.DLL", true},  {"-dkx640nt.dll", true},    {"-DKX8A1NT.DLL", true},
      {"-D../KX105NT.DLL", false}, {"-DKX105NT.DLL/..", false}, {"-D/tmp/KX105NT.DLL", false},
      {"-DKX1 5NT.DLL", false}, {"-DKX105NT.so", false},     {"-D", false},
      {"-DKX1.5NT.DLL", false}, {"-DKX105NT.DLLX", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLinkOptions({c.option}, false).has_value(), c.taken) << c.option;
  }
}

TEST(LinkOptions, TitleAndPortFollowTheLibrary) {
  // Options that are recognised are used up, so just the data file is left in rest. The " 640" in
  // the title comes from the library name, and the -N text is kept whole, port included.
  auto ethernet = ParseLinkOptions({"-DKX640NT.DLL", "-N10.0.0.5:10001", "file.kvr"}, false);
  ASSERT_TRUE(ethernet);
  EXPECT_TRUE(ethernet->isEthernet);
  EXPECT_EQ(ethernet->titleSuffix, " 640 10.0.0.5:10001");
  EXPECT_EQ(ethernet->portText, "10.0.0.5:10001");
  EXPECT_EQ(ethernet->rest, std::vector<std::string>{"file.kvr"});

  auto hidden = ParseLinkOptions({"-DKX640NT.DLL", "-N10.0.0.5:10001"}, true);
  EXPECT_EQ(hidden->titleSuffix, " 640") << "the parameter file keeps the address out of the title";

  // The option letter may be lower case. With this library -N holds a port number instead of an
  // address, and the title shows it without the library's number.
  auto serial = ParseLinkOptions({"-DKX105NT.DLL", "-n5"}, false);
  EXPECT_FALSE(serial->isEthernet);
  EXPECT_EQ(serial->portNumber, 5u);
  EXPECT_EQ(serial->titleSuffix, " 5");

  auto none = ParseLinkOptions({"data.kvr"}, false);
  EXPECT_EQ(none->driverLibraryName, "KX100NT.DLL");
  EXPECT_EQ(none->rest, std::vector<std::string>{"data.kvr"});
}

TEST(DataArguments, PositionsOfTheSizeReferenceAndOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string dataFile, reference;
    // No value means that no size word was given. The word stays text here, since "500" and
    // "1:30:00" are converted later by different rules.
    std::optional<std::string> size;
    bool autoName, recordAtStart, slaveMode;
  };
  // The data file can only come first: "*" there asks for an automatic name and leaves dataFile
  // empty, and an option there means no data file. The reference name may be joined to -F or
  // follow it as the next argument.
  const Case cases[] = {
      {{"file.kvr", "1:30:00", "-A"}, "file.kvr", "", "1:30:00", false, true, false},
      {{"*", "-A", "-S"}, "", "", std::nullopt, true, true, true},
      {{"file.kvr", "-F", "ref.kvr", "-A"}, "file.kvr", "ref.kvr", std::nullopt, false, true, false},
      {{"file.kvr", "500", "-Fref.kvr", "-S"}, "file.kvr", "ref.kvr", "500", false, false, true},
      {{"-Fref.kvr"}, "", "ref.kvr", std::nullopt, false, false, false},
      {{"file.kvr", "-S"}, "file.kvr", "", std::nullopt, false, false, true},
  };
  for (const Case& c : cases) {
    const DataArguments d = ParseDataArguments(c.args);
    EXPECT_EQ(d.dataFile, c.dataFile) << c.args[0];
    EXPECT_EQ(d.referenceFile, c.reference) << c.args[0];
    EXPECT_EQ(d.sizeWord, c.size) << c.args[0];
    EXPECT_EQ(d.autoName, c.autoName);
    EXPECT_EQ(d.recordAtStart, c.recordAtStart) << c.args[0];
    EXPECT_EQ(d.slaveMode, c.slaveMode) << c.args[0];
  }
  EXPECT_FALSE(ParseDataArguments({}).any);
}

TEST(SizeWord, DurationsAndKilobytes) {
  // Three fields are hours, minutes and seconds: 5400 s at 100 samples a second and 2 bytes a
  // sample give 1,080,000 bytes, and the last argument is added once, for 1,081,156.
  EXPECT_EQ(SizeWordBytes("1:30:00", 100, 1156), 2u * 5400 * 100 + 1156) << "90 minutes";
  EXPECT_EQ(SizeWordBytes("1:0:0:0", 10, 0), 2u * 86400 * 10) << "one day";
  // Without a colon the word counts kilobytes and the rate plays no part: 45 x 1024 = 46,080.
  EXPECT_EQ(SizeWordBytes("45", 10, 0), 45u * 1024);
  // 9,999,999 x 1024 is above 10 billion, more than 32 bits hold, so the result stops at the
  // largest value instead of wrapping to a small one.
  EXPECT_EQ(SizeWordBytes("9999999", 10, 0), 0xFFFFFFFFu) << "capped";
}

TEST(BaudCode, NearestDivisorAndHighCodes) {
  struct Case {
    std::uint16_t code;
    double rate;
    std::uint32_t divisor;
  };
  // An ordinary code is a baud rate, and the rate returned is the one its whole divisor of 115200
  // really gives: 115200 / 50000 = 2.3, so the divisor is 2 and the rate 57600. The codes 0xFFFF
  // and 0xFFFC stand for rates too large for a 16-bit code and are not divided.
  const Case cases[] = {{38400, 38400, 3}, {50000, 57600, 2}, {4800, 4800, 24}, {0, 2, 57600},
                        {0xFFFF, 115200, 1}, {0xFFFC, 921600, 1}};
  for (const Case& c : cases) {
    const BaudSetting b = BaudFromCode(c.code);
    EXPECT_DOUBLE_EQ(b.rate, c.rate) << c.code;
    EXPECT_EQ(b.divisor, c.divisor) << c.code;
  }
}

TEST(DriverVersion, FromTheVersionText) {
  std::uint8_t info[102] = {};
  // The version text starts at byte 62. The 19 characters are copied without a terminator, and the
  // zeroed array ends the text. 3.64 is returned as the whole number 364.
  std::memcpy(info + 62, "SDK VERSION  3.64  ", 19);
  EXPECT_EQ(DriverVersionOf(info), 364);
  std::memcpy(info + 62, "SDK VERSION  3.10  ", 19);
  EXPECT_LT(DriverVersionOf(info), kMinimumDriverVersion);
}

}  // namespace
}  // namespace kx::acq
