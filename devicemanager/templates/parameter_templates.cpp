// The per-model parameter-file templates.
#include "devicemanager/templates/parameter_templates.h"

#include <array>
#include <cstring>

#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "common/parameter_block.h"

namespace kx::dm {
namespace {

constexpr std::uint16_t kBaud115200 = 0xFFFF;
constexpr std::uint16_t kBaud460800 = 0xFFFD;
// The sum of the pieces: the image starts at 2048, its fixed part takes 110 bytes and 16 records
// take 36 bytes each, so 2048 + 110 + 576 = 2734.
constexpr std::size_t kFileBytes = 2734;     // the 16-channel layout
constexpr std::size_t kImageOffset = 2048;
constexpr unsigned kImageRecords = 16;

constexpr std::array<ParameterTemplate, 15> kTemplates = {{
    {"Firno913.bin", 'G', kBaud115200},   {"Firno915.bin", 'H', kBaud115200},
    {"Firno918.bin", 'I', kBaud115200},   {"Firno919.bin", 'I', kBaud115200},
    {"Firno436.bin", ':', kBaud460800},   {"Firno407.bin", '-', kBaud460800},
    {"Firno432.bin", '7', kBaud460800},   {"Firno419.bin", '1', kBaud460800},
    {"Firno418.bin", '0', kBaud460800},   {"Firno418SP.bin", '0', kBaud460800},
    {"Firno913e.bin", 'G', kBaud115200},  {"Firno915e.bin", 'H', kBaud115200},
    {"Firno918e.bin", 'I', kBaud115200},  {"Firno919e.bin", 'I', kBaud115200},
    {"Firno436e.bin", ':', kBaud460800},
}};

// Copies the object's raw bytes without a bounds check, so T must be trivially copyable and at +
// sizeof value must stay within the buffer.
template <typename T>
void put(std::vector<std::uint8_t>& bytes, std::size_t at, const T& value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

// The span views a constant with static storage, so pointers to its entries stay valid while the
// program runs.
std::span<const ParameterTemplate> ParameterTemplates() { return kTemplates; }

std::vector<std::uint8_t> ParameterTemplateImage(const ParameterTemplate& t) {
  std::vector<std::uint8_t> bytes(kFileBytes, 0);
  ParameterBlock block{};
  block.deviceTypeCode = t.deviceCode;
  block.baudCode = t.baudCode;
  block.updateInterval = 100;
  block.skipFactor = 1;
  put(bytes, 0, block);
  DataFileHeader header{};
  header.channelCount = kTemplateChannels;
  header.channelTableOffset = kChannelTableOffset;
  header.channelRecordSize = kChannelRecordSize;
  // Sized for 16 records although only four are named: 110 + 16 * 36 + 2 for the end mark = 688.
  header.headerSize = static_cast<std::uint16_t>(headerSizeFor(kImageRecords));
  header.dataBytes = 65536;
  // The default display: "2 Waveforms" (one per strip, two strips), compression 1, no data cursor.
  header.screenFormat = 1;
  header.slotsAndGrid = 1;
  header.stripCount = 2;
  header.sampleInterval = 0.01;
  header.compressionSetting = 1;
  header.displayOptions = kDisplayNoDataCursor;
  put(bytes, kImageOffset, header);
  // Fills the first four record slots, at 2158, 2194, 2230 and 2266; the other twelve keep the
  // zeros the buffer was created with. Physical channels count from 1.
  for (unsigned c = 0; c < kTemplateChannels; ++c) {
    ChannelRecord r{};
    r.displayScale = kDefaultDisplayScale;
    r.calSlope = kDefaultCalSlope;
    std::memcpy(r.unitTag, kDefaultUnitTag, sizeof kDefaultUnitTag);
    r.physicalChannel = static_cast<std::uint8_t>(c + 1);
    r.gainRange = 0x10;  // range code 1, gain code 0
    put(bytes, kImageOffset + DATA_FILE_HEADER_BYTES + c * sizeof r, r);
  }
  return bytes;
}

}  // namespace kx::dm
