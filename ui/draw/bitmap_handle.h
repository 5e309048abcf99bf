// Bitmap handles: a 32-bit handle that stands for a surface, as window messages carry bitmaps
// (BM_SETIMAGE of bitmap buttons). The handle shares the surface; deleting the handle does not
// disturb a holder of the surface.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/draw/surface.h"
#include "ui/base/win_types.h"

namespace ui {

using HBITMAP = uint32_t;

// A handle for the surface (0 for none).
HBITMAP CreateBitmapHandle(std::shared_ptr<Surface> surface);
// The surface of a handle; null for 0, a deleted handle or a value that is no handle.
std::shared_ptr<Surface> BitmapSurface(HBITMAP bitmap);
BOOL DeleteBitmapHandle(HBITMAP bitmap);

}  // namespace ui
