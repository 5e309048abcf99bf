// Test rig for the stream decoder.
#include "stream/tests/support/decoder_rig.h"

namespace kx::stream::testing {

// Fails while exists is false and then leaves the recorded path and mode untouched; append refuses
// data until an open has succeeded.
bool MemoryEventFile::open(const std::string& path, bool writeThrough) {
  if (!exists) return false;
  open_ = true;
  openedPath = path;
  openedWriteThrough = writeThrough;
  return true;
}

// A successful append is kept twice, as its own group and flattened into entries, so a test can
// check both the batching and the overall order. A refused one records nothing.
bool MemoryEventFile::append(std::span<const uint32_t> values) {
  if (!open_ || failWrites) return false;
  groups.emplace_back(values.begin(), values.end());
  entries.insert(entries.end(), values.begin(), values.end());
  return true;
}

bool MemoryEventFile::remove(const std::string& path) {
  removed.push_back(path);
  return true;
}

DecoderRig::DecoderRig()
    : control(DISK_HEADER_BYTES, 0),
      ring(DISK_RING_SAMPLES, 0),
      bookkeeping(eventFile, [this] { return now; },
                  [this](std::string_view line) { log.emplace_back(line); }) {
  // The hooks read now when called, so assigning it moves the clock for the decoder and
  // bookkeeping alike.
  decoder.setHooks(DecoderHooks{&bookkeeping,
                                [this](int16_t* scan, uint32_t count) {
                                  calcChanScans.emplace_back(scan, scan + count);
                                },
                                [this] { return now; }});
}

void DecoderRig::attach(uint8_t code, uint16_t channels, std::vector<uint8_t> methods,
                        uint16_t averaging) {
  ControlBlock& c = view();
  c.scanChannels = channels;
  c.ringSamples = DISK_RING_SAMPLES;
  c.averageCount = averaging;
  for (uint32_t j = 0; j < 4; ++j) {
    // The comparison keeps the unsigned subtraction from wrapping. With 10 channels the masks are
    // 0xFF, 0x03, 0, 0.
    const uint32_t inGroup = channels > 8 * j ? channels - 8 * j : 0;
    c.channelGroupMasks[j] = static_cast<uint8_t>(inGroup >= 8 ? 0xFF : (1u << inGroup) - 1);
  }
  setup.family = ProfileForDeviceCode(code);
  setup.methods = std::move(methods);
  // Unnamed slots become sums; entries past 256 are cut.
  setup.methods.resize(256, kMethodSum);
  decoder.attach(setup, c);
  c.controlFlags = c.controlFlags | ControlFlag::RESTART;
}

void DecoderRig::feed(const std::vector<uint8_t>& bytes) {
  decoder.feed(view(), ring.data(), bytes);
  AfterParsedBlock(view());
}

// Indexes the ring directly without wrapping, so from + count must not exceed its size.
std::vector<int16_t> DecoderRig::samples(uint32_t from, uint32_t count) const {
  return std::vector<int16_t>(ring.begin() + from, ring.begin() + from + count);
}

std::vector<uint8_t> EncodeBinaryScan(const std::vector<uint16_t>& words, uint8_t digitalA) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < words.size(); ++i) {
    const uint16_t w = words[i];
    uint8_t a = static_cast<uint8_t>((w >> 1) & 0xF8);
    // Bit 0 is clear only in the scan's first byte, which marks where a scan starts. The word's
    // low four bits are not sent: 320 as first word, without digital bits, gives 0xA0, 0x81.
    a |= i == 0 ? (digitalA & 0x06) : 1;
    const uint8_t b = static_cast<uint8_t>((((w >> 8) & 0xFE) ^ 0x80) | 1);
    out.push_back(a);
    out.push_back(b);
  }
  return out;
}

std::vector<uint8_t> EncodeFScan(const std::vector<uint16_t>& words, bool digitalOff) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < words.size(); ++i) {
    const uint16_t w = words[i];
    uint8_t first = static_cast<uint8_t>((w >> 8) & 0xF8);
    // Bit 1 marks the scan's first byte. 0x1230 as first word gives 0x12, 0x47, or 0x16, 0x47 with
    // digitalOff.
    if (i == 0) first |= 2 | (digitalOff ? 4 : 0);
    const uint8_t second =
        static_cast<uint8_t>((((w >> 8) & 7) << 5) | (((w >> 4) & 0xF) << 1) | 1);
    out.push_back(first);
    out.push_back(second);
  }
  return out;
}

}  // namespace kx::stream::testing
