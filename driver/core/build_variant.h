// The one place where the serial and TCP builds of the driver library differ at compile time:
// the layout of the shared block and the export forms of the hand-shake functions. Everything
// else is shared code that works on the fields both layouts have.
#pragma once

#if defined(KX_DRIVER_TCP) == defined(KX_DRIVER_SERIAL)
#error "compile the driver library with exactly one of KX_DRIVER_SERIAL and KX_DRIVER_TCP"
#endif

#if defined(KX_DRIVER_TCP)
#include "driver/core/shared_block_tcp.h"
#else
#include "driver/core/shared_block_serial.h"
#endif
