// kxringreader <driver library> <samples> <output file>: a reader process of a running
// acquisition. It binds the driver instance, resets its reader cursor and reads the given
// number of samples with kx_status_read, writing them as 16-bit values to the output file.
// Exit code 0 when every sample was read, 3 when the reader was lapped, 2 when the library
// or its exports are missing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dynamic_library.h"

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  plat::Library driver = plat::Library::Load(argv[1]);
  if (!driver) return 2;
  auto reset = reinterpret_cast<uint32_t (*)()>(driver.GetProcAddress("kx_status_reset"));
  auto read = reinterpret_cast<uint32_t (*)(int16_t*, uint32_t)>(
      driver.GetProcAddress("kx_status_read"));
  if (!reset || !read) return 2;
  const uint32_t total = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  std::vector<int16_t> samples(total);
  reset();
  constexpr uint32_t kChunk = 64;
  for (uint32_t at = 0; at < total; at += kChunk) {
    const uint32_t n = total - at < kChunk ? total - at : kChunk;
    if (read(samples.data() + at, n) == 0xFFFF) return 3;
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 2;
  std::fwrite(samples.data(), sizeof(int16_t), samples.size(), out);
  std::fclose(out);
  return 0;
}
