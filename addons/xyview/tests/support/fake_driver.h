// Support for PAIRVIEW's tests: a driver with a ring of samples, a write position and a
// published header image, copying as the driver library does (the copy wraps at the ring's end)
// and recording the copies asked for; header images; an environment value for a scope.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "addons/xyview/xy_driver.h"

namespace kx::xy::test {

class FakeDriver : public XyDriver {
 public:
  std::vector<std::int16_t> ring;
  std::uint16_t writePosition = 0;
  std::optional<std::uint16_t> wrapCount;  // set: the library has kx_buffer_check
  std::vector<std::uint8_t> header;  // empty: nothing published
  std::vector<std::pair<std::uint32_t, std::uint32_t>> copies;  // (start, count)

  void info() override {}
  std::uint32_t bufferSize() override { return static_cast<std::uint32_t>(ring.size()); }
  std::uint16_t bufferStatus(std::uint32_t) override { return writePosition; }
  std::optional<std::uint32_t> bufferCheck(std::uint32_t) override {
    if (!wrapCount) return std::nullopt;
    return (std::uint32_t{*wrapCount} << 16) | writePosition;
  }
  std::int32_t copyBuffer(std::uint32_t start, std::int16_t* to, std::uint32_t count) override {
    copies.emplace_back(start, count);
    if (ring.empty() || start >= ring.size()) return 20;
    for (std::uint32_t i = 0; i < count; ++i) to[i] = ring[(start + i) % ring.size()];
    return 0;
  }
  std::uint16_t copyHeader(std::int16_t position, void* to, std::uint32_t length, std::uint16_t) override {
    if (header.empty()) return 0;
    const std::size_t n = std::min<std::size_t>(length, header.size() - static_cast<std::size_t>(position));
    std::memcpy(to, header.data() + position, n);
    return 0xFFFF;
  }
};

// A published header image: N channels, the physical inputs of the records (1-based), one
// calibration and unit for all, the sample interval and the word at 100.
struct HeaderFields {
  std::vector<int> inputs{1, 2, 3, 4};
  double slope = 20.0 / 32768;
  double intercept = 0;
  std::string unit = "Volt";
  double interval = 0.001;
  std::uint16_t flags100 = 0;
  int records = -1;  // -1: one per input plus the transform record
};

inline std::vector<std::uint8_t> MakeHeader(const HeaderFields& s) {
  const int records = s.records < 0 ? static_cast<int>(s.inputs.size()) + 1 : s.records;
  std::vector<std::uint8_t> h(112 + 36 * static_cast<std::size_t>(records), 0);
  const auto put = [&h](std::size_t at, const auto& v) { std::memcpy(&h[at], &v, sizeof v); };
  put(0, static_cast<std::uint16_t>(s.inputs.size()));
  put(6, static_cast<std::uint16_t>(h.size()));
  put(28, s.interval);
  put(100, s.flags100);
  for (std::size_t i = 0; i < s.inputs.size(); ++i) {
    const std::size_t r = 110 + 36 * i;
    put(r + 8, s.slope);
    put(r + 16, s.intercept);
    std::memcpy(&h[r + 24], s.unit.data(), std::min<std::size_t>(s.unit.size(), 6));
    h[r + 32] = static_cast<std::uint8_t>(s.inputs[i]);
  }
  return h;
}

// An environment variable set for a scope and put back as it was after it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

}  // namespace kx::xy::test
