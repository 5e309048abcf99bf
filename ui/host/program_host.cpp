// The host a program runs with (see program_host.h).
#include "ui/host/program_host.h"

namespace ui {

ProgramHost::ProgramHost(const std::function<std::unique_ptr<Host>()>& makeDesktop)
    : script_(ProcessScriptHost::FromEnvironment()) {
  if (script_) SetHost(script_.get());
  else if (makeDesktop) desktop_ = makeDesktop();  // a desktop host installs itself
}

ProgramHost::~ProgramHost() {
  if (script_) SetHost(nullptr);
}

}  // namespace ui
