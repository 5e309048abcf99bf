// What every close of an open device clears, in both builds.
#include "driver/link/device_link.h"
#include "driver/link/own_export.h"

namespace kx::link {

void ReleaseDeviceState(drv::SharedDriverBlock& b) {
  b.hWndApp = 0;
  b.msgInterval = 0;
  if (auto* release = OwnExport<int32_t(uint32_t)>("kx_buffer_free")) {
    release(0);
    release(1);
  }
  b.deviceOpen = 0;
}

}  // namespace kx::link
