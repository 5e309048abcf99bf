// The window layer's side of the message bus: this process joins the bus as a receiver the first
// time it needs its slot (to give out a window handle or to tell its windows from others'),
// publishes its window directory, and posts each datagram that arrives into the queues of the
// windows it is for.
#include "ui/bus/message_bus_internal.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_directory.h"
#include "ui/window/window_registry.h"

namespace ui {
namespace {

void Deliver(const BusDatagram& d) {
  WPARAM w = d.wParam;
  LPARAM l = d.lParam;
  if (d.kind == kBusBroadcast) {
    for (HWND h : GetLocalTopLevelWindows()) PostMessage(h, d.message, w, l);
  } else if (IsLocalWindow(d.target)) {
    PostMessage(d.target, d.message, w, l);
  }
}

}  // namespace

uint32_t LocalProcessSlot() { return JoinBus(BusReceiver{&Deliver, &PublishWindowDirectory}); }

}  // namespace ui
