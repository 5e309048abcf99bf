// Firmware files for the instrument's loader: Intel HEX text whose marker line ";PIC18F8620"
// names the instrument's microcontroller. Every other non-empty line must be a record
//   ":" LL AAAA TT data CC   (hexadecimal digit pairs)
// with LL data bytes, a checksum CC that makes the sum of all its bytes 0 modulo 256, and a type:
//   00 data (AAAA + LL at most 0x10000), 01 end of file (LL 0, AAAA 0, the last record),
//   02 / 04 extended segment / linear address (LL 2, AAAA 0), 03 / 05 start address (LL 4, AAAA 0).
// A file needs the end-of-file record and at least one data record with bytes.
// The whole file is checked before anything is sent; the marker line and empty lines are never
// sent. The file's path tells the connection it is built for: it holds "U.HEX" or "US.HEX" for
// serial instruments, "E.HEX" or "ES.HEX" for Ethernet ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devicemanager/globals/desk_state.h"

namespace kx::dm {

inline constexpr char kFirmwareMarker[] = ";PIC18F8620";

// Why a line is no valid record; empty when it is one.
std::string HexRecordProblem(std::string_view line);

struct FirmwareFile {
  bool hasMarker = false;
  std::vector<std::string> records;     // the lines to send, in file order
  std::vector<std::uint64_t> lineEnds;  // file offset after each record's line
  std::uint64_t size = 0;
  int badLine = 0;      // 1-based number of the first line that is no valid record; 0 = none
  std::string problem;  // what is wrong with it, or with the records as a whole
  bool valid() const { return hasMarker && problem.empty(); }
};
// Reads and checks the text of a firmware file (lines end in LF or CR LF).
FirmwareFile ReadFirmwareText(std::string_view text);

// Whether the file name (the whole path, any letter case) fits the connection of the port type.
bool FirmwareNameFitsPort(std::string_view path, int portType);
// The dialog's own checks of a file name.
bool FileNameBoxValid(std::string_view text);   // more than 4 characters
bool HasHexExtension(std::string_view path);    // ".hex" in any letter case

// Messages of the upload.
std::string NotValidHexText(const std::string& name);
std::string NotForThisDeviceText(const std::string& name);
// `line` 0: a problem of the file as a whole (no end-of-file record, no data).
std::string BadRecordText(const std::string& name, int line, const std::string& problem);
inline constexpr char kSelectValidHexFile[] = "Please select a valid hex file.";
inline constexpr char kSelectOnlyHexFile[] = "Please Select only a Hex file.";

}  // namespace kx::dm
