// The table of pen and brush handles of this process, the stock objects and the system colours.
#include "ui/draw/gdi_handles.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <variant>
#include <vector>

namespace ui {
namespace {

// Handle ranges, apart from system colour indices + 1 (small numbers) and bitmap handles.
constexpr HGDIOBJ kStockBase = 0x1F000000;
constexpr HGDIOBJ kSysColourBrushBase = 0x1F000100;
constexpr HGDIOBJ kFirstCreated = 0x20000001;
constexpr HGDIOBJ kLastCreated = 0x3FFFFFFF;

constexpr ColorRef kSysColours[COLOR_COUNT] = {
    RGB(0xC0, 0xC0, 0xC0),  // scroll bar
    RGB(0x00, 0x80, 0x80),  // desktop
    RGB(0x00, 0x00, 0x80),  // active caption
    RGB(0x80, 0x80, 0x80),  // inactive caption
    RGB(0xC0, 0xC0, 0xC0),  // menu
    RGB(0xFF, 0xFF, 0xFF),  // window
    RGB(0x00, 0x00, 0x00),  // window frame
    RGB(0x00, 0x00, 0x00),  // menu text
    RGB(0x00, 0x00, 0x00),  // window text
    RGB(0xFF, 0xFF, 0xFF),  // caption text
    RGB(0xC0, 0xC0, 0xC0),  // active border
    RGB(0xC0, 0xC0, 0xC0),  // inactive border
    RGB(0x80, 0x80, 0x80),  // application workspace
    RGB(0x00, 0x00, 0x80),  // highlight
    RGB(0xFF, 0xFF, 0xFF),  // highlight text
    RGB(0xC0, 0xC0, 0xC0),  // button face
    RGB(0x80, 0x80, 0x80),  // button shadow
    RGB(0x80, 0x80, 0x80),  // grey text
    RGB(0x00, 0x00, 0x00),  // button text
    RGB(0xC0, 0xC0, 0xC0),  // inactive caption text
    RGB(0xFF, 0xFF, 0xFF),  // button highlight
};

using Object = std::variant<Pen, Brush>;

struct StockEntry {
  int index;
  Object value;
};
// Built on first use (not at start-up: other files' start-up code may ask for stock objects).
const std::vector<StockEntry>& Stock() {
  static const auto* stock = new std::vector<StockEntry>{
    {WHITE_BRUSH, Brush::solid(RGB(0xFF, 0xFF, 0xFF))},
    {LTGRAY_BRUSH, Brush::solid(RGB(0xC0, 0xC0, 0xC0))},
    {GRAY_BRUSH, Brush::solid(RGB(0x80, 0x80, 0x80))},
    {DKGRAY_BRUSH, Brush::solid(RGB(0x40, 0x40, 0x40))},
    {BLACK_BRUSH, Brush::solid(RGB(0x00, 0x00, 0x00))},
    {NULL_BRUSH, Brush::null()},
    {WHITE_PEN, Pen{PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF)}},
    {BLACK_PEN, Pen{PS_SOLID, 1, RGB(0x00, 0x00, 0x00)}},
    {NULL_PEN, Pen{PS_NULL, 1, RGB(0x00, 0x00, 0x00)}},
  };
  return *stock;
}

struct Entry {
  Object value;
  bool system = false;  // stock objects and system-colour brushes are never deleted
};

struct GdiTable {
  std::mutex lock;
  std::map<HGDIOBJ, Entry> objects;
  HGDIOBJ next = kFirstCreated;

  GdiTable() {
    for (const StockEntry& s : Stock()) add(kStockBase + HGDIOBJ(s.index), s.value, true);
    for (int i = 0; i < COLOR_COUNT; ++i) {
      add(kSysColourBrushBase + HGDIOBJ(i), Brush::solid(kSysColours[i]), true);
    }
  }

  // Stores the value under its handle, which it also carries (selected, it names its source).
  void add(HGDIOBJ h, Object value, bool system) {
    std::visit([h](auto& v) { v.object = h; }, value);
    objects[h] = Entry{std::move(value), system};
  }

