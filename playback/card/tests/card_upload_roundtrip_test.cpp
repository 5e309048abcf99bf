// The round trip through both programs: a recording on the simulator's card, uploaded by the
// device manager into a .KVD file, opens in the memory-card edition and reads back the card's
// samples in logical order, for a complete recording and for a complete circular one (whose copy
// the upload writes oldest scan first), whole and in part.
#include <gtest/gtest.h>

#include "devicemanager/card/card_upload.h"
#include "devicemanager/card/tests/support/image_reader.h"
#include "playback/card/card_time.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/file/sample_reader.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "sim/card_image.h"

namespace kx::pb::card::test {
namespace {

constexpr std::int64_t kSaved = 1599990000;
constexpr std::uint32_t kStart = 1600000000;

class CardUploadRoundTrip : public CardFileTest {
 protected:
  // Uploads seconds [from, to) of the card's only recording into `path`.
  void Upload(const sim::CardRecordingSpec& recording, std::int64_t from, std::int64_t to, const std::string& path) {
    sim::CardImageSpec card;
    card.files.push_back({"LOG00001", "KVD", kSaved, sim::GenerateCardRecording(recording)});
    dm::test::ImageReader image(sim::BuildCardImage(card));
    const std::uint32_t address = sim::CardImageFileAddress(card, 0);
    const auto info = dm::ReadCardFileInfo(image.reader(), address).info;
    ASSERT_TRUE(info.has_value());
    const dm::CardFileRange range = dm::CardFileRangeOf(*info, kSaved);
    const dm::CardSelection selection = dm::SelectCardRange(*info, range, range.start + from, range.start + to, {});
    std::string out;
    dm::CardUploadIo io;
    io.read = image.reader();
    io.write = [&](std::span<const std::uint8_t> bytes) {
      out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return true;
    };
    ASSERT_EQ(dm::UploadCardRange(io, address, *info, selection, false), dm::UploadResult::Done);
    pb::test::WriteBytes(path, out);
  }
};

TEST_F(CardUploadRoundTrip, TheUploadedCopyReadsBackTheCardsSamples) {
  struct Case {
    const char* what;
    std::uint8_t state;
    std::uint32_t writePosition;
    std::int64_t from, to;  // seconds from the file's start
  };
  // 3 channels, 1000 scans at 10 ms: 10 seconds.
  const std::vector<Case> cases = {
      {"complete, whole", 0x00, 1000, 0, 10},
      {"complete, seconds 2 to 7", 0x00, 1000, 2, 7},
      {"circular, whole", 0xC0, 377, 0, 10},
      {"circular, seconds 2 to 7 (across the ring's end)", 0xC0, 377, 2, 7},
      {"circular, seconds 0 to 5 (before the ring's end)", 0xC0, 377, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const sim::CardRecordingSpec recording{.channels = 3, .interval = 0.01, .scans = 1000, .startTime = kStart,
                                           .stopTime = kStart + 10, .recordingState = c.state,
                                           .writePosition = c.writePosition};
    Upload(recording, c.from, c.to, "UP.KVD");
    ASSERT_EQ(OpenFileLayer(state, "UP.KVD"), 0) << LastBox();
    const std::uint32_t firstScan = static_cast<std::uint32_t>(c.from * 100);
    const std::uint32_t oldest = c.state == 0xC0 ? c.writePosition : 0;
    ASSERT_EQ(state.totalScans(), static_cast<std::uint64_t>((c.to - c.from) * 100));
    SampleBlockBuffer buffer;
    std::size_t wrong = 0;
    for (std::uint32_t k = 0; k < state.totalScans(); ++k) {
      for (unsigned ch = 0; ch < 3; ++ch) {
        const std::int16_t expected = sim::GeneratedSample(recording, ch, (oldest + firstScan + k) % 1000);
        if (SampleWordAt(state, buffer, 3 * k + ch) != expected && ++wrong < 5) ADD_FAILURE() << k << " " << ch;
      }
    }
    EXPECT_EQ(wrong, 0u);
    TimePositions positions(state);
    EXPECT_EQ(SampleToTime(state, positions, 0), kStart + c.from);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    CloseFileLayer(state);
  }
}

}  // namespace
}  // namespace kx::pb::card::test
