// libFuzzer target of the playback file layer (built with clang and -DKX_FUZZ=ON only):
//   build-fuzz/bin/playback_file_fuzzer playback/file/fuzz/corpus
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "playback/file/fuzz/file_layer_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pbfuzzXXXXXX";
    return std::string(::mkdtemp(pattern.data()) ? pattern : "/tmp");
  }();
  kx::pb::fuzz::RunFileLayerInput(data, size, folder);
  return 0;
}
