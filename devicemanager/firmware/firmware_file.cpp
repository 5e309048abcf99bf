// Checks of firmware HEX files and of their names.
#include "devicemanager/firmware/firmware_file.h"

#include <cctype>

#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// The byte of two hexadecimal digits; -1 for anything else.
int hexByte(std::string_view two) {
  if (two.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos) return -1;
  // The check above leaves only hexadecimal digits, so the result is dereferenced untested.
  // Callers must pass exactly two characters, since an empty text would pass that check too.
  return *ParseInteger("$" + std::string(two));
}

std::string upper(std::string_view text) {
  std::string out(text);
  // std::toupper is undefined for negative values, which a plain char above 127 may have; hence
  // the unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

constexpr int kData = 0;
constexpr int kEndOfFile = 1;

struct TypeRule {
  int length;  // -1: any
  bool zeroAddress;
};
// Indexed by record type. The array's size is also the limit for known types in HexRecordProblem.
constexpr TypeRule kTypeRules[] = {{-1, false}, {0, true}, {2, true}, {4, true}, {2, true}, {4, true}};

}  // namespace

std::string HexRecordProblem(std::string_view line) {
  if (line.empty() || line[0] != ':') return "no record mark";
  // The shortest record is ":" plus five bytes, 11 characters. Digit pairs after the mark always
  // make the size odd.
  if (line.size() < 11 || line.size() % 2 == 0) return "wrong length";
  std::vector<int> bytes;
  for (std::size_t i = 1; i < line.size(); i += 2) {
    const int byte = hexByte(line.substr(i, 2));
    if (byte < 0) return "not hexadecimal";
    bytes.push_back(byte);
  }
  const int length = bytes[0];
  // The five extra bytes are the length, two of address, the type and the checksum. A length of
  // 0x10 thus needs 21 bytes.
  if (bytes.size() != static_cast<std::size_t>(length) + 5) return "wrong length";
  const int address = bytes[1] * 256 + bytes[2];
  const int type = bytes[3];
  // Must come before the table is indexed by type.
  if (type >= static_cast<int>(std::size(kTypeRules))) return "unknown record type";
  const TypeRule& rule = kTypeRules[type];
  if (rule.length >= 0 && length != rule.length) return "wrong length for its type";
  if (rule.zeroAddress && address != 0) return "address not 0 for its type";
  if (address + length > 0x10000) return "data past the end of the segment";
  // For ":00000001FF" the sum is 1 + 255 = 256, which leaves 0.
  int sum = 0;
  for (int b : bytes) sum += b;
  if (sum % 256 != 0) return "checksum error";
  return "";
}

FirmwareFile ReadFirmwareText(std::string_view text) {
  FirmwareFile file;
  file.size = text.size();
  bool ended = false;
  bool hasData = false;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
    // Moved on before any continue below, so each round makes progress.
    at = next;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Tested before the skip below, so a marker is found even after a bad line. The match is
    // exact.
    if (line == kFirmwareMarker) {
      file.hasMarker = true;
      continue;
    }
    // Only the first problem is kept.
    if (line.empty() || !file.problem.empty()) continue;
    std::string problem = HexRecordProblem(line);
    if (problem.empty() && ended) problem = "record after the end-of-file record";
    if (!problem.empty()) {
      file.badLine = number;
      file.problem = problem;
      continue;
    }
    const int type = hexByte(line.substr(7, 2));
    // A plain assignment is enough, because any record after the end record is refused above and
    // never gets here.
    ended = type == kEndOfFile;
    hasData = hasData || (type == kData && hexByte(line.substr(1, 2)) > 0);
    file.records.emplace_back(line);
    file.lineEnds.push_back(next);
  }
  if (file.problem.empty() && !ended) file.problem = "no end-of-file record";
  // A file of address and end records alone would leave the loader without a firmware.
  if (file.problem.empty() && !hasData) file.problem = "no data records";
  return file;
}

bool FirmwareNameFitsPort(std::string_view path, int portType) {
  const std::string name = upper(path);
  const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
  // "US.HEX" does not contain "U.HEX", so both are needed. The search covers folder names too, and
  // any port type but PORT_SERIAL takes the Ethernet rule.
  return portType == PORT_SERIAL ? has("US.HEX") || has("U.HEX") : has("E.HEX") || has("ES.HEX");
}

bool FileNameBoxValid(std::string_view text) { return text.size() > 4; }

bool HasHexExtension(std::string_view path) {
  // The size test keeps the subtraction from wrapping around on short paths.
  return path.size() >= 4 && upper(path.substr(path.size() - 4)) == ".HEX";
}

std::string NotValidHexText(const std::string& name) { return name + " is not a valid HEX file."; }
std::string NotForThisDeviceText(const std::string& name) {
  return name + " is not a valid HEX file for this device.";
}
std::string BadRecordText(const std::string& name, int line, const std::string& problem) {
  if (line == 0) return name + " is not a valid HEX file: " + problem + ".";  // the file as a whole
  return name + " is not a valid HEX file: line " + std::to_string(line) + ", " + problem + ".";
}

}  // namespace kx::dm
