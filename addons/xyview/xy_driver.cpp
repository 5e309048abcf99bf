// Loading and binding PAIRVIEW's driver library.
#include "addons/xyview/xy_driver.h"

#include <array>

namespace kx::xy {

// The export writes its record through the pointer, so a local buffer takes it and is dropped on
// return.
void BoundDriver::info() {
  std::array<std::uint8_t, 102> record{};  // filled and not used
  kx_info(record.data());
}

std::unique_ptr<BoundDriver> XyBindDriver(const std::string& name) {
  plat::Library library = plat::Library::Load(name);
  if (!library) return nullptr;
  // kx_open fills three entry slots; one look-up checks it.
  static constexpr std::array<const char*, 13> kRequired = {
      "kx_info", "kx_open", "kx_close", "kx_digin", "kx_digout", "kx_anout", "kx_strerr",
      "kx_buffer_size", "kx_status_read", "kx_status_reset", "kx_copy_buffer", "kx_buffer_status", "kx_copy_header"};
  // Every required name is checked before any is bound, so the pointers that the overrides call
  // without a test are set.
  for (const char* export_name : kRequired)
    if (!library.GetProcAddress(export_name)) return nullptr;
  auto d = std::make_unique<BoundDriver>();
  d->kx_info = library.proc<std::int32_t (*)(void*)>("kx_info");
  d->kx_buffer_size = library.proc<std::uint32_t (*)()>("kx_buffer_size");
  d->kx_buffer_status = library.proc<std::uint16_t (*)(std::uint32_t)>("kx_buffer_status");
  // Not among the required names, so this may stay null; bufferCheck then returns nothing and
  // AcquireTrail takes the position from bufferStatus, without the wrap count.
  d->kx_buffer_check = library.proc<std::uint32_t (*)(std::uint32_t)>("kx_buffer_check");
  d->kx_copy_buffer = library.proc<std::int32_t (*)(std::uint32_t, std::int16_t*, std::uint32_t)>("kx_copy_buffer");
  d->kx_copy_header = library.proc<std::uint16_t (*)(std::int16_t, void*, std::uint32_t, std::uint16_t)>("kx_copy_header");
  // Moved last, since the look-ups above still use the local; the driver then keeps the library
  // loaded for as long as its pointers can be called.
  d->library_ = std::move(library);
  return d;
}

}  // namespace kx::xy
