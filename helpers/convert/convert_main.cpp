// Stand-in for the outside converter: "CONVERT -q <format> <input> <output>" (quiet: no questions
// asked) reads <input>, whatever the format 1-15 says, as little-endian 16-bit samples of one
// channel (an odd last byte left out) and writes <output> as a data file with a current header of
// 29 channel records (the first the channel's, the others unused): one channel at 1000 scans per
// second, calibrated to +-10 volts, no marks, and the trailer a finished recording has: the
// channel's annotation (empty) in the annotation block. The argument vector is appended to the
// file KX_CONVERT_LOG names. Exit code 0 for a written output, 2 for a wrong command line, 3 for
// an input that cannot be read or is empty, 4 for an output that cannot be written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr unsigned kRecords = 29, kRecordSize = 36, kTableOffset = 110;
constexpr unsigned kHeaderSize = 112 + kRecords * kRecordSize;  // 1156

template <typename T>
void Put(std::string& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The annotation block: one annotation per recorded channel, each an empty text.
const std::string kAnnotations(1, '\0');

std::string Header(std::uint32_t dataBytes) {
  std::string h(kHeaderSize, '\0');
  Put<std::uint16_t>(h, 0, 1);  // one channel
  Put<std::uint16_t>(h, 2, 1);
  Put<std::uint8_t>(h, 4, kTableOffset);
  Put<std::uint8_t>(h, 5, kRecordSize);
  Put<std::uint16_t>(h, 6, kHeaderSize);
  Put<std::uint32_t>(h, 8, dataBytes);
  Put<std::uint16_t>(h, 16, static_cast<std::uint16_t>(kAnnotations.size()));
  Put<std::uint16_t>(h, 18, 400);  // saved plot height
  Put<std::uint16_t>(h, 20, 600);  // saved plot width
  Put<std::uint8_t>(h, 24, 1);     // one waveform per strip
  Put<std::uint8_t>(h, 25, 1);
  Put<std::uint8_t>(h, 26, 1);     // one strip
  Put<double>(h, 28, 0.001);       // seconds per scan
  Put<std::int32_t>(h, 44, 1);     // compression
  for (unsigned k = 0; k < 32; ++k) Put<std::uint8_t>(h, 68 + k, 0);  // every strip shows channel 0
  std::string record(kRecordSize, '\0');
  Put<float>(record, 0, 1.0f);               // display scale
  Put<double>(record, 8, 10.0 / 32768.0);    // volts per count
  std::memcpy(record.data() + 24, "Volt", 4);
  for (unsigned i = 0; i < kRecords; ++i) h.replace(kTableOffset + i * kRecordSize, kRecordSize, record);
  Put<std::uint8_t>(h, kTableOffset + 32, 1);  // the channel's record: physical input 1
  Put<std::uint16_t>(h, kHeaderSize - 2, 0x8001);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* log = std::getenv("KX_CONVERT_LOG")) {
    std::ofstream out(log, std::ios::app | std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  }
  if (argc != 5 || std::string(argv[1]) != "-q") return 2;
  char* end = nullptr;
  const long format = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || format < 1 || format > 15) return 2;
  std::ifstream in(argv[3], std::ios::binary);
  if (!in) return 3;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  data.resize(data.size() & ~std::size_t{1});
  if (data.empty()) return 3;
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  const std::string header = Header(static_cast<std::uint32_t>(data.size()));
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.write(kAnnotations.data(), static_cast<std::streamsize>(kAnnotations.size()));
  return out.flush() ? 0 : 4;
}
