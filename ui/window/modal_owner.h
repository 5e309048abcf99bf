// Disables the top-level owner of a modal dialog, box or file dialog for the lifetime of the
// object, and enables it again on the way out, also when a handler throws.
#pragma once

#include "ui/window/window.h"

namespace ui {

// The top-level window that holds `hwnd` (itself when it is top-level); 0 for 0.
HWND TopLevelWindowOf(HWND hwnd);

class ModalOwner {
 public:
  explicit ModalOwner(HWND owner) : top_(TopLevelWindowOf(owner)) {
    disabled_ = top_ && IsWindowEnabled(top_);
    if (disabled_) EnableWindow(top_, FALSE);
  }
  ~ModalOwner() {
    if (disabled_ && IsWindow(top_)) EnableWindow(top_, TRUE);
  }
  ModalOwner(const ModalOwner&) = delete;
  ModalOwner& operator=(const ModalOwner&) = delete;
  HWND window() const { return top_; }

 private:
  HWND top_;
  bool disabled_ = false;
};

}  // namespace ui
