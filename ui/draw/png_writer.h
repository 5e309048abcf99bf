// Saving surfaces as PNG files (8-bit RGB, no interlace), for people and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/draw/surface.h"

namespace ui {

std::vector<std::uint8_t> encodePng(const Surface& s);
bool savePng(const Surface& s, const std::string& path);

}  // namespace ui
