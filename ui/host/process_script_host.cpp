// The process script host (see process_script_host.h).
#include "ui/host/process_script_host.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ticks.h"
#include "ui/window/message_box.h"

namespace ui {

ProcessScriptHost::ProcessScriptHost(std::string recordPath, const std::string& answers)
    : recordPath_(std::move(recordPath)) {
  std::stringstream list(answers);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (!item.empty()) answers_.push_back(std::atoi(item.c_str()));
  }
}

std::unique_ptr<ProcessScriptHost> ProcessScriptHost::FromEnvironment() {
  const char* kind = std::getenv("KX_UI_HOST");
  if (kind == nullptr || std::string(kind) != "script") return nullptr;
  const char* record = std::getenv("KX_UI_BOX_RECORD");
  const char* answers = std::getenv("KX_UI_BOX_ANSWERS");
  return std::make_unique<ProcessScriptHost>(record ? record : "", answers ? answers : "");
}

DWORD ProcessScriptHost::tickCount() { return plat::GetTickCount(); }

void ProcessScriptHost::showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) {
  if (!recordPath_.empty()) {
    std::ofstream out(recordPath_, std::ios::app);
    char type[16];
    std::snprintf(type, sizeof type, "%X", request.type);
    out << type << '|' << request.caption << '|' << request.text << '\n';
  }
  int answer = MessageBoxDefaultResult(request.type);
  if (!answers_.empty()) {
    if (answers_.front() != 0) answer = answers_.front();
    answers_.pop_front();
  }
  done(answer);
}

}  // namespace ui
