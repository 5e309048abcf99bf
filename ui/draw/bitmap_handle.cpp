// The table of bitmap handles of this process.
#include "ui/draw/bitmap_handle.h"

#include <map>
#include <mutex>

namespace ui {
namespace {

struct BitmapTable {
  std::mutex lock;
  std::map<HBITMAP, std::shared_ptr<Surface>> bitmaps;
  HBITMAP next = 0x00B10001;  // apart from small numbers a program might pass by mistake
};

BitmapTable& Table() {
  static BitmapTable* t = new BitmapTable;
  return *t;
}

}  // namespace

HBITMAP CreateBitmapHandle(std::shared_ptr<Surface> surface) {
  if (!surface) return 0;
  auto& t = Table();
  std::lock_guard guard(t.lock);
  HBITMAP h = 0;
  do {
    h = t.next++;
  } while (h == 0 || t.bitmaps.count(h));
  t.bitmaps[h] = std::move(surface);
  return h;
}

std::shared_ptr<Surface> BitmapSurface(HBITMAP bitmap) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.bitmaps.find(bitmap);
  return it == t.bitmaps.end() ? nullptr : it->second;
}

BOOL DeleteBitmapHandle(HBITMAP bitmap) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  return t.bitmaps.erase(bitmap) ? TRUE : FALSE;
}

}  // namespace ui
