// KXSETUP's rules: the devices, ports and baud rates it offers, the command line
// "<CommPort> <Device> <Baud>", the three values it keeps in the parameter file of the current
// folder (COM port at 952, device code at 953, baud code at 954), the baud buttons each stored
// device leaves enabled, and the per-port copies that follow a change of port.
//
// Baud codes: the rate itself up to 57600; 0xFFFF 115200, 0xFFFE 230400, 0xFFFD 460800,
// 0xFFFC 921600.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::setup {

// What a device makes of the rate typed on the command line; the rate is then stored as its
// baud code (BaudCodeOf).
enum class BaudRule : std::uint8_t {
  zeroIs4800,  // 0 (or 4800) is stored as 4800, anything else as given
  always19200,
  asTyped,
};

struct SetupDevice {
  int control;
  const char* label;
  std::uint8_t code;
  std::vector<int> modelNumbers;  // accepted on the command line
  BaudRule rule;
};

inline constexpr int kDeviceCount = 13;
inline constexpr int kUnknownDeviceIndex = 4;  // a stored code not in the table
const std::array<SetupDevice, kDeviceCount>& SetupDevices();

inline constexpr int kPortCount = 16;
// Control id of the button of COMn (index n - 1).
int PortControl(int index);

inline constexpr int kBaudCount = 10;
struct SetupBaud {
  int control;
  const char* label;
  std::uint32_t rate;
};
const std::array<SetupBaud, kBaudCount>& SetupBauds();
inline constexpr int kDefaultBaudIndex = 1;  // 4800

// The three stored values.
struct SerialValues {
  std::uint8_t port = 0;
  std::uint8_t code = 0;
  std::uint16_t baudCode = 0;
};

// The code of a rate under the high-rate coding (other rates unchanged, cut to 16 bits).
std::uint16_t HighRateCode(std::uint32_t rate);
// The rate a baud code stands for.
std::uint32_t RateOfCode(std::uint16_t code);
// The code stored for a rate: the rate itself up to 57600, the four high rates as their codes;
// nothing for any other rate, which the 16-bit word cannot stand for (cut to 16 bits it would
// be read as another rate).
std::optional<std::uint16_t> BaudCodeOf(std::uint32_t rate);

// The values of a command line's three arguments; nothing when they are not three decimal
// numbers, the model number is not in the table, the port does not fit its byte or the rate has
// no baud code (then nothing is written).
std::optional<SerialValues> ValuesFromCommandLine(const std::vector<std::string>& arguments);
inline constexpr char kUsageCaption[] = "Command Line Usage";
inline constexpr char kUsageText[] = "KXSETUP <CommPort> <Device> <Baud>\n    for example: KXSETUP 3 913 38400";

// The dialog's selections from stored values: port index (-1 for none), device and baud index.
struct DialogChoice {
  int port = -1;
  int device = -1;
  int baud = -1;
};
DialogChoice ChoiceFromValues(const SerialValues& values);
// What OK stores; nothing when no device is chosen. Without a chosen port the stored one stays
// (a port above COM16, which has no button, or none).
std::optional<SerialValues> ValuesFromChoice(const DialogChoice& choice, const SerialValues& stored);

// The baud indices disabled for the stored device index (-1: none).
std::vector<int> DisabledBauds(int deviceIndex);

// The per-port copies, system names with the port as two digits: the driver library and the
// serial acquisition server (in the system folder) and the disk writer (in the current folder).
struct PortCopy {
  std::string folder;
  std::string name;
};
std::vector<PortCopy> PortCopies(int port, const std::string& systemFolder, const std::string& currentFolder);
// Renames the copies of oldPort to newPort in turn; the first failure is returned as the
// warning text and nothing further is renamed.
std::optional<std::string> RenamePortCopies(int oldPort, int newPort, const std::string& systemFolder,
                                            const std::string& currentFolder);
inline constexpr char kRenameCaption[] = "Warning";

// Reads and writes the three values of an open parameter file.
bool ReadSerialValues(const std::string& path, SerialValues& values);

// The parameter file of the current folder with its three values, or what keeps it from being
// read: missing, a folder, a pipe or device, empty, too short for the values, or unreadable
// (the text told to the user, caption "Error!").
struct ParameterFileRead {
  std::string path;
  SerialValues values;
  std::string problem;  // "" when the values were read
};
ParameterFileRead ReadParameterFile(const std::string& currentFolder);
inline constexpr char kParameterFileName[] = "DIZERARO.BIN";
inline constexpr char kNotFoundText[] = "DIZERARO.BIN is not found in the current directory";
bool WriteSerialValues(const std::string& path, const SerialValues& values);

}  // namespace kx::setup
