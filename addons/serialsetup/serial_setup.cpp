// KXSETUP's rules.
#include "addons/serialsetup/serial_setup.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/device_codes.h"
#include "common/parameter_block.h"
#include "common/parameter_file/parameter_patch.h"
#include "platform/file.h"
#include "platform/error_text.h"
#include "platform/filenames.h"
#include "platform/last_error.h"

namespace kx::setup {
namespace {

// Converts the serial settings between command-line numbers, dialog selections and the four bytes
// kept in the parameter file. The device and baud tables drive the conversions both ways, and a
// position in them is the index a dialog choice carries. The file is read first, new values are
// then made from the arguments or from a choice, and they go back as one patch. Renaming the
// per-port files is a separate step that works on port numbers alone.
constexpr std::array<int, kPortCount> kPortControls = {1003, 1004, 1005, 1006, 1010, 1011, 1012, 1013,
                                                       1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021};

// Nine digits at most keep the value at 999999999 or below, which fits even a 32-bit long, so the
// sum cannot overflow. Signs, spaces and empty text are refused, while leading zeros pass: "003"
// gives 3.
std::optional<long> decimal(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The rate a device's rule makes of the rate typed.
std::uint32_t ruledRate(BaudRule rule, std::uint32_t rate) {
  switch (rule) {
    case BaudRule::zeroIs4800: return rate == 0 ? 4800 : rate;
    // The typed rate is dropped here, so 458 with 9600 is stored as 19200.
    case BaudRule::always19200: return 19200;
    case BaudRule::asTyped: return rate;
  }
  return rate;
}

constexpr std::uint32_t kHighestPlainRate = 57600;
constexpr long kHighestPort = 0xFF;

std::string portName(const char* format, int port) {
  char name[32];
  // The remainder holds the number to the two digits the names have room for: port 3 gives
  // KX103NT.DLL, port 255 gives KX155NT.DLL.
  std::snprintf(name, sizeof name, format, port % 100);
  return name;
}

}  // namespace

// The order of the rows matters: a row's position is the device index in DialogChoice, the
// button's row in the dialog, the case number in DisabledBauds and the meaning of
// kUnknownDeviceIndex (4, the KX-431RS). A row put in the middle shifts all of these.
const std::array<SetupDevice, kDeviceCount>& SetupDevices() {
  static const std::array<SetupDevice, kDeviceCount> devices = {{
      {1000, "KX-423RS", '2', {423}, BaudRule::zeroIs4800},
      {1001, "KX-458", 'F', {458}, BaudRule::always19200},
      {1002, "KX-469", 'Z', {469}, BaudRule::zeroIs4800},
      {1007, "KX-424RS", '3', {424}, BaudRule::zeroIs4800},
      {1008, "KX-431RS", '6', {431}, BaudRule::zeroIs4800},
      {1009, "KX-474B", '_', {474}, BaudRule::zeroIs4800},
      {1022, "KX-473RS", '^', {473}, BaudRule::zeroIs4800},
      {1030, "KX-3064", 'd', {3064}, BaudRule::asTyped},
      {1031, "Transonic Flow Meter", 0x05, {5}, BaudRule::asTyped},
      {1032, "KX-436", ':', {436}, BaudRule::asTyped},
      {1033, "KX-913/915B", 'G', {903, 913, 915}, BaudRule::asTyped},
      {1035, "KX-418", '0', {418}, BaudRule::asTyped},
      {1038, "KX-918", 'I', {918}, BaudRule::asTyped},
  }};
  return devices;
}

// The index must lie in 0 to 15, as nothing checks it here. The ids need a table because they jump
// from 1006 to 1010, the ids between belonging to devices.
int PortControl(int index) { return kPortControls[static_cast<std::size_t>(index)]; }

// The rows are not sorted by rate: 921600 stands at index 7, before 230400 and 460800.
// DisabledBauds names rates by these positions, so the order has to stay in step with it.
const std::array<SetupBaud, kBaudCount>& SetupBauds() {
  static const std::array<SetupBaud, kBaudCount> bauds = {{{1023, "2400", 2400},
                                                           {1024, "4800", 4800},
                                                           {1025, "9600", 9600},
                                                           {1026, "19200", 19200},
                                                           {1027, "38400", 38400},
                                                           {1028, "57600", 57600},
                                                           {1029, "115200", 115200},
                                                           {1034, "921600", 921600},
                                                           {1036, "230400", 230400},
                                                           {1037, "460800", 460800}}};
  return bauds;
}

// The four codes sit at the top of the 16-bit range, above 57600, so they do not collide with a
// rate stored as itself.
std::uint16_t HighRateCode(std::uint32_t rate) {
  switch (rate) {
    case 115200: return 0xFFFF;
    case 230400: return 0xFFFE;
    case 460800: return 0xFFFD;
    case 921600: return 0xFFFC;
    default: return static_cast<std::uint16_t>(rate);
  }
}

// Undoes HighRateCode for each rate in the baud table; a word that is none of the four codes is
// taken as the rate itself.
std::uint32_t RateOfCode(std::uint16_t code) {
  switch (code) {
    case 0xFFFF: return 115200;
    case 0xFFFE: return 230400;
    case 0xFFFD: return 460800;
    case 0xFFFC: return 921600;
    default: return code;
  }
}

std::optional<std::uint16_t> BaudCodeOf(std::uint32_t rate) {
  if (rate <= kHighestPlainRate) return static_cast<std::uint16_t>(rate);
  const std::uint16_t code = HighRateCode(rate);
  // 64000 comes back unchanged and 100000 is cut to 34464; both lie below the lowest code and are
  // refused.
  if (code < kBaudCode921600) return std::nullopt;  // not one of the four coded rates
  return code;
}

std::optional<SerialValues> ValuesFromCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.size() != 3) return std::nullopt;
  const auto port = decimal(arguments[0]), model = decimal(arguments[1]), rate = decimal(arguments[2]);
  // The port is limited here because it is cast to a byte below; 0 passes too. The model number
  // needs no limit, since it only has to equal a table entry.
  if (!port || !model || !rate || *port > kHighestPort) return std::nullopt;
  for (const SetupDevice& d : SetupDevices()) {
    for (int number : d.modelNumbers) {
      if (number != *model) continue;
      // The device's rule comes before the coding, so 469 with rate 0 is coded as 4800, and what
      // BaudCodeOf accepts or refuses is the ruled rate, not the typed one.
      const auto baudCode = BaudCodeOf(ruledRate(d.rule, static_cast<std::uint32_t>(*rate)));
      if (!baudCode) return std::nullopt;
      SerialValues v;
      v.port = static_cast<std::uint8_t>(*port);
      // 915 shares its table row with 903 and 913 but is stored under a code of its own, which
      // ChoiceFromValues folds back to 'G' to find the button.
      v.code = number == 915 ? 'H' : d.code;
      v.baudCode = *baudCode;
      return v;
    }
  }
  return std::nullopt;
}

