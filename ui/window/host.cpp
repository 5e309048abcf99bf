// The current host and the headless default host (real clock, default answers).
#include "ui/window/host.h"

#include <atomic>

#include "platform/ticks.h"
#include "ui/window/message_box.h"

namespace ui {
namespace {

// Chooses the host the window layer talks to, falling back to one that needs no user. The fallback
// answers boxes and file dialogs inside the request itself, so their callers have no answer to
// wait for.
class HeadlessHost : public Host {
 public:
  DWORD tickCount() override { return plat::GetTickCount(); }
  void idle(IdleWait& wait) override { wait.waitForPost(wait.timeoutMs()); }
  void showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) override {
    done(MessageBoxDefaultResult(request.type));
  }
  void showFileDialog(const FileDialogRequest&, std::function<void(FileDialogResult)> done) override {
    done(FileDialogResult{});
  }
};

std::atomic<Host*>& Current() {
  static std::atomic<Host*> current{nullptr};
  return current;
}

}  // namespace

Host& CurrentHost() {
  static HeadlessHost* headless = new HeadlessHost;
  // Read anew on each call, so a host set later takes effect at the next call.
  Host* h = Current().load();
  return h ? *h : *headless;
}

void SetHost(Host* host) { Current().store(host); }

}  // namespace ui
