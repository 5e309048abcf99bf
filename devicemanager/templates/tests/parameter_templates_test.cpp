// The shipped parameter-file templates: every model the device manager prepares or starts has
// one, and each reads back as a parameter file of its model's letter and baud code.
#include "devicemanager/templates/parameter_templates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "acquisition/tests/support/playback_open_check.h"
#include "common/parameter_file/parameter_file.h"
#include "devicemanager/desk/device_folders.h"
#include "devicemanager/devices/device_table.h"
#include "platform/filenames.h"
#include "platform/tests/support/child_process.h"

namespace kx::dm {
namespace {

// Finds a template by name, ignoring case as the table's file names do, and gives nullptr when
// there is none. The pointer leads into the static table, so callers may keep it.
const ParameterTemplate* shipped(const std::string& name) {
  for (const ParameterTemplate& t : ParameterTemplates())
    if (plat::EqualsNoCase(t.file, name)) return &t;
  return nullptr;
}

TEST(ParameterTemplates, EveryTemplateTheDeviceManagerNamesIsShipped) {
  const int models[] = {418, 436, 902, 913, 915, 918, 919, 4070, 4180, 4181, 4190, 4320, 4360, 4361, 4470};
  // Counts the names found, so that lookups returning no name cannot let the test pass without
  // checking anything. Two ports, 15 models and two lookups make 60 queries, of which 36 must give
  // a name.
  int named = 0;
  for (const int16_t port : {PORT_SERIAL, PORT_TCP}) {
    for (const int model : models) {
      for (const auto& name : {DiscoveryTemplate(port, model), StartTemplate(port, model)}) {
        if (!name) continue;
        ++named;
        EXPECT_NE(shipped(*name), nullptr) << *name;
      }
    }
  }
  EXPECT_EQ(named, 36);  // 13 + 7 at discovery, 11 + 5 at the start
}

TEST(ParameterTemplates, EachReadsBackWithItsLetterBaudAndChannels) {
  const kxtest::TempFolder folder;
  struct Case { const char* file; char letter; std::uint16_t baud; };
  for (const Case& c : {Case{"Firno913.bin", 'G', 0xFFFF}, Case{"Firno915e.bin", 'H', 0xFFFF},
                        Case{"Firno918.bin", 'I', 0xFFFF}, Case{"Firno418SP.bin", '0', 0xFFFD},
                        Case{"Firno436e.bin", ':', 0xFFFD}, Case{"Firno407.bin", '-', 0xFFFD}}) {
    SCOPED_TRACE(c.file);
    const ParameterTemplate* t = shipped(c.file);
    ASSERT_NE(t, nullptr);
    const std::vector<std::uint8_t> bytes = ParameterTemplateImage(*t);
    const std::string path = folder / c.file;
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before load opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    ParameterFileError error = ParameterFileError::none;
    auto file = ParameterFile::load(path, &error);
    ASSERT_TRUE(file) << static_cast<int>(error);
    EXPECT_EQ(file->layout().channels, 16u);
    EXPECT_EQ(file->block().comPort, 0);
    EXPECT_EQ(file->block().deviceTypeCode, static_cast<std::uint8_t>(c.letter));
    EXPECT_EQ(file->block().baudCode, c.baud);
    const auto image = file->readHeaderImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->header.channelCount, kTemplateChannels);
    EXPECT_EQ(file->imageRecords(), 16u);
    // Stops the test here if there are too few records, since records[3] below would otherwise
    // read past the end.
    ASSERT_GE(image->records.size(), kTemplateChannels);
    EXPECT_EQ(image->records[3].physicalChannel, 4);
  }
}

// A recording from each template's default header (its channels, 29 records, unfinished)
// opens in the playback program and shows the default display and calibration.
TEST(ParameterTemplates, ARecordingOfEachDefaultHeaderOpensInThePlayback) {
  for (const ParameterTemplate& t : ParameterTemplates()) {
    SCOPED_TRACE(t.file);
    const std::vector<std::uint8_t> bytes = ParameterTemplateImage(t);
    // The header size is 110 + 29 * 36 + 2 = 1156, with the end mark in its last two bytes, at
    // 1154.
    std::string file(1156 + 8, '\0');  // header, 29 records, end mark, two scans of 2 bytes
    // Takes the fixed part and the four named records, 254 bytes in all; the remaining 25 record
    // slots stay zero.
    std::memcpy(file.data(), bytes.data() + 2048, 110 + 36 * kTemplateChannels);
    const std::uint16_t headerSize = 1156, endMark = 0x8001;
    const std::uint32_t unfinished = 1;
    // The template's own header size, 688, fits 16 records, so it is replaced with the size for
    // 29. The next copy overwrites the default data size of 65536 at offset 8 with the unfinished
    // mark.
    std::memcpy(file.data() + 6, &headerSize, 2);
    std::memcpy(file.data() + 8, &unfinished, 4);
    std::memcpy(file.data() + 1154, &endMark, 2);
    // An empty list means the playback check raised no refusal.
    EXPECT_EQ(kx::acq::test::PlaybackOpenRefusals(file), std::vector<std::string>{});
    // Offsets 24 to 26 hold the screen format, the slots and grid byte and the strip count. The
    // explicit length matters in the next check, where a plain literal would end at its first zero
    // byte.
    EXPECT_EQ(file.substr(24, 3), std::string("\x01\x01\x02", 3)) << "2 waveforms, one a strip";
    EXPECT_EQ(file.substr(44, 4), std::string("\x01\0\0\0", 4)) << "compression 1";
    for (unsigned r = 0; r < kTemplateChannels; ++r) {
      double slope = 0;
      // Within a record the slope is at offset 8 and the unit tag at 24, so the first slope is at
      // 118. The copy avoids reading a double through a pointer that may not be aligned.
      std::memcpy(&slope, file.data() + 110 + 36 * r + 8, sizeof slope);
      EXPECT_DOUBLE_EQ(slope, 20.0 / 32768.0);
      EXPECT_STREQ(file.c_str() + 110 + 36 * r + 24, "Volt");
    }
  }
}

TEST(ParameterTemplates, WorkedExampleBytes) {
  const std::vector<std::uint8_t> bytes = ParameterTemplateImage(*shipped("Firno913.bin"));
  // The size must hold before the ranges below are taken, because they build iterators as far as
  // offset 2060.
  ASSERT_EQ(bytes.size(), 2734u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 952, bytes.begin() + 956),
            (std::vector<std::uint8_t>{0x00, 0x47, 0xFF, 0xFF}));
  // Little-endian words: 4 channels, then 0, then the bytes 6E = 110 for the channel table offset
  // and 24 = 36 for the record size, 02B0 = 688 for the header size and 00010000 = 65536 for the
  // data size.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 2048, bytes.begin() + 2060),
            (std::vector<std::uint8_t>{0x04, 0x00, 0x00, 0x00, 0x6E, 0x24, 0xB0, 0x02, 0x00, 0x00, 0x01, 0x00}));
}

}  // namespace
}  // namespace kx::dm
