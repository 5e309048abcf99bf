// The device manager's logs, chosen by LogMode: the debug log "Debug913.log" (mode 1: deleted
// at start and created new) and the install log "Install913.log" (mode 2: appended to, created
// when missing), both text files in the program folder whose lines go to the file at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace kx::dm {

class DebugLog {
 public:
  // Opens the log of the mode in `folder` (other modes open nothing); raises EOSError when the
  // file cannot be created.
  void Open(int16_t logMode, const std::string& folder);
  void Close();
  bool debugOn() const { return mode_ == 1 && file_.isOpen(); }
  bool installOn() const { return mode_ == 2 && file_.isOpen(); }

  // One line in the debug log (debug-log mode only) / the install log (install-log mode only).
  void Debug(const std::string& line);
  void Install(const std::string& line);

 private:
  void write(const std::string& line);
  plat::File file_;
  int16_t mode_ = 0;
};

}  // namespace kx::dm
