// Pieces shared by both layouts of the driver's shared block: field types, capacities and the
// name templates whose last three characters receive the instance code.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kx::drv {

using plat::HANDLE32;

inline constexpr int kProcessSlots = 4;
inline constexpr int kSlotOpener = 0;
inline constexpr int kSlotServerOrScanHelper = 1;
inline constexpr int kSlotCompressor = 2;
inline constexpr int kSlotDiskWriter = 3;

inline constexpr uint32_t kPublishedHeaderCapacity = 9552;
inline constexpr int kDialogTextSlots = 2;
inline constexpr int kDialogTextSize = 260;
inline constexpr int kPathSize = 260;
inline constexpr int kAcqMethodCount = 256;
inline constexpr int kChannelListWords = 20;
inline constexpr int32_t kMaxListLength = 17;

// Stored in a handle slot while no object was created.
inline constexpr HANDLE32 kNoHandle = 0;

}  // namespace kx::drv
