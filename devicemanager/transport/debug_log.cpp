// Opening the logs and writing their lines.
#include "devicemanager/transport/debug_log.h"

#include "devicemanager/globals/global_helpers.h"
#include "platform/last_error.h"

namespace kx::dm {

// Writes lines ended by CR LF to the one log that the mode selects. Open drops any earlier log and
// records the mode; Debug and Install check both the mode and the file, so a call meant for the
// other log writes nothing.
void DebugLog::Open(int16_t logMode, const std::string& folder) {
  Close();
  mode_ = logMode;
  using plat::File;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (logMode == 1) {
    plat::DeleteFile(base + "Debug913.log");  // a failure is of no matter: the file is made new
    file_ = File::Open(base + "Debug913.log", File::Access::Write, File::Share::Read, File::Disposition::CreateAlways);
  } else if (logMode == 2) {
    file_ = File::Open(base + "Install913.log", File::Access::Write, File::Share::Read, File::Disposition::OpenAlways);
    // OpenAlways keeps an existing file's content, and without this seek new lines would overwrite
    // it from the start.
    if (file_) file_.seek(0, plat::SeekFrom::End);
  } else {
    return;
  }
  if (!file_) throw EOSError(plat::GetLastError());
}

void DebugLog::Close() {
  file_.close();
  // Mode 0 turns both debugOn and installOn off.
  mode_ = 0;
}

void DebugLog::write(const std::string& line) {
  const std::string text = line + "\r\n";
  plat::DWORD written = 0;
  file_.write(text.data(), static_cast<plat::DWORD>(text.size()), &written);
}

void DebugLog::Debug(const std::string& line) {
  if (debugOn()) write(line);
}

void DebugLog::Install(const std::string& line) {
  if (installOn()) write(line);
}

}  // namespace kx::dm
