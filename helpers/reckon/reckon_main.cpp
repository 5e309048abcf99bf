// Stand-in for an outside program started on a data file (RECKON, KivrelXL2; KX_STAND_IN_ENV
// names its environment prefix): takes the path of a data file, checks that it begins with a
// current header (header bytes 4 and 5: 110 and 36, end mark 0x8001 at the header's end) and
// records its argument vector in the file <prefix>_LOG names. With <prefix>_HOLD set it ends only
// once that file exists or its folder is gone (a test's way to keep it running). Exit code 0 for a data file, 2 for a
// wrong argument count, 3 for a file that is not one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef KX_STAND_IN_ENV
#define KX_STAND_IN_ENV "KX_RECKON"
#endif

int main(int argc, char** argv) {
  const std::string prefix = KX_STAND_IN_ENV;
  if (const char* log = std::getenv((prefix + "_LOG").c_str())) {
    std::ofstream out(log, std::ios::app | std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  }
  if (const char* hold = std::getenv((prefix + "_HOLD").c_str())) {
    std::error_code ignored;
    const std::filesystem::path release(hold);
    // A test that has ended (its folder gone) releases it too.
    while (!std::filesystem::exists(release, ignored) && std::filesystem::exists(release.parent_path(), ignored))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> head(8);
  if (!in.read(reinterpret_cast<char*>(head.data()), 8) || head[4] != 110 || head[5] != 36) return 3;
  const unsigned headerSize = head[6] | (head[7] << 8);
  unsigned char mark[2] = {0, 0};
  in.seekg(headerSize - 2);
  if (!in.read(reinterpret_cast<char*>(mark), 2) || (mark[0] | (mark[1] << 8)) != 0x8001) return 3;
  return 0;
}
