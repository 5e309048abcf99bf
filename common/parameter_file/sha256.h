// SHA-256 of a byte string, for the one-way form of the stored access password.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kx {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> message);

}  // namespace kx
