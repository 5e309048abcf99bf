// USB instrument look-up and the driver instance copy.
#include "acquisition/device/usb_lookup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/settings.h"

namespace kx::acq {
namespace {

// Finds the COM port of an attached USB instrument in the machine settings and manages a driver
// copy named after a port. FindUsbInstrument walks the USB serial driver's list in numeric order,
// splits each entry's path, and opens the matching device key to read the port out of its friendly
// name. LibraryNameForPort turns such a port into a driver file name, which CopyDriverForInstance
// can take as the name of its copy. RemoveInstanceCopies takes the path of that copy and derives
// the helper file names from it. Failures are reported by an empty result, without a message.
constexpr char kUsbSerialList[] = "SYSTEM\\CurrentControlSet\\Services\\usbser\\Enum";
constexpr char kDeviceKeys[] = "SYSTEM\\CurrentControlSet\\Enum\\USB\\";

// An empty name is refused explicitly, because the loop alone would accept it.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "USB\second\third" -> the three parts, or nothing.
std::optional<std::array<std::string, 3>> SplitInstancePath(const std::string& text) {
  // Only the first two backslashes split the text; further ones stay in the third part. With fewer
  // than two there is no result.
  const std::size_t first = text.find('\\');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t second = text.find('\\', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return std::array<std::string, 3>{text.substr(0, first), text.substr(first + 1, second - first - 1),
                                    text.substr(second + 1)};
}

// The decimal number after the last 'M' of a friendly name, 0 when there is none.
std::uint16_t PortOfFriendlyName(const std::string& name) {
  const std::size_t m = name.rfind('M');
  if (m == std::string::npos) return 0;
  // strtoul stops at the first character that is no digit, so "12)" gives 12; an 'M' with no
  // number after it gives 0.
  return static_cast<std::uint16_t>(std::strtoul(name.c_str() + m + 1, nullptr, 10));
}

}  // namespace

std::optional<UsbInstrument> FindUsbInstrument(std::uint16_t vendorId) {
  const plat::SettingsKey list = plat::SettingsKey::Open(plat::SettingsRoot::LocalMachine, kUsbSerialList);
  if (!list) return std::nullopt;
  char vid[16];
  std::snprintf(vid, sizeof vid, "Vid_%04X", vendorId);
  const std::string vendor = vid;
  // Values in the order of their index: "0", "1", ... (other names are no list entries).
  std::vector<std::string> names = list.valueNames();
  std::erase_if(names, [](const std::string& n) { return !AllDigits(n); });
  // The names are compared as numbers, since as text "10" would come before "2" and change which
  // instrument counts as first.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::strtoul(a.c_str(), nullptr, 10) < std::strtoul(b.c_str(), nullptr, 10);
  });
  for (const std::string& valueName : names) {
    const std::optional<std::string> text = list.queryString(valueName);
    if (!text) continue;
    const auto parts = SplitInstancePath(*text);
    if (!parts || !plat::EqualsNoCase((*parts)[0], "USB")) continue;
    const std::string& product = (*parts)[1];
    UsbInstrument found;
    const bool standard = plat::EqualsNoCase(product, vendor + "&Pid_4070");
    found.usbTextList = plat::EqualsNoCase(product, vendor + "&Pid_4190");
    found.usb7 = plat::EqualsNoCase(product, vendor + "&Pid_4320");
    if (!standard && !found.usbTextList && !found.usb7) continue;
    const plat::SettingsKey device = plat::SettingsKey::Open(plat::SettingsRoot::LocalMachine,
                                                             kDeviceKeys + product + "\\" + (*parts)[2]);
    const std::optional<std::string> friendly = device ? device.queryString("FriendlyName") : std::nullopt;
    // A matching entry whose device key or friendly name cannot be read is passed over, so a later
    // entry can still be the result.
    if (!friendly) continue;
    found.comPort = PortOfFriendlyName(*friendly);
    found.letter = found.usb7 ? '7' : found.usbTextList ? '1' : '-';
    return found;
  }
  return std::nullopt;
}

std::string LibraryNameForPort(const std::string& libraryName, std::uint16_t comPort) {
  std::string name = libraryName;
  // Characters 3 and 4 must exist before they are overwritten; a shorter name comes back
  // unchanged. For KX100NT.DLL, port 12 gives KX112NT.DLL and port 7 gives KX107NT.DLL.
  if (name.size() < 5) return name;
  name[3] = static_cast<char>('0' + (comPort / 10) % 10);
  name[4] = static_cast<char>('0' + comPort % 10);
  return name;
}

std::string CopyDriverForInstance(const std::string& libraryName) {
  const std::string folder = plat::InstanceCopyFolder();
  if (folder.empty()) return "";
  const std::string source = plat::FindFileNoCase(plat::SystemFolder(), plat::DiskNameFor("KX100NT.DLL"));
  if (source.empty()) return "";
  const std::string target = folder + plat::DiskNameFor(libraryName);
  if (!plat::CopyFile(source, target, false)) return "";
  return target;
}

void RemoveInstanceCopies(const std::string& copyPath) {
  const std::size_t slash = copyPath.find_last_of('/');
  // The slash stays at the end of the folder so that file names can be appended directly. Without
  // a slash, npos + 1 wraps to 0: the folder is empty and the whole path is the file name.
  const std::string folder = copyPath.substr(0, slash + 1);
  const std::string file = copyPath.substr(slash + 1);
  std::error_code ignored;
  std::filesystem::remove(copyPath, ignored);
  if (file.size() < 5) return;
  // The three characters after the first two identify the instance: KX112NT.DLL gives "112", and
  // so KXCOM112.EXE and the like. Removal errors are ignored, so one missing helper does not keep
  // the others from being removed.
  const std::string code = file.substr(2, 3);
  for (const char* helper : {"KXCOM", "KXCMP", "KVRDK", "KXSCN"}) {
    std::filesystem::remove(folder + plat::DiskNameFor(helper + code + ".EXE"), ignored);
  }
}

}  // namespace kx::acq