DialogChoice ChoiceFromValues(const SerialValues& values) {
  DialogChoice c;
  // Port 3 gives index 2; ports 0 and 20 give -1, which ValuesFromChoice later takes as the sign
  // to keep the stored port.
  c.port = values.port >= 1 && values.port <= kPortCount ? values.port - 1 : -1;
  c.device = kUnknownDeviceIndex;
  const std::uint8_t code = values.code == 'H' ? 'G' : values.code;
  for (int i = 0; i < kDeviceCount; ++i)
    if (SetupDevices()[static_cast<std::size_t>(i)].code == code) c.device = i;
  // The default is set before the search, so a rate without a button, such as 1234, leaves 4800
  // selected.
  c.baud = kDefaultBaudIndex;
  const std::uint32_t rate = RateOfCode(values.baudCode);
  for (int i = 0; i < kBaudCount; ++i)
    if (SetupBauds()[static_cast<std::size_t>(i)].rate == rate) c.baud = i;
  return c;
}

std::optional<SerialValues> ValuesFromChoice(const DialogChoice& choice, const SerialValues& stored) {
  if (choice.device < 0 || choice.device >= kDeviceCount) return std::nullopt;
  SerialValues v;
  v.port = choice.port >= 0 ? static_cast<std::uint8_t>(choice.port + 1) : stored.port;
  // The code comes from the table row, so a file holding 'H' is stored as 'G' after OK.
  v.code = SetupDevices()[static_cast<std::size_t>(choice.device)].code;
  const int baud = choice.baud >= 0 && choice.baud < kBaudCount ? choice.baud : kDefaultBaudIndex;
  // HighRateCode is enough without BaudCodeOf's check, because each rate in the table is either at
  // most 57600 or one of the four coded ones.
  v.baudCode = HighRateCode(SetupBauds()[static_cast<std::size_t>(baud)].rate);
  return v;
}

