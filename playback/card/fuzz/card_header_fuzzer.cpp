// libFuzzer target of the card header reader (built with clang and -DKX_FUZZ=ON only):
//   build-fuzz/bin/playback_card_fuzzer playback/card/fuzz/corpus
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "playback/card/fuzz/card_header_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pbcardfuzzXXXXXX";
    return std::string(::mkdtemp(pattern.data()) ? pattern : "/tmp");
  }();
  kx::pb::card::fuzz::RunCardHeaderInput(data, size, folder);
  return 0;
}
