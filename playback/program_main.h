// The main of the playback programs (KIVREL32 and its memory-card edition KPVCARD): the Qt host on
// a desktop, or the process script host when a test starts the program (KX_UI_HOST=script); the
// program then runs as `edition`. Included by each program's main source, which is compiled with
// KX_HAVE_QT when the Qt host is there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "playback/window/program/program_entry.h"
#include "ui/host/process_script_host.h"
#include "ui/window/window.h"

#ifdef KX_HAVE_QT
#include "ui/qt/qt_host.h"
#endif

namespace kx::pb {

inline int PlaybackMain(int argc, char** argv, const ProgramEdition& edition) {
  std::unique_ptr<ui::ProcessScriptHost> script = ui::ProcessScriptHost::FromEnvironment();
#ifdef KX_HAVE_QT
  std::unique_ptr<ui::QtHost> qt;
  if (!script) qt = std::make_unique<ui::QtHost>();
#endif
  if (script) ui::SetHost(script.get());
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int code = RunPlaybackProgram(arguments, ui::SW_SHOWNORMAL, edition);
  ui::SetHost(nullptr);
  return code;
}

}  // namespace kx::pb
