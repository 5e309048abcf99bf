// The glib source that ends the Qt host's wait (see qt_wait_end.h).
#include "ui/qt/qt_wait_end.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#ifdef KX_QT_GLIB_WAIT
#include <glib.h>

namespace ui::qthost {

struct WaitEnd {
  GSource source;
  gint64 due;  // monotonic microseconds; -1 for none
};

namespace {

gboolean Prepare(GSource* source, gint* timeout) {
  const gint64 due = reinterpret_cast<WaitEnd*>(source)->due;
  if (due < 0) {
    *timeout = -1;
    return FALSE;
  }
  const gint64 left = due - g_source_get_time(source);
  // Rounded up: the loop does not wake before the program's timer is due.
  *timeout = left <= 0 ? 0 : static_cast<gint>(std::min<gint64>((left + 999) / 1000, G_MAXINT));
  return left <= 0;
}

gboolean Check(GSource* source) {
  const gint64 due = reinterpret_cast<WaitEnd*>(source)->due;
  return due >= 0 && g_source_get_time(source) >= due;
}

gboolean Dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<WaitEnd*>(source)->due = -1;
  return G_SOURCE_CONTINUE;
}

GSourceFuncs gFuncs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

}  // namespace

WaitEnd* AttachWaitEnd() {
  // Qt's glib loop of the application's thread runs on the main context.
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib") || !QCoreApplication::instance() ||
      QThread::currentThread() != QCoreApplication::instance()->thread())
    return nullptr;
  auto* end = reinterpret_cast<WaitEnd*>(g_source_new(&gFuncs, sizeof(WaitEnd)));
  end->due = -1;
  g_source_attach(&end->source, g_main_context_default());
  return end;
}

void DetachWaitEnd(WaitEnd* end) {
  if (!end) return;
  g_source_destroy(&end->source);
  g_source_unref(&end->source);
}

void EndWaitIn(WaitEnd* end, std::uint32_t ms) {
  end->due = ms == 0xFFFFFFFFu ? -1 : g_get_monotonic_time() + gint64{ms} * 1000;
}

}  // namespace ui::qthost

#else

namespace ui::qthost {

struct WaitEnd {};
WaitEnd* AttachWaitEnd() { return nullptr; }
void DetachWaitEnd(WaitEnd*) {}
void EndWaitIn(WaitEnd*, std::uint32_t) {}

}  // namespace ui::qthost

#endif
