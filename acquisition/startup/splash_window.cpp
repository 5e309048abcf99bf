// The splash window at start-up.
#include "acquisition/startup/splash_window.h"

#include "acquisition/dialogs/logo_bitmap.h"
#include "acquisition/dialogs/splash_window.h"
#include "platform/folders.h"
#include "platform/ticks.h"
#include "ui/window/controls.h"
#include "ui/window/window.h"

namespace kx::acq {

void ShowSplash(ui::HWND parent) {
  const ui::HWND splash = ui::CreateWindow("static", "", ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_WHITERECT,
                                           kSplashX, kSplashY, kSplashWidth, kSplashHeight, parent, 0);
  if (!splash) return;
  SubclassSplashWindow(splash, GetProgramDirFile(plat::ProgramFolder() + "KX361ANT", kLogoFileName));
  ui::InvalidateRect(splash, nullptr, true);
  ui::UpdateWindow(splash);
  // The real tick count (a test host may drive the window layer's clock).
  const plat::DWORD start = plat::GetTickCount();
  while (plat::GetTickCount() - start < kSplashMs) plat::Sleep(10);
  ui::DestroyWindow(splash);
}

}  // namespace kx::acq
