// The converter stand-in: its output is a current-layout data file of one channel holding the
// input's 16-bit words with the trailer of a finished recording (the acquisition program's reader
// takes it as one), and a wrong command line or an unreadable input writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "acquisition/data_file/data_file.h"
#include "platform/file.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copied with memcpy because an offset need not suit T's alignment: the double at 110 + 8 = 118 is
// not on an 8-byte boundary. The caller must keep at + sizeof value within bytes.
template <typename T>
T Get(const std::string& bytes, std::size_t at) {
  T value{};
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The line goes through the shell, so callers put paths in single quotes. Gives the converter's
// exit code, or -1 when the shell did not exit normally.
int RunConvert(const std::string& arguments) {
  const int status = std::system(("'" KX_CONVERT_PATH "' " + arguments).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ConvertStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps test processes that run at the same time out of each other's folder,
    // which TearDown deletes whole.
    folder = fs::path(tmp ? tmp : "/tmp") / ("convert_test_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    input = folder / "IN.RAW";
    output = folder / "OUT.KVR";
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder, input, output;
};

TEST_F(ConvertStandIn, WritesTheInputWordsAfterACurrentHeader) {
  // The length 7 is needed because the second byte is zero, where a plain C string would end. Low
  // byte first, 10 27 is 0x2710, or 10000.
  const std::string words("\x04\x00\xFC\xFF\x10\x27\x7F", 7);  // 4, -4, 10000 and an odd byte
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the converter starts.
  std::ofstream(input, std::ios::binary).write(words.data(), static_cast<std::streamsize>(words.size()));
  const fs::path log = folder / "convert.log";
  ::setenv("KX_CONVERT_LOG", log.c_str(), 1);
  ASSERT_EQ(RunConvert("-q 3 '" + input.string() + "' '" + output.string() + "'"), 0);
  ::unsetenv("KX_CONVERT_LOG");
  // The converter appends to its log, so this exact match relies on a log that did not exist
  // before and on a single run. The shell has removed the quotes.
  EXPECT_EQ(ReadAll(log), std::string(KX_CONVERT_PATH) + "\n-q\n3\n" + input.string() + "\n" + output.string() + "\n");
  const std::string out = ReadAll(output);
  // Header 112 + 29 * 36 = 1156, then three whole words and one zero byte of annotation. A fatal
  // check, since the reads below use fixed offsets.
  ASSERT_EQ(out.size(), 1156u + 6u + 1u);
  EXPECT_EQ(Get<std::uint16_t>(out, 0), 1u) << "one channel";
  EXPECT_EQ(Get<std::uint8_t>(out, 4), 110u);
  EXPECT_EQ(Get<std::uint8_t>(out, 5), 36u);
  EXPECT_EQ(Get<std::uint16_t>(out, 6), 1156u);
  EXPECT_EQ(Get<std::uint32_t>(out, 8), 6u) << "the odd byte is left out";
  EXPECT_EQ(Get<std::uint32_t>(out, 12), 0u) << "no marks";
  EXPECT_EQ(Get<std::uint16_t>(out, 16), 1u) << "one annotation, empty, for the one channel";
  EXPECT_EQ(Get<std::uint8_t>(out, 110 + 32), 1u) << "the channel's record";
  for (unsigned r = 1; r < 29; ++r) EXPECT_EQ(Get<std::uint8_t>(out, 110 + 36 * r + 32), 0u) << "unused record " << r;
  EXPECT_EQ(Get<std::uint16_t>(out, 1154), 0x8001u);
  EXPECT_DOUBLE_EQ(Get<double>(out, 28), 0.001);
  EXPECT_DOUBLE_EQ(Get<double>(out, 110 + 8), 10.0 / 32768.0);
  EXPECT_EQ(out.substr(1156, 6), words.substr(0, 6));
  EXPECT_EQ(out.substr(1162), std::string(1, '\0'));

  // The acquisition program's reader takes it as a finished recording.
  plat::File file = plat::File::Open(output.string(), plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                     plat::FileDisposition::OpenExisting);
  ASSERT_TRUE(file);
  const std::optional<kx::acq::DataFileImage> image = kx::acq::ReadHeaderImage(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->channels(), 1u);
  const kx::acq::HeaderCheck check = kx::acq::CheckHeader(*image, out.size());
  EXPECT_TRUE(check.valid);
  EXPECT_EQ(check.state, kx::acq::DataFileState::finished);
}

TEST_F(ConvertStandIn, RefusesWrongCommandLinesAndUnreadableInputs) {
  // A readable two-byte input, so the first five cases can fail for their command line alone.
  std::ofstream(input, std::ios::binary) << "ab";
  std::ofstream(folder / "EMPTY.RAW", std::ios::binary);
  const std::string in = "'" + input.string() + "' ", out = "'" + output.string() + "'";
  // 3x is refused because the number must use up the whole argument; a missing -q or output gives
  // a wrong argument count.
  const struct {
    const char* what;
    std::string arguments;
    int code;
  } cases[] = {
      {"no -q", "3 " + in + out, 2},
      {"format 0 is not the converter's", "-q 0 " + in + out, 2},
      {"format 16", "-q 16 " + in + out, 2},
      {"a format that is no number", "-q 3x " + in + out, 2},
      {"no output", "-q 3 " + in, 2},
      {"a missing input", "-q 3 '" + (folder / "NONE.RAW").string() + "' " + out, 3},
      {"an empty input", "-q 3 '" + (folder / "EMPTY.RAW").string() + "' " + out, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunConvert(c.arguments), c.code) << c.what;
    // The cases share one folder, so an output left by one would also fail those after it.
    EXPECT_FALSE(fs::exists(output)) << c.what;
  }
}

}  // namespace
