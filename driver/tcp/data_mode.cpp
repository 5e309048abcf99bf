// TCP build: the data mode word can be set by the caller (bit 0x20: the caller manages the
// socket library itself).
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"

namespace kx::drv {
namespace {

uint32_t kx_set_data_mode(uint32_t mode) { return Block().dataMode = mode; }

KX_DRIVER_EXPORT(kx_set_data_mode, 4)

}  // namespace
}  // namespace kx::drv