  HGDIOBJ create(Object value) {
    HGDIOBJ h = 0;
    do {
      h = next;
      next = next == kLastCreated ? kFirstCreated : next + 1;
    } while (objects.count(h));
    add(h, std::move(value), false);
    return h;
  }
};

GdiTable& Table() {
  static GdiTable* t = new GdiTable;
  return *t;
}

HGDIOBJ Create(Object value) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  return t.create(std::move(value));
}

bool Find(HGDIOBJ h, Object* out) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(h);
  if (it == t.objects.end()) return false;
  *out = it->second.value;
  return true;
}

bool SameValue(const Pen& a, const Pen& b) {
  return a.style == b.style && a.width == b.width && a.colour == b.colour;
}
bool SameValue(const Brush& a, const Brush& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Brush::Kind::Solid) return a.colour == b.colour;
  return a.kind == Brush::Kind::Null;  // pattern brushes are never stock
}

// The handle that stands for a value selected in a context: the one it came from, else the
// stock object equal to it, else a new handle.
template <typename T>
HGDIOBJ HandleFor(const T& value) {
  if (value.object) return value.object;
  for (const StockEntry& s : Stock()) {
    if (const T* v = std::get_if<T>(&s.value); v && SameValue(*v, value)) {
      return kStockBase + HGDIOBJ(s.index);
    }
  }
  return Create(value);
}

bool BrushOf(HBRUSH brush, Brush* out) {
  if (brush >= 1 && brush <= HBRUSH(COLOR_COUNT)) {
    Object o;
    if (!Find(kSysColourBrushBase + brush - 1, &o)) return false;
    *out = std::get<Brush>(o);
    return true;
  }
  Object o;
  if (!Find(brush, &o) || !std::holds_alternative<Brush>(o)) return false;
  *out = std::get<Brush>(o);
  return true;
}

Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

HGDIOBJ GetStockObject(int index) {
  for (const StockEntry& s : Stock()) {
    if (s.index == index) return kStockBase + HGDIOBJ(index);
  }
  return 0;
}

HPEN CreatePen(int style, int width, ColorRef colour) {
  return Create(Pen{style, std::max(1, width), colour});
}

HBRUSH CreateSolidBrush(ColorRef colour) { return Create(Brush::solid(colour)); }

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto source = BitmapSurface(bitmap);
  if (!source || source->isEmpty()) return 0;
  const int w = std::min(8, source->width()), h = std::min(8, source->height());
  auto pattern = std::make_shared<Surface>(w, h, source->bitsPerPixel());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pattern->setPixel(x, y, source->pixel(x, y));
  return Create(Brush::fromPattern(std::move(pattern)));
}

BOOL DeleteObject(HGDIOBJ object) {
  {
    auto& t = Table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(object);
    if (it != t.objects.end()) {
      if (!it->second.system) t.objects.erase(it);
      return TRUE;
    }
  }
  return DeleteBitmapHandle(object);
}

HGDIOBJ SelectObject(DC* dc, HGDIOBJ object) {
  Object o;
  if (!dc || !Find(object, &o)) return 0;
  if (const Pen* pen = std::get_if<Pen>(&o)) return HandleFor(dc->selectPen(*pen));
  return HandleFor(dc->selectBrush(std::get<Brush>(o)));
}

int FillRect(DC* dc, const RECT* rect, HBRUSH brush) {
  Brush b;
  if (!dc || !rect || !BrushOf(brush, &b)) return 0;
  dc->fillRect(ToRect(*rect), b);
  return 1;
}

int FrameRect(DC* dc, const RECT* rect, HBRUSH brush) {
  Brush b;
  if (!dc || !rect || !BrushOf(brush, &b)) return 0;
  dc->frameRect(ToRect(*rect), b);
  return 1;
}

ColorRef GetSysColor(int index) {
  return index >= 0 && index < COLOR_COUNT ? kSysColours[index] : 0;
}

HBRUSH GetSysColorBrush(int index) {
  return index >= 0 && index < COLOR_COUNT ? kSysColourBrushBase + HBRUSH(index) : 0;
}

}  // namespace ui
