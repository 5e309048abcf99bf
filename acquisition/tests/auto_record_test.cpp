// AUTORCRD.INI read back and written beside the parameter file, and the numbered data-file
// names that "*" advances.
#include "acquisition/startup/auto_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "acquisition/tests/support/program_rig.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

// Covers the two halves of automatic recording: stepping a numbered file name, which NextFileName
// does in place, and passing a name on through AUTORCRD.INI. The numbering tests need no files.
// The AutoRecord fixture works in a temporary folder and collects message texts, so that a refusal
// can be checked by its message.
TEST(NumberedNames, TheTailBeforeTheExtensionCountsUp) {
  struct Case {
    const char* name;
    std::uint32_t limit;
    const char* next;
    int result;
  };
  // A limit of 0 leaves the digits as the only bound: 99 has no room for 100 and wraps to 00 with
  // result 0. With limit 10, 009 would reach 10 and wraps to 000, keeping its three places. The
  // dot in DATA.V2 belongs to the folder and does not start an extension.
  const Case cases[] = {
      {"C:\\DATA\\RUN009.KVR", 0, "C:\\DATA\\RUN010.KVR", 1},
      {"C:\\DATA\\RUN009.KVR", 10, "C:\\DATA\\RUN000.KVR", 0},
      {"C:\\DATA\\RUN99.KVR", 0, "C:\\DATA\\RUN00.KVR", 0},
      {"C:\\DATA\\99.KVR", 0, "C:\\DATA\\00.KVR", 0},
      {"C:\\DATA\\RUN.KVR", 0, "C:\\DATA\\RUN.KVR", 0},
      {"C:\\DATA.V2\\RUN7", 0, "C:\\DATA.V2\\RUN8", 1},
      {"/data/run41.kvr", 0, "/data/run42.kvr", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    FileNumbering numbering;
    numbering.numberLimit = c.limit;
    EXPECT_EQ(NextFileName(name, numbering), c.result);
    EXPECT_EQ(name, c.next);
  }
}

TEST(NumberedNames, RecordNextFileOnFullAloneAlternatesTwoNames) {
  FileNumbering numbering;
  numbering.alternate = true;
  std::string name = "DATA1.KVR";
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    // Going back from 2 to 1 still returns 1, unlike a wrapped number, which returns 0.
    EXPECT_EQ(NextFileName(name, numbering), 1);
    seen.push_back(name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"DATA2.KVR", "DATA1.KVR", "DATA2.KVR"}));
}

class AutoRecord : public ::testing::Test {
 protected:
  std::string parameterFile() const { return folder_ / "DIZERARO.BIN"; }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // anything reads it; binary mode keeps the line end as given.
  void writeIni(const std::string& bytes) { std::ofstream(folder_ / "AUTORCRD.INI", std::ios::binary) << bytes; }
  std::string readIni() {
    std::ifstream in(folder_ / "AUTORCRD.INI", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  test::MessageRig messages_;
  kxtest::TempFolder folder_;
};

TEST_F(AutoRecord, TheNameIsWrittenWithoutFolderAndReadBackIntoTheParameterFilesFolder) {
  // Longer than the 11 bytes written next, so a leftover tail would show.
  writeIni("an older and much longer name.KVR\r\n");
  ASSERT_TRUE(WriteAutoRecordFile(parameterFile(), "/elsewhere/RUN12.KVR", 0));
  EXPECT_EQ(readIni(), "RUN12.KVR\r\n") << "the file is cut after the new name";
  EXPECT_EQ(ReadAutoRecordName(parameterFile(), 0), folder_ / "RUN12.KVR");
  EXPECT_TRUE(messages_.texts().empty());
}

TEST_F(AutoRecord, ANameWithoutItsCarriageReturnOrAMissingFileIsRefused) {
  const std::string ini = folder_ / "AUTORCRD.INI";
  // No file exists yet, which gives the "Cannot open" text; the second call finds one and gives
  // "Cannot read".
  EXPECT_FALSE(ReadAutoRecordName(parameterFile(), 0));
  writeIni("RUN12.KVR");
  EXPECT_FALSE(ReadAutoRecordName(parameterFile(), 0));
  EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Cannot open " + ini + ".", "Cannot read " + ini + "."}));
}

}  // namespace
}  // namespace kx::acq
