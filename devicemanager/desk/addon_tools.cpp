// The [UDTools] add-on tools.
#include "devicemanager/desk/addon_tools.h"

#include "platform/ini_file.h"

namespace kx::dm {
namespace {

std::optional<std::string> value(const std::string& ini, const std::string& key) {
  char buffer[1024];
  // Returned only when the key is absent, so a key that is present but empty yields "" and not
  // nullopt.
  constexpr char kMissing[] = "\x01";
  plat::GetPrivateProfileString("UDTools", key.c_str(), kMissing, buffer, sizeof buffer, ini.c_str());
  if (std::string(buffer) == kMissing) return std::nullopt;
  return std::string(buffer);
}

}  // namespace

int LoadAddOnTools(const DeskState& state, AddOnTools& tools) {
  tools = {};
  const std::string ini = SuiteIniPath(state);
  for (int n = 1; n <= 100; ++n) {
    const auto program = value(ini, "F" + std::to_string(n));
    // A gap in the numbering ends the list: with F1, F2 and F4 present, F4 is not read and the
    // result is 2.
    if (!program) break;
    tools.programs.push_back(*program);
    // A missing text is stored as "", keeping both vectors the same length so that one index
    // serves program and text.
    tools.texts.push_back(value(ini, "Text" + std::to_string(n)).value_or(""));
  }
  return static_cast<int>(tools.programs.size());
}

void RunAddOnTool(Desk& desk, const AddOnTools& tools, int k, const StartServices& services) {
  if (k < 1 || k > static_cast<int>(tools.programs.size())) return;
  const int row = desk.table.SelectedDevice;
  if (row < 0 || row >= desk.table.DeviceCount) return;
  const TMyGlobals& e = desk.table[row];
  // Port 3 is passed as the bare number "3", without a "COM" prefix.
  const std::string argument = e.portType == PORT_SERIAL ? std::to_string(e.address) : e.ipText;
  services.spawn({tools.programs[static_cast<size_t>(k - 1)], argument}, "/");
}

}  // namespace kx::dm
