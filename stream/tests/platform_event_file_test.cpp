// The server's .KVE on real files: it appends after what another writer appended meanwhile,
// whatever it saw of the file's end, and it never keeps the acquisition program from deleting
// the file at Close.
#include "stream/platform_event_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kx::stream {
namespace {

std::vector<int32_t> Entries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int32_t> entries(bytes.size() / 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<uint8_t>(bytes[4 * i + b]);
    entries[i] = static_cast<int32_t>(v);
  }
  return entries;
}

TEST(PlatformEventFile, AppendsAfterOtherWritersAndLetsTheFileBeDeleted) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kx_event_file_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "RUN1.KVE").string();
  std::ofstream(path, std::ios::binary) << std::string("\x0A\0\0\0", 4);  // the program's entry 10

  PlatformEventFile server;
  ASSERT_TRUE(server.open(path, false));
  ASSERT_EQ(server.seekEnd(), 4);
  // Another writer appends after the server looked at the end.
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string("\xFB\xFF\xFF\xFF", 4);
  const uint32_t group[] = {static_cast<uint32_t>(-20), 0x80000003u};
  ASSERT_TRUE(server.append(group));
  EXPECT_EQ(Entries(path), (std::vector<int32_t>{10, -5, -20, static_cast<int32_t>(0x80000003u)}));

  EXPECT_TRUE(plat::DeleteFile(path)) << "the server's hold refuses no deletion";
  EXPECT_FALSE(std::filesystem::exists(path));
  server.close();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kx::stream
