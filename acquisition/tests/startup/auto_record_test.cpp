// AUTORCRD.INI read back and written beside the parameter file.
#include "acquisition/startup/auto_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "acquisition/tests/support/program_rig.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

// Each test works in its own temporary folder. The parameter file is never created there; only its
// path is passed, which tells the code under test where AUTORCRD.INI lies.
class AutoRecord : public ::testing::Test {
 protected:
  std::string parameterFile() const { return folder_ / "DIZERARO.BIN"; }
  void writeIni(const std::string& bytes) { std::ofstream(folder_ / "AUTORCRD.INI", std::ios::binary) << bytes; }
  std::string readIni() {
    // Binary mode keeps the carriage return and line feed as stored, so the tests compare exact
    // bytes.
    std::ifstream in(folder_ / "AUTORCRD.INI", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  test::MessageRig messages_;
  kxtest::TempFolder folder_;
};

TEST_F(AutoRecord, TheNameIsWrittenWithoutFolderAndReadBackIntoTheParameterFilesFolder) {
  // These 35 bytes outlast the 11 of the new line, so a write without truncation would leave a
  // tail.
  writeIni("an older and much longer name.KVR\r\n");
  ASSERT_TRUE(WriteAutoRecordFile(parameterFile(), "/elsewhere/RUN12.KVR", 0));
  EXPECT_EQ(readIni(), "RUN12.KVR\r\n") << "the file is cut after the new name";
  EXPECT_EQ(ReadAutoRecordName(parameterFile(), 0), folder_ / "RUN12.KVR");
  EXPECT_TRUE(messages_.texts().empty());
}

TEST_F(AutoRecord, ANameWithoutItsCarriageReturnOrAMissingFileIsRefused) {
  const std::string ini = folder_ / "AUTORCRD.INI";
  // Must run before writeIni, while the file is still missing; this gives the "Cannot open"
  // message, the unterminated name "Cannot read".
  EXPECT_FALSE(ReadAutoRecordName(parameterFile(), 0));
  writeIni("RUN12.KVR");
  EXPECT_FALSE(ReadAutoRecordName(parameterFile(), 0));
  EXPECT_EQ(messages_.texts(), (std::vector<std::string>{"Cannot open " + ini + ".", "Cannot read " + ini + "."}));
}

}  // namespace
}  // namespace kx::acq
