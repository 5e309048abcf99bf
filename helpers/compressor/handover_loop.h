// The compressor's life: waits on KXCmprSem1 for the screen buffer, feeds it while the program
// lets it (screen_feeder.h), lets go and answers on KXCmprSem2 when the program withdraws it,
// and ends when the disk buffer is gone or the program that started it has ended.
#pragma once

#include <cstdint>
#include <functional>

#include "common/object_names.h"

namespace kx::cmpr {

// Exit codes of the compressor program.
inline constexpr int kExitEnded = 0;             // the disk buffer is gone, or the owner ended
inline constexpr int kExitCommandLine = 1;       // not exactly one argument
inline constexpr int kExitNoInstance = 2;        // the argument names no driver instance
inline constexpr int kExitNoHandshake = 3;       // KXCmprSem1 or KXCmprSem2 does not exist
inline constexpr int kExitWaitFailed = 4;        // the wait on KXCmprSem1 failed

struct CompressorTiming {
  std::uint32_t ownerCheckMs = 200;  // how often the owner and the disk buffer are looked at
  std::uint32_t idleWaitMs = 50;     // bound of a turn's sleep on the ring's producer word when it
                                     // found no new samples (the server wakes it when it stores)
};

// Answers whether the program that owns the instance still runs.
using OwnerAlive = std::function<bool()>;

// Runs the compressor of the instance until it ends; its exit code.
int RunCompressor(const InstanceCode& code, const OwnerAlive& ownerAlive,
                  const CompressorTiming& timing = {});

}  // namespace kx::cmpr
