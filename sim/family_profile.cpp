// Table of the simulated instrument families and their calibration memory images.
#include "sim/family_profile.h"

#include <array>

namespace kx::sim {
namespace {

// Describes the simulated instrument families and builds the calibration bytes their memory holds.
// The table is built on first use and then only read; lookups hand out copies of its profiles.
// calibrationAreas places the calibration images at their memory addresses, and
// expectedCalibrationBuffer returns the one image that belongs to a profile. Both draw on the same
// image builders, so a changed value reaches both sides. Words are stored low byte first by
// putU16, which needs the vector to be sized beforehand.
void putU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// 91x gains (u16, 15-bit fixed point) from byte 4 on, after four leading bytes.
std::vector<uint8_t> series91xImage(size_t gains, uint8_t lead) {
  std::vector<uint8_t> bytes(4 + 2 * gains);
  bytes[0] = lead;
  bytes[1] = 0x19;
  bytes[2] = 0x02;
  bytes[3] = 0x7A;
  // Each gain is 0x411 above the one before, from 0x7000 and 0x7411 up to 0x8C77 for the eighth,
  // so no two are equal and a misplaced one shows.
  for (size_t i = 0; i < gains; ++i) putU16(bytes, 4 + 2 * i, static_cast<uint16_t>(0x7000 + 0x0400 * i + 0x11 * i));
  return bytes;
}

// Sets the code and model alone; the rest keeps the type's defaults, so a table entry lists just
// what it sets itself.
FamilyProfile make(uint8_t code, const char* model) {
  FamilyProfile p;
  p.code = code;
  p.model = model;
  return p;
}

// Codes must be unique, since profileFor stops at the first match. The order here is the order
// simulatedCodes reports.
std::vector<FamilyProfile> buildTable() {
  std::vector<FamilyProfile> table;

  FamilyProfile dash = make('-', "KX-407");
  dash.base = true;
  dash.invertedDigitalBits = true;
  dash.resolutionMask = 0xF8;
  dash.identification = "1234567893";
  dash.a8Digits = "5A";
  dash.powerOnBaud = 4800;
  table.push_back(dash);

  FamilyProfile textFamily = make('1', "KX-419");
  textFamily.base = true;
  textFamily.text = true;
  textFamily.invertedDigitalBits = true;
  textFamily.resolutionMask = 0xF8;
  textFamily.identification = "2345678903";
  textFamily.boardId = "0419";
  textFamily.firmware = "27";
  // Must be eight hexadecimal digits: expectedCalibrationBuffer parses them and ignores the field
  // at any other length.
  textFamily.a7Digits = "12345678";
  textFamily.a8Digits = "3C";
  table.push_back(textFamily);

  FamilyProfile t0 = make('0', "KX-418");
  t0.base = true;
  t0.t0 = true;
  t0.resolutionMask = 0xF8;
  t0.identification = "3456789013";
  t0.boardId = "0418";
  t0.firmware = "31";
  table.push_back(t0);

  FamilyProfile colon = make(':', "KX-436");
  colon.base = true;
  colon.t0 = true;
  colon.analogOut = true;
  colon.resolutionMask = 0xF8;
  colon.identification = "4567890123";
  colon.boardId = "0436";
  colon.firmware = "42";
  table.push_back(colon);

  FamilyProfile gain = make('2', "KX-423");
  gain.gainGroups = true;
  gain.resolutionMask = 0xF8;
  gain.powerOnBaud = 4800;
  gain.defaultChannels = 8;
  table.push_back(gain);

  FamilyProfile g913 = make('G', "KX-913");
  g913.base = true;
  g913.t0 = true;
  // Set together with t0, so expectedCalibrationBuffer has to test series91x first.
  g913.series91x = true;
  g913.resolutionMask = 0xFE;
  g913.identification = "5678901233";
  g913.boardId = "0913";
  g913.firmware = "1203";
  table.push_back(g913);

  FamilyProfile i918 = make('I', "KX-918");
  i918.base = true;
  i918.t0 = true;
  i918.series91x = true;
  // Selects the eight-gain image as the expected buffer; the memory areas do not depend on it.
  i918.extendedCalibration = true;
  i918.resolutionMask = 0xFE;
  i918.identification = "6789012343";
  i918.boardId = "0918";
  i918.firmware = "0100";
  table.push_back(i918);

  FamilyProfile f = make('F', "KX-458");
  f.layout = StreamLayout::FFamily;
  f.powerOnBaud = 19200;
  f.optionsByte = 0x27;
  table.push_back(f);

  FamilyProfile z = make('Z', "KX-469");
  z.resolutionMask = 0xF8;
  z.powerOnBaud = 4800;
  table.push_back(z);

  // This code and the next are the numbers 4 and 5, not characters; codeFromName translates the
  // digits.
  FamilyProfile c4 = make(4, "code 4");
  c4.layout = StreamLayout::Code4;
  c4.freeRunning = true;
  c4.powerOnBaud = 9600;
  table.push_back(c4);

  FamilyProfile c5 = make(5, "code 5");
  c5.layout = StreamLayout::Code5;
  c5.freeRunning = true;
  c5.powerOnBaud = 9600;
  table.push_back(c5);

  return table;
}

const std::vector<FamilyProfile>& table() {
  // A local static is initialised once, even with concurrent first calls, and the returned
  // reference stays valid until the program ends.
  static const std::vector<FamilyProfile> profiles = buildTable();
  return profiles;
}

}  // namespace

std::optional<FamilyProfile> profileFor(uint8_t code) {
  for (const FamilyProfile& p : table())
    if (p.code == code) return p;
  return std::nullopt;
}

std::vector<uint8_t> simulatedCodes() {
  std::vector<uint8_t> codes;
  for (const FamilyProfile& p : table()) codes.push_back(p.code);
  return codes;
}

std::optional<uint8_t> codeFromName(const std::string& name) {
  if (name.size() != 1) return std::nullopt;
  uint8_t c = static_cast<uint8_t>(name[0]);
  // The name "4" arrives as 0x34 and becomes code 4. Other characters are their own code, so '0',
  // '1' and '2' stay as they are and letters are case-sensitive.
  if (c == '4' || c == '5') c = static_cast<uint8_t>(c - '0');
  if (!profileFor(c)) return std::nullopt;
  return c;
}

std::vector<uint8_t> t0CalibrationImage() {
  // Four leading bytes, then 40 signed words from byte 4 and 40 unsigned words from byte 84: 4 +
  // 80 + 80 = 164.
  std::vector<uint8_t> bytes(164);
  bytes[0] = 0x4B;
  bytes[1] = 0x58;
  bytes[2] = 0x30;
  bytes[3] = 0x31;
  for (int i = 0; i < 40; ++i) {
    // Runs through -12, -8 and so on to 12 and starts again every seven entries; the inner cast
    // keeps the sign, so -12 is stored as F4 FF.
    putU16(bytes, 4 + 2 * i, static_cast<uint16_t>(static_cast<int16_t>((i % 7) * 4 - 12)));
    putU16(bytes, 84 + 2 * i, static_cast<uint16_t>(0x7C00 + 37 * i));
  }
  return bytes;
}

std::vector<CalibrationArea> calibrationAreas(const FamilyProfile& profile) {
  std::vector<CalibrationArea> areas;
  if (!profile.base) return areas;
  // Every base instrument carries the T0 layout, so that a promoted instrument reads one.
  std::vector<uint8_t> t0 = t0CalibrationImage();
  // The image is not contiguous in memory: its first 4 bytes lie at 0x001A and the other 160 from
  // 0x005E to 0x00FD.
  areas.push_back({0x001A, {t0.begin(), t0.begin() + 4}});
  areas.push_back({0x005E, {t0.begin() + 4, t0.end()}});
  if (profile.series91x) {
    // Both the four-gain and the eight-gain image are present on every 91x profile, told apart by
    // their lead byte. The extended one is split after its first 4 bytes, like the T0 image.
    std::vector<uint8_t> plain = series91xImage(4, 0x91);
    areas.push_back({0x06A0, plain});
    std::vector<uint8_t> extended = series91xImage(8, 0x92);
    areas.push_back({0x0610, {extended.begin(), extended.begin() + 4}});
    areas.push_back({0x0728, {extended.begin() + 4, extended.end()}});
  }
  return areas;
}

// The order of the tests decides: a 91x profile that also has t0 set gets its gain image, not the
// T0 one. A profile that matches no test gets an empty buffer.
std::vector<uint8_t> expectedCalibrationBuffer(const FamilyProfile& profile) {
  if (profile.series91x) return profile.extendedCalibration ? series91xImage(8, 0x92) : series91xImage(4, 0x91);
  if (profile.t0) return t0CalibrationImage();
  if (profile.text && profile.a7Digits.size() == 8) {
    // The digits form one number, stored low byte first: "12345678" gives 78 56 34 12. Text that
    // does not start as a hexadecimal number makes stoul throw.
    uint32_t value = static_cast<uint32_t>(std::stoul(profile.a7Digits, nullptr, 16));
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
  }
  return {};
}

}  // namespace kx::sim
