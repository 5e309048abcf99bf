// The driver library exports PAIRVIEW binds by their plain names. It calls only kx_info,
// kx_buffer_size, kx_buffer_status, kx_copy_buffer and kx_copy_header; the others must exist.
// kx_buffer_check, where the library has it, gives the ring's wrap count with its position.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"

namespace kx::xy {

// What the document needs of the driver; a test gives its own.
class XyDriver {
 public:
  virtual ~XyDriver() = default;
  virtual void info() = 0;
  virtual std::uint32_t bufferSize() = 0;
  virtual std::uint16_t bufferStatus(std::uint32_t which) = 0;
  // The position word: the wrap count in the high half, the write position in the low half;
  // nothing from a library without it.
  virtual std::optional<std::uint32_t> bufferCheck(std::uint32_t) { return std::nullopt; }
  virtual std::int32_t copyBuffer(std::uint32_t start, std::int16_t* destination, std::uint32_t count) = 0;
  virtual std::uint16_t copyHeader(std::int16_t position, void* destination, std::uint32_t length,
                                   std::uint16_t clearMask) = 0;
};

// The bound library.
class BoundDriver : public XyDriver {
 public:
  void info() override;
  std::uint32_t bufferSize() override { return kx_buffer_size(); }
  std::uint16_t bufferStatus(std::uint32_t which) override { return kx_buffer_status(which); }
  std::optional<std::uint32_t> bufferCheck(std::uint32_t which) override {
    if (!kx_buffer_check) return std::nullopt;
    return kx_buffer_check(which);
  }
  std::int32_t copyBuffer(std::uint32_t start, std::int16_t* destination, std::uint32_t count) override {
    return kx_copy_buffer(start, destination, count);
  }
  std::uint16_t copyHeader(std::int16_t position, void* destination, std::uint32_t length,
                           std::uint16_t clearMask) override {
    return kx_copy_header(position, destination, length, clearMask);
  }

 private:
  friend std::unique_ptr<BoundDriver> XyBindDriver(const std::string& library);
  plat::Library library_;
  std::int32_t (*kx_info)(void*) = nullptr;
  std::uint32_t (*kx_buffer_size)() = nullptr;
  std::uint16_t (*kx_buffer_status)(std::uint32_t) = nullptr;
  std::uint32_t (*kx_buffer_check)(std::uint32_t) = nullptr;  // optional
  std::int32_t (*kx_copy_buffer)(std::uint32_t, std::int16_t*, std::uint32_t) = nullptr;
  std::uint16_t (*kx_copy_header)(std::int16_t, void*, std::uint32_t, std::uint16_t) = nullptr;
};

// Loads the library and binds the 13 exports; null (the library unloaded) when it cannot be
// loaded or an export is missing.
std::unique_ptr<BoundDriver> XyBindDriver(const std::string& library);

}  // namespace kx::xy
