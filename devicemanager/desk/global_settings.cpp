// [Global] settings of the suite INI file and install mode's result file.
#include "devicemanager/desk/global_settings.h"

#include <algorithm>
#include "platform/file.h"

#include "devicemanager/globals/number_text.h"
#include "platform/ini_file.h"

namespace kx::dm {
namespace {

// Moves settings and discovery counts between the desk's state and two INI files. At start-up
// ReadGlobalSettings fetches each value as text through readValue and takes it over only if it
// parses. The counters are kept per model group by countNetwork and uncountNetwork, which share
// one lookup, and WriteInstallResult or WriteInstallCancel puts the outcome where the installer
// reads it.
std::string readValue(const std::string& file, const char* section, const char* key, const char* def) {
  char buffer[256];
  plat::GetPrivateProfileString(section, key, def, buffer, sizeof buffer, file.c_str());
  return buffer;
}

// The text as a 16-bit signed number; nothing when it is not one.
std::optional<int16_t> Int16Of(const std::string& text) {
  const auto n = ParseInteger(text);
  // The range is checked before the cast, which would otherwise turn 40000 into -25536.
  if (!n || *n < INT16_MIN || *n > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(*n);
}

}  // namespace

std::string InstallResultPath(const DeskState& state) { return state.windowsFolder + "/" + kInstallResultFile; }

void ReadGlobalSettings(DeskState& state) {
  const std::string ini = SuiteIniPath(state);
  // A missing key reads as 3000 and is accepted; "500", "1000" or "70000" leaves TimeoutMs as it
  // was.
  if (const auto timeout = Int16Of(readValue(ini, kGlobalSection, "Timeout", "3000")); timeout && *timeout > 1000)
    state.TimeoutMs = *timeout;
  // Written even when the text was refused, so the file then shows the timeout really in use.
  plat::WritePrivateProfileString(kGlobalSection, "Timeout", std::to_string(state.TimeoutMs).c_str(), ini.c_str());
  // A missing key reads as "0" and so clears the flag, while text that is no number leaves it
  // alone.
  if (const auto sd = ParseInteger(readValue(ini, kGlobalSection, "SDWarning", "0")))
    state.SdWarningOff = *sd == 1 ? 1 : 0;
}

namespace {

// The count an Ethernet or remote instrument of the model number goes into, and its limit.
struct NetworkCount {
  // Null for a model that is not counted; callers must test it before using the count.
  int16_t* count = nullptr;
  int16_t limit = 0;
};
// The pointer leads into c itself, so changing the count through it changes the caller's counters.
NetworkCount networkCountOf(InstallCounters& c, int modelNumber) {
  switch (modelNumber) {
    case 913: case 915: return {&c.ethernet913, 29};
    case 918: case 919: return {&c.ethernet918, 29};
    case 436: case 4360: case 4361: return {&c.ethernet436, 39};
    default: return {};
  }
}

}  // namespace

void InstallCounters::countNetwork(int modelNumber) {
  const NetworkCount n = networkCountOf(*this, modelNumber);
  // At the limit neither the group nor the total moves: a 30th 913 is left out of both, which
  // keeps ethernet equal to the sum of the three groups.
  if (!n.count || *n.count >= n.limit) return;
  ++*n.count;
  ++ethernet;
}

void InstallCounters::uncountNetwork(int modelNumber) {
  const NetworkCount n = networkCountOf(*this, modelNumber);
  // Stops at zero, so neither the group nor the total can become negative.
  if (!n.count || *n.count <= 0) return;
  --*n.count;
  --ethernet;
}

InstallResultWrite WriteInstallResult(const DeskState& state, const InstallCounters& c, int rows) {
  const std::string path = InstallResultPath(state);
  // Deleted before the row check, so that an empty list does not leave an earlier run's counts for
  // the installer.
  plat::DeleteFile(path);
  if (rows <= 0) return InstallResultWrite::noRows;
  const auto text = [](int v) { return std::optional<std::string>(std::to_string(v)); };
  // ETHERNET is summed from the three groups here, so it always agrees with the keys written
  // beside it.
  const bool written = plat::WritePrivateProfileValues("Install",
                                                       {{"KX913U", text(c.usb913)},
                                                        {"KX418U", text(c.usb418)},
                                                        {"KX913EN", text(c.ethernet913)},
                                                        {"KX436EN", text(c.ethernet436)},
                                                        {"KX918EN", text(c.ethernet918)},
                                                        {"ETHERNET", text(c.ethernet913 + c.ethernet436 + c.ethernet918)},
                                                        {"USB", text(c.usb)},
                                                        {"InstallDevice", text(0)},
                                                        {"DevicesFound", text(rows)}},
                                                       path.c_str());
  return written ? InstallResultWrite::written : InstallResultWrite::failed;
}

// Unlike OK, this writes with an empty list too: a cancel before anything was found records -2 and
// 0 devices.
void WriteInstallCancel(const DeskState& state, int rows) {
  plat::WritePrivateProfileValues("Install",
                                  {{"InstallDevice", std::string("-2")}, {"DevicesFound", std::to_string(rows)}},
                                  InstallResultPath(state).c_str());
}

}  // namespace kx::dm
