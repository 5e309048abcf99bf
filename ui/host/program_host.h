// The host a program runs with: the process script host when a test starts the program
// (KX_UI_HOST=script, see process_script_host.h), else the desktop host the program brings,
// made by `makeDesktop` (nothing: the default host). Installed while the object lives.
#pragma once

#include <functional>
#include <memory>

#include "ui/host/process_script_host.h"
#include "ui/window/host.h"

namespace ui {

class ProgramHost {
 public:
  explicit ProgramHost(const std::function<std::unique_ptr<Host>()>& makeDesktop);
  ~ProgramHost();
  ProgramHost(const ProgramHost&) = delete;
  ProgramHost& operator=(const ProgramHost&) = delete;

 private:
  std::unique_ptr<ProcessScriptHost> script_;
  std::unique_ptr<Host> desktop_;
};

}  // namespace ui
