// RECKON stand-in: takes the path of a data file written by Save As (CALC), checks that it begins
// with a current header (header bytes 4 and 5: 110 and 36, end mark 0x8001 at the header's end)
// and records its argument vector in the file KX_RECKON_LOG names. Exit code 0 for a data file,
// 2 for a wrong argument count, 3 for a file that is not one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("KX_RECKON_LOG")) {
    std::ofstream out(log, std::ios::app | std::ios::binary);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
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