std::vector<int> DisabledBauds(int deviceIndex) {
  // Baud indices: 0 2400, 1 4800, 2 9600, 3 19200, 4 38400, 5 57600, 6 115200, 7 921600.
  switch (deviceIndex) {
    case 0: return {2, 3, 4, 5, 6, 7};
    case 1: return {0, 1, 2, 4, 5, 6, 7};
    case 7: case 9: return {0};
    case 8: return {0, 1, 7};
    case 10: case 11: return {0, 7};
    // Serves -1 and the remaining devices, among them index 4, on which unknown codes open.
    default: return {3, 4, 5, 6, 7};
  }
}

// RenamePortCopies pairs old and new names by position and renames in this order, so both lists
// must come from here.
std::vector<PortCopy> PortCopies(int port, const std::string& systemFolder, const std::string& currentFolder) {
  return {{systemFolder, portName("KX1%02dNT.DLL", port)},
          {systemFolder, portName("KXCOM1%02d.exe", port)},
          {currentFolder, portName("kvrdk1%02d.exe", port)}};
}

std::optional<std::string> RenamePortCopies(int oldPort, int newPort, const std::string& systemFolder,
                                            const std::string& currentFolder) {
  const std::vector<PortCopy> from = PortCopies(oldPort, systemFolder, currentFolder);
  const std::vector<PortCopy> to = PortCopies(newPort, systemFolder, currentFolder);
  for (std::size_t i = 0; i < from.size(); ++i) {
    // The disk name can differ from the system name: in the tests KX103NT.DLL lies on disk as
    // KX103NT.so. The warning below still uses the system names.
    const std::string found = plat::FindFileNoCase(from[i].folder, plat::DiskNameFor(from[i].name));
    const std::string target = plat::JoinPath(to[i].folder, plat::DiskNameFor(to[i].name));
    // Copies renamed before the failure are not moved back, so with the server copy missing the
    // library already carries the new port.
    if (found.empty() || !plat::MoveFile(found, target))
      return "Failed to rename " + from[i].name + " to " + to[i].name + ", you may have to reinstall Kivrel from VORNA CD";
  }
  return std::nullopt;
}

bool ReadSerialValues(const std::string& path, SerialValues& values) {
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                     plat::FileDisposition::OpenExisting);
  std::uint8_t bytes[4] = {};
  plat::DWORD got = 0;
  // The count is compared because a file can end inside the four bytes; values is assigned only
  // after the whole read succeeded.
  if (!file || file.seek(offsetof(ParameterBlock, comPort)) < 0 || !file.read(bytes, 4, &got) || got != 4) return false;
  values.port = bytes[0];
  values.code = bytes[1];
  // The low byte comes first: 4800 is 0x12C0 and lies in the file as C0 12.
  values.baudCode = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
  return true;
}

ParameterFileRead ReadParameterFile(const std::string& currentFolder) {
  ParameterFileRead r;
  r.path = plat::FindFileNoCase(currentFolder, kParameterFileName);
  const std::string here = std::string(kParameterFileName) + " in the current directory ";
  std::error_code error;
  const std::filesystem::file_status status = r.path.empty() ? std::filesystem::file_status{}
                                                              : std::filesystem::status(r.path, error);
  // The kind of file is settled before anything opens it, so a pipe is reported at once instead of
  // being waited on.
  if (r.path.empty() || !std::filesystem::exists(status)) {
    r.problem = kNotFoundText;
  } else if (std::filesystem::is_directory(status)) {
    r.problem = here + "is a folder, not a parameter file";
  } else if (!std::filesystem::is_regular_file(status)) {
    r.problem = here + "is a pipe or a device, not a parameter file";
  } else if (const std::uintmax_t size = std::filesystem::file_size(r.path, error); error) {
    r.problem = here + "cannot be read: " + error.message();
  } else if (size == 0) {
    r.problem = here + "is empty";
  } else if (size < offsetof(ParameterBlock, comPort) + 4) {
    r.problem = here + "is cut short: its " + std::to_string(size) + " bytes do not reach the serial settings";
  } else if (!ReadSerialValues(r.path, r.values)) {
    r.problem = here + "cannot be read: " + plat::SystemErrorText(plat::GetLastError());
  }
  return r;
}

bool WriteSerialValues(const std::string& path, const SerialValues& values) {
  // The byte order must match ReadSerialValues: port, code, then the baud code with its low byte
  // first.
  const std::vector<std::uint8_t> bytes = {values.port, values.code, static_cast<std::uint8_t>(values.baudCode & 0xFF),
                                           static_cast<std::uint8_t>(values.baudCode >> 8)};
  // The fields adjoin, so one patch at comPort covers them and the rest of the file keeps its
  // bytes.
  return writeParameterPatches(path, {{offsetof(ParameterBlock, comPort), bytes}}) == ParameterFileError::none;
}

}  // namespace kx::setup
