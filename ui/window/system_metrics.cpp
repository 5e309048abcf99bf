// Table of system metrics with the values of a common desktop; hosts and tests override them.
#include "ui/window/system_metrics.h"

#include <array>
#include <mutex>
#include <optional>

namespace ui {
namespace {

// Keeps one table of metric values behind a mutex and answers queries from it. Table() builds it
// with the defaults on first use, and the public functions take its lock before they read or
// write. The full-screen and maximized sizes start at 0 and are worked out from the screen size,
// either when one is read while still 0 or when the screen size is set. The work area stays empty
// until it is set, and until then the whole screen is reported in its place.
struct MetricsTable {
  std::mutex lock;
  std::array<int, SM_COUNT> values{};
  std::optional<RECT> workArea;
  UINT wheelLines = 3;
};

void FillDefaults(std::array<int, SM_COUNT>& v) {
  // Clearing first means a reset also zeroes the derived sizes, so the next read works them out
  // again.
  v.fill(0);
  struct Default { int index; int value; };
  static constexpr Default kDefaults[] = {
      {SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16},
      {SM_CYCAPTION, 19},  {SM_CXBORDER, 1},   {SM_CYBORDER, 1},   {SM_CXDLGFRAME, 3},
      {SM_CYDLGFRAME, 3},  {SM_CYVTHUMB, 16},  {SM_CXHTHUMB, 16},  {SM_CXICON, 32},
      {SM_CYICON, 32},     {SM_CXCURSOR, 32},  {SM_CYCURSOR, 32},  {SM_CYMENU, 19},
      {SM_CYVSCROLL, 16},  {SM_CXHSCROLL, 16}, {SM_CXMIN, 112},    {SM_CYMIN, 27},
      {SM_CXFRAME, 4},     {SM_CYFRAME, 4},    {SM_MOUSEPRESENT, 1}, {SM_CMOUSEBUTTONS, 3},
      {SM_MOUSEWHEELPRESENT, 1},
  };
  for (const auto& d : kDefaults) v[d.index] = d.value;
}

MetricsTable& Table() {
  // The table is never deleted, so it stays usable by code that runs during program exit.
  static MetricsTable* table = [] {
    auto* t = new MetricsTable;
    FillDefaults(t->values);
    return t;
  }();
  return *table;
}

// Sizes that follow the screen unless set on their own.
void DeriveFromScreen(MetricsTable& t) {
  // The caller must hold the lock. The defaults give a full-screen size of 1024 by 749 (768 - 19)
  // and a maximized size of 1032 by 776 (4 more on each side).
  auto& v = t.values;
  v[SM_CXFULLSCREEN] = v[SM_CXSCREEN];
  v[SM_CYFULLSCREEN] = v[SM_CYSCREEN] - v[SM_CYCAPTION];
  v[SM_CXMAXIMIZED] = v[SM_CXSCREEN] + 2 * v[SM_CXFRAME];
  v[SM_CYMAXIMIZED] = v[SM_CYSCREEN] + 2 * v[SM_CYFRAME];
}

}  // namespace

int GetSystemMetrics(int index) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  if (index < 0 || index >= SM_COUNT) return 0;
  if (index == SM_CXFULLSCREEN || index == SM_CYFULLSCREEN || index == SM_CXMAXIMIZED ||
      index == SM_CYMAXIMIZED) {
    if (t.values[index] == 0) DeriveFromScreen(t);
  }
  return t.values[index];
}

void SetSystemMetric(int index, int value) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  if (index < 0 || index >= SM_COUNT) return;
  t.values[index] = value;
  if (index == SM_CXSCREEN || index == SM_CYSCREEN) DeriveFromScreen(t);
}

void ResetSystemMetrics() {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  FillDefaults(t.values);
  t.workArea.reset();
  t.wheelLines = 3;
}

void SetWorkArea(const RECT& area) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  t.workArea = area;
}

BOOL SystemParametersInfo(UINT action, UINT /*param*/, void* data, UINT /*winIni*/) {
  auto& t = Table();
  std::lock_guard guard(t.lock);
  switch (action) {
    case SPI_GETWORKAREA:
      if (!data) return FALSE;
      *static_cast<RECT*>(data) =
          t.workArea.value_or(RECT{0, 0, t.values[SM_CXSCREEN], t.values[SM_CYSCREEN]});
      return TRUE;
    case SPI_SETWORKAREA:
      if (!data) return FALSE;
      t.workArea = *static_cast<const RECT*>(data);
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!data) return FALSE;
      *static_cast<UINT*>(data) = t.wheelLines;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace ui
