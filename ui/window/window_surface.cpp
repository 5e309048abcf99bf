// Window surfaces (see window_surface.h): stores kept beside the window records, the device
// contexts handed out on them, resizing with invalidation of the grown part, and scrolling.
#include "ui/window/window_surface.h"

#include <map>
#include <memory>
#include <mutex>

#include "ui/window/window_registry.h"

namespace ui {

struct WindowStore {
  Surface surface;
  std::unique_ptr<DC> ownDC;        // classes with CS_OWNDC
  std::uint64_t presentedStamp = 0; // drawing stamp when last presented or reported
  bool ownPainting = false;         // the own context is clipped by BeginPaint
  bool savedHasClip = false;        // its clip before BeginPaint
  Rect savedClip{};
};

namespace {

constexpr std::uint32_t kFreshPixel = 0xFFFFFF;  // what the hosts show for a window never drawn

// Changes whenever anything is drawn into the surface.
std::uint64_t DrawingStamp(const Surface& s) {
  const DrawCounters& c = s.counters();
  return c.pixelsWritten + c.blits + c.scrolls + c.fills + c.lines + c.texts;
}

Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT ToRECT(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Contexts from GetDC (and BeginPaint) until they are released; each keeps its store alive.
struct HeldDC {
  HWND hwnd = 0;
  std::shared_ptr<WindowStore> store;
  std::unique_ptr<DC> dc;
};
struct HeldDCs {
  std::mutex lock;
  std::map<DC*, HeldDC> held;
};
HeldDCs& Held() {
  static HeldDCs* h = new HeldDCs;
  return *h;
}

void FillWhite(Surface& s, const Rect& r) {
  const Rect c = intersectRect(r, s.bounds());
  for (int y = c.top; y < c.bottom; ++y) std::fill(s.row32(y) + c.left, s.row32(y) + c.right, kFreshPixel);
}

// Fits the store to the client size; gives the grown part (bounding rectangle).
Rect FitToClient(const WindowRecord& w, WindowStore& store) {
  RECT client;
  GetClientRect(w.hwnd, &client);
  Surface& s = store.surface;
  const int oldW = s.width(), oldH = s.height();
  if (client.width() == oldW && client.height() == oldH) return {};
  s.resize(client.width(), client.height());
  const Rect right{oldW, 0, s.width(), oldH};
  const Rect below{0, oldH, s.width(), s.height()};
  FillWhite(s, right);
  FillWhite(s, below);
  return unionRect(intersectRect(right, s.bounds()), intersectRect(below, s.bounds()));
}

std::shared_ptr<WindowStore> StoreOf(HWND hwnd, bool create) {
  auto w = FindWindowRecord(hwnd);
  if (!w || w->destroyed) return nullptr;
  if (!w->store) {
    if (!create) return nullptr;
    auto store = std::make_shared<WindowStore>();
    store->surface.setWindowStore(true);
    FitToClient(*w, *store);
    if (w->classStyle & CS_OWNDC) store->ownDC = std::make_unique<DC>(store->surface);
    store->presentedStamp = DrawingStamp(store->surface);
    w->store = store;
  }
  return w->store;
}

}  // namespace

Surface* GetWindowSurface(HWND hwnd, bool create) {
  auto store = StoreOf(hwnd, create);
  return store ? &store->surface : nullptr;
}

DC* GetDC(HWND hwnd) {
  auto store = StoreOf(hwnd, true);
  if (!store) return nullptr;
  if (store->ownDC) return store->ownDC.get();
  HeldDC h{hwnd, store, std::make_unique<DC>(store->surface)};
  DC* dc = h.dc.get();
  auto& held = Held();
  std::lock_guard guard(held.lock);
  held.held.emplace(dc, std::move(h));
  return dc;
}

int ReleaseDC(HWND hwnd, DC* dc) {
  if (!dc) return 0;
  if (auto store = StoreOf(hwnd, false); store && store->ownDC.get() == dc) return 1;
  std::unique_ptr<DC> released;  // destroyed outside the lock
  {
    auto& held = Held();
    std::lock_guard guard(held.lock);
    auto it = held.held.find(dc);
    if (it == held.held.end() || it->second.hwnd != hwnd) return 0;
    released = std::move(it->second.dc);
    held.held.erase(it);
  }
  return 1;
}

DC* BeginPaintDC(HWND hwnd, const RECT& paint) {
  auto store = StoreOf(hwnd, true);
  if (!store) return nullptr;
  const Rect area = ToRect(paint);
  if (store->ownDC) {
    // The own context keeps its state; only its clip is narrowed until EndPaint.
    DC& dc = *store->ownDC;
    DC::State s = dc.saveState();
    store->ownPainting = true;
    store->savedHasClip = s.hasClip;
    store->savedClip = s.clip;
    s.clip = s.hasClip ? intersectRect(s.clip, area) : area;
    if (s.clip.isEmpty()) s.clip = Rect{};
    s.hasClip = true;
    dc.restoreState(s);
    return &dc;
  }
  DC* dc = GetDC(hwnd);
  dc->selectClipRect(&area);  // a fresh context: logical = device coordinates
  return dc;
}

void EndPaintDC(HWND hwnd, DC* dc) {
  auto store = StoreOf(hwnd, false);
  if (store && store->ownDC.get() == dc) {
    if (!store->ownPainting) return;
    DC::State s = dc->saveState();
    s.hasClip = store->savedHasClip;
    s.clip = store->savedClip;
    dc->restoreState(s);
    store->ownPainting = false;
    return;
  }
  ReleaseDC(hwnd, dc);
}

void ResizeWindowSurface(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return;
  auto store = w->store;
  if (!store) {
    InvalidateRect(hwnd, nullptr, TRUE);  // nothing kept: all of it needs painting
    return;
  }
  const int oldW = store->surface.width(), oldH = store->surface.height();
  const Rect grown = FitToClient(*w, *store);
  const bool widthRedraw = (w->classStyle & CS_HREDRAW) && store->surface.width() != oldW;
  const bool heightRedraw = (w->classStyle & CS_VREDRAW) && store->surface.height() != oldH;
  if (widthRedraw || heightRedraw) {
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (!grown.isEmpty()) {
    const RECT r = ToRECT(grown);
    InvalidateRect(hwnd, &r, TRUE);
  }
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  auto w = FindWindowRecord(hwnd);
  if (!w || w->destroyed) return FALSE;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT area = client;
  if (scroll) IntersectRect(&area, *scroll, client);
  if (clip) IntersectRect(&area, area, *clip);
  // Pixels still waiting to be painted move with the content: their new place is invalid too.
  std::vector<RECT> invalid;
  if (w->invalidPending) {
    RECT moved = w->invalid;
    OffsetRect(&moved, dx, dy);
    if (IntersectRect(&moved, moved, area)) invalid.push_back(moved);
  }
  if (auto store = w->store) {
    DC dc(store->surface);
    const Rect s = ToRect(scroll ? *scroll : client);
    const Rect c = ToRect(clip ? *clip : client);
    for (const Rect& r : dc.scrollDC(dx, dy, &s, &c)) invalid.push_back(ToRECT(r));
  } else if (!area.empty()) {
    invalid.push_back(area);  // nothing kept to move
  }
  for (const RECT& r : invalid) InvalidateRect(hwnd, &r, TRUE);
  return TRUE;
}

BOOL ScrollDC(DC* dc, int dx, int dy, const RECT* scroll, const RECT* clip, RECT* update) {
  if (!dc) return FALSE;
  Rect s, c;
  if (scroll) s = ToRect(*scroll);
  if (clip) c = ToRect(*clip);
  Rect uncovered;
  for (const Rect& r : dc->scrollDC(dx, dy, scroll ? &s : nullptr, clip ? &c : nullptr)) {
    uncovered = unionRect(uncovered, r);
  }
  if (update) *update = ToRECT(uncovered);
  return TRUE;
}

void PresentWindowSurfaceArea(HWND hwnd, const RECT& area, uint32_t* pixels, int32_t stride) {
  auto store = StoreOf(hwnd, false);
  if (!store || !pixels) return;
  const Surface& s = store->surface;
  const Rect a = ToRect(area);
  const Rect c = intersectRect(a, s.bounds());
  if (c.isEmpty()) return;
  // Read in place: a column ring the live display keeps stays unsettled.
  s.readPicture(c, pixels + std::size_t(c.top - a.top) * std::size_t(stride) + std::size_t(c.left - a.left),
                std::size_t(stride));
}

void PresentWindowSurface(HWND hwnd, uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  auto store = StoreOf(hwnd, false);
  if (!store || !pixels) return;
  PresentWindowSurfaceArea(hwnd, RECT{0, 0, width, height}, pixels, stride);
  store->presentedStamp = DrawingStamp(store->surface);
  store->surface.takeDamage();
  store->surface.takeScroll();
}

std::vector<DrawnWindow> TakeDrawnWindows() {
  std::vector<DrawnWindow> drawn;
  for (const auto& w : AllWindowRecords()) {
    auto store = w->store;
    if (!store || w->destroyed) continue;
    Surface& s = store->surface;
    const std::uint64_t stamp = DrawingStamp(s);
    const Rect damage = intersectRect(s.takeDamage(), s.bounds());
    const Surface::ScrollRecord scroll = s.takeScroll();
    if (stamp == store->presentedStamp && damage.isEmpty() && scroll.dx == 0) continue;
    store->presentedStamp = stamp;
    const bool nothingToPoint = damage.isEmpty() && scroll.dx == 0;
    drawn.push_back({w->hwnd, ToRECT(nothingToPoint ? s.bounds() : damage), ToRECT(scroll.area), scroll.dx});
  }
  return drawn;
}

}  // namespace ui
