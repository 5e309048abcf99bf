// For tests: a private folder of port links (KX_PORT_DIR points at it while the object lives), so
// that the simulator's COMn links of one test process never meet another's. Removed at the end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kx::sim {

class PortFolder {
 public:
  PortFolder() {
    static std::atomic<int> serial{0};
    path_ = std::filesystem::temp_directory_path() /
            ("kxsim-ports-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
    setenv("KX_PORT_DIR", path_.c_str(), 1);
  }
  ~PortFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PortFolder(const PortFolder&) = delete;
  PortFolder& operator=(const PortFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kx::sim
