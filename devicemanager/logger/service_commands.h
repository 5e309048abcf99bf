// The service controls of the Stand-alone Setup dialog (kept outside its visible area): raw
// memory reads and writes and a free command for the instrument. Each field is checked before
// anything is sent: addresses, counts and data are hexadecimal numbers of the instrument's
// widths, a command is a short run of printable characters, and what is sent is rebuilt from the
// checked values, so no field text ever reaches the instrument, a file or a program as it was
// typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::dm {

// "Read FRAM": address (1-4 hexadecimal digits) and word count (1-4 digits, at least 1).
struct ServiceRead {
  std::string address;  // four upper-case hexadecimal digits
  int count = 0;
};
std::optional<ServiceRead> ServiceReadRequest(const std::string& addressText, const std::string& countText);

// "Write FRAM": the texts written after the attention NULs: "E" + address, then "W00" + two
// digits (binary: data 0-FF) or "W" + four digits (data 0-FFFF).
std::optional<std::vector<std::string>> ServiceWriteCommands(const std::string& addressText,
                                                             const std::string& dataText, bool binary);

// "Send Command": the command when it is 1 to 16 printable characters without blanks.
std::optional<std::string> ServiceCommandText(const std::string& text);

// "Open COM": a port number 1 to 99 and line settings "baud,parity,data,stop" (e.g.
// "38400,n,8,1"); nothing when either does not read so.
struct ServicePort {
  int port = 0;
  std::string settings;
};
std::optional<ServicePort> ServicePortChoice(const std::string& portText, const std::string& settingsText);

}  // namespace kx::dm
