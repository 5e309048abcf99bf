// Command-line options, positional arguments, the size word, the baud code and the driver
// version.
#include "acquisition/device/command_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace kx::acq {
namespace {

// Turns the command line, the size word and two coded device values into plain settings.
// ParseLinkOptions takes the leading link options and hands back the remainder in rest, which is
// the input ParseDataArguments expects. Both walk forward with one index and test each option only
// at its own place, so the order of the arguments matters. SizeWordBytes gives a meaning to the
// size word found there, and LineFamilySpeed gets its fixed speeds from BaudFromCode.
bool StartsWithOption(const std::string& arg, char letter) {
  return arg.size() >= 2 && arg[0] == '-' &&
         std::toupper(static_cast<unsigned char>(arg[1])) == letter;
}

// Only the argument is raised to upper case, so the letter must be passed in upper case. Extra
// text after it, as in "-Ab", makes this false.
bool IsOption(const std::string& arg, char letter) { return arg.size() == 2 && StartsWithOption(arg, letter); }

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool IsDriverInstanceName(const std::string& name) {
  if (name.size() != 11) return false;
  if (!EqualsNoCase(name.substr(0, 2), "KX") || !EqualsNoCase(name.substr(5), "NT.DLL")) return false;
  for (std::size_t i = 2; i < 5; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::optional<LinkOptions> ParseLinkOptions(const std::vector<std::string>& args, bool hidePort) {
  LinkOptions o;
  std::size_t next = 0;
  if (next < args.size() && StartsWithOption(args[next], 'D')) {
    const std::string name = args[next].substr(2);
    if (!IsDriverInstanceName(name)) return std::nullopt;
    o.driverLibraryName = name;
    ++next;
  }
  // The name has 11 characters here, being either the default or one checked above, so index 2
  // exists.
  o.isEthernet = o.driverLibraryName[2] == '6';
  o.textAddress = o.isEthernet || o.driverLibraryName[2] == '8';
  if (next > 0 && o.textAddress) o.titleSuffix += " " + o.driverLibraryName.substr(2, 3);
  if (next < args.size() && StartsWithOption(args[next], 'N')) {
    std::string text = args[next].substr(2);
    o.portText = text.substr(0, text.find(' '));
    o.portGiven = true;
    if (!hidePort) o.titleSuffix += " " + o.portText;
    if (!o.textAddress) o.portNumber = static_cast<std::uint32_t>(std::strtoul(o.portText.c_str(), nullptr, 10));
    ++next;
  }
  o.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  return o;
}

DataArguments ParseDataArguments(const std::vector<std::string>& rest) {
  DataArguments d;
  if (rest.empty()) return d;
  d.any = true;
  std::size_t pos = 0;
  // "-F" first takes its file from the same argument or the next one.
  if (StartsWithOption(rest[0], 'F')) {
    d.referenceFirst = true;
    d.referenceFile = rest[0].substr(2);
    // With "-F ref.dat 90", pos moves to 1 here and to 2 below, so 90 is read as the size word.
    if (d.referenceFile.empty() && rest.size() > 1) d.referenceFile = rest[++pos];
  } else if (rest[0] == "*") {
    d.autoName = true;
  } else {
    d.dataFile = rest[0];
  }
  ++pos;
  if (pos < rest.size() && !rest[pos].empty() && rest[pos][0] != '-') d.sizeWord = rest[pos++];
  if (!d.referenceFirst && pos < rest.size() && StartsWithOption(rest[pos], 'F')) {
    d.referenceFile = rest[pos].substr(2);
    if (d.referenceFile.empty() && pos + 1 < rest.size()) d.referenceFile = rest[++pos];
    ++pos;
  }
  if (pos < rest.size() && IsOption(rest[pos], 'A')) {
    d.recordAtStart = true;
    ++pos;
  }
  if (pos < rest.size() && IsOption(rest[pos], 'S')) d.slaveMode = true;
  return d;
}

std::uint32_t SizeWordBytes(const std::string& word, double samplesPerSecond,
                            std::uint32_t headerSize) {
  double bytes = 0;
  if (word.find(':') != std::string::npos) {
    std::vector<double> parts;
    std::size_t start = 0;
    // At most four fields are read, which keeps the index into unit in range; an empty field
    // counts as 0. For "1:30" the sum is 30 x 1 + 1 x 60 = 90 seconds, and at 100 samples a second
    // with a 1000-byte header that makes 19000 bytes.
    while (parts.size() < 4) {
      const std::size_t colon = word.find(':', start);
      parts.push_back(std::strtod(word.substr(start, colon - start).c_str(), nullptr));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    static const double unit[4] = {1, 60, 3600, 86400};  // right-aligned: s, m, h, d
    double seconds = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) seconds += parts[parts.size() - 1 - i] * unit[i];
    bytes = 2.0 * seconds * samplesPerSecond + headerSize;
  } else {
    bytes = std::strtod(word.c_str(), nullptr) * 1024.0;
  }
  // The limits come before the cast, because converting a double outside the 32-bit range is
  // undefined.
  if (bytes >= 4294967295.0) return 0xFFFFFFFFu;
  if (bytes <= 0) return 0;
  return static_cast<std::uint32_t>(bytes);
}

BaudSetting BaudFromCode(std::uint16_t code) {
  if (code > 57600) {
    // The two low bits of the distance from 0xFFFF pick the doubling: 0xFFFF gives 115200, 0xFFFE
    // 230400, 0xFFFD 460800 and 0xFFFC 921600.
    const int shift = 0xFFFF - code;
    return {115200.0 * static_cast<double>(1u << (shift & 3)), 1};
  }
  const std::uint32_t c = code < 2 ? 2 : code;
  const std::uint32_t d = 115200 / c;
  const double rate = 115200.0 / d;
  const double next = 115200.0 / (d + 1);
  // Whole-number division makes rate at least c and next less than c, so the nearer one wins and a
  // tie keeps d. For 40000, d is 2, rate 57600 and next 38400, so the result is 38400 with divisor
  // 3.
  if (std::fabs(next - c) < std::fabs(rate - c)) return {next, d + 1};
  return {rate, d};
}

BaudSetting LineFamilySpeed(const BaudSetting& asked, bool special2400) {
  if (special2400) return BaudFromCode(2400);
  // The server is given the speed as a whole number of bits per second.
  const auto given = static_cast<std::int32_t>(asked.rate);
  if (given == 9600 || given == 2400) return asked;
  return BaudFromCode(4800);
}

int DriverVersionOf(const std::uint8_t* info) {
  auto digit = [&](int at) { return static_cast<int>(info[at]) - '0'; };
  // The characters 3, 2 and 0 at these places give 320; byte 76 is skipped, and the record must
  // hold at least 79 bytes.
  return 100 * digit(75) + 10 * digit(77) + digit(78);
}

}  // namespace kx::acq
