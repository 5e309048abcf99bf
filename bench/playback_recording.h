// A large recording for the playback benchmarks: a finished current-layout data file of a given
// size (header, 29 channel records, pseudo-random samples, no trailer), written with plain write().
#pragma once

#include <cstdint>
#include <string>

namespace kx::bench {

void WriteRecording(const std::string& path, std::uint64_t bytes, unsigned channels);

}  // namespace kx::bench
