// The size of the next data file once the start-up has read its header source: the image's own
// data bytes when they hold a second of samples and four blocks, else the default size, checked
// (its messages, and exit code 7 with "-A"); the image's counts become an open recording's.
#include <gtest/gtest.h>

#include <string>

#include "acquisition/device/device_groups.h"
#include "acquisition/startup/data_arguments.h"
#include "acquisition/tests/support/program_rig.h"

namespace kx::acq {
namespace {

TEST(NextFileSize, TheImageOrTheCheckedDefaultSizeTheNextFile) {
  // Letter '-' on the default 1024-pixel screen: blocks of 12288 samples (24576 bytes); 2
  // channels at 100 scans/s write 400 bytes a second.
  struct Case {
    const char* what;
    std::uint32_t imageBytes;
    std::uint64_t defaultSize;
    bool dataFile, checked, recordAtStart;
    int result;
    std::uint32_t size;
    std::uint32_t exitCode;
    std::string box;
    std::uint16_t channelCount = 2;  // bit 5 of a small header's count marks a small channel table
  };
  const Case cases[] = {
      {"the image holds four blocks", 200001, 300000, false, false, false, 0, 200000 + 688, 0, ""},
      {"a smaller image: the default size", 50000, 300000, false, false, false, 0, 300000, 0, ""},
      {"a default that cannot hold two blocks", 50000, 20000, false, false, false, -1, 368640, 0,
       "Size must be at least 48 KB."},
      {"the same unattended", 50000, 20000, false, false, true, -1, 368640, 7, ""},
      {"a default no larger than the header", 50000, 688, false, false, false, 0, 368640, 0, ""},
      {"a data file whose size was checked", 200000, 300000, true, true, false, 0, 368640, 0, ""},
      {"the small-table bit counts no channels", 50000, 49 * 1024, false, false, false, 0, 49 * 1024, 0, "", 0x22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MessageRig messages;
    ProgramState s;
    s.device.letters = ClassifyDeviceLetter('-');
    s.header.channelCount = c.channelCount;
    s.header.sampleInterval = 0.01;
    s.header.headerSize = 688;
    s.header.dataBytes = c.imageBytes;
    s.header.eventMarkBytes = 40;
    s.header.annotationBytes = 12;
    s.parameterFile.defaultFileSize = c.defaultSize;
    if (c.dataFile) s.data.dataFile = "next.kvr";
    s.fileSizeChecked = c.checked;
    s.data.recordAtStart = c.recordAtStart;
    EXPECT_EQ(SetNextFileSize(s, 0), c.result);
    EXPECT_EQ(s.fileSizeBytes, c.size);
    EXPECT_EQ(s.exitCode, c.exitCode);
    const std::vector<std::string> boxes = messages.texts();
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    if (c.result == 0) {
      EXPECT_EQ(s.header.dataBytes, 1u) << "the image is the header of an open recording";
      EXPECT_EQ(s.header.eventMarkBytes, 0u);
      EXPECT_EQ(s.header.annotationBytes, 0u);
    }
  }
}

}  // namespace
}  // namespace kx::acq
