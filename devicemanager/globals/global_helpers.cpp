// The adapter list, INI sections by value, rounding and the version text.
#include "devicemanager/globals/global_helpers.h"

#include <cmath>
#include <cstdio>

#include "platform/error_text.h"
#include "platform/ini_file.h"
#include "platform/version_info.h"

namespace kx::dm {
namespace {

// Wraps platform calls for adapters, INI files and file versions, and rounds decimals. The adapter
// and section reads both start with a fixed buffer and retry with a larger one until the whole
// answer fits. Adapter failures are thrown as EOSError, while a missing version record gives an
// empty text.
constexpr plat::DWORD kAdapterBufferSize = 5120;

}  // namespace

EOSError::EOSError(plat::DWORD code)
    : std::runtime_error("System Error.  Code: " + std::to_string(code) + ".\r\n" + plat::SystemErrorText(code)),
      code_(code) {}

AdapterInfoList AdapterInfoListOf(const std::vector<plat::NetworkAdapter>& adapters) {
  plat::DWORD size = kAdapterBufferSize;
  for (;;) {
    std::vector<unsigned char> buffer(size);
    const plat::DWORD result =
        plat::FillAdaptersInfo(adapters, reinterpret_cast<plat::IP_ADAPTER_INFO*>(buffer.data()), &size);
    // Moving the vector keeps its allocation, so links between records inside the buffer stay
    // valid.
    if (result == plat::ERROR_SUCCESS) return AdapterInfoList(std::move(buffer));
    // On overflow the call has put the size it needs into size for the next pass. An overflow that
    // asks for no more room is thrown, or the loop could repeat forever.
    if (result != plat::ERROR_BUFFER_OVERFLOW || size <= buffer.size()) throw EOSError(result);
  }
}

AdapterInfoList GetAdapterInfoList() { return AdapterInfoListOf(plat::ListNetworkAdapters()); }

int32_t FindSectionsWithValue(const std::string& iniFile, const std::string& key, const std::string& value,
                              std::vector<std::string>& list) {
  std::vector<char> names(4096);
  plat::DWORD length = 0;
  for (;;) {
    length = plat::GetPrivateProfileString(nullptr, nullptr, "", names.data(), static_cast<plat::DWORD>(names.size()),
                                           iniFile.c_str());
    // A cut-off section list returns the buffer size less 2, so only a smaller length proves it
    // complete.
    if (length + 2 < names.size()) break;
    names.resize(names.size() * 4);
  }
  int32_t sections = 0;
  for (size_t at = 0; at < length && names[at] != '\0';) {
    const std::string section(&names[at]);
    at += section.size() + 1;
    ++sections;
    char found[1024];
    // A section without the key reads as "0", so a search for "0" lists it too.
    plat::GetPrivateProfileString(section.c_str(), key.c_str(), "0", found, sizeof found, iniFile.c_str());
    if (value == found) list.push_back(section);
  }
  return sections;
}

double RoundDecimals(int16_t decimals, double value) {
  // 10^18 is the largest power of ten a 64-bit integer holds; more decimals change nothing.
  if (decimals > 18) return value;
  int64_t factor = 1;
  for (int16_t i = 0; i < decimals; ++i) factor *= 10;
  // Under the default rounding mode 0.125 to 2 decimals becomes 12.5, then 12, giving 0.12.
  return std::nearbyint(value * static_cast<double>(factor)) / static_cast<double>(factor);
}

std::string AppVersionOf(const std::string& programFile) {
  const auto version = plat::GetFileVersion(programFile);
  if (!version) return "";
  char text[16];
  // The high word is major and the low word minor: 0x00020005 gives "2.5".
  std::snprintf(text, sizeof text, "%u.%u", version->fileVersionMS >> 16, version->fileVersionMS & 0xFFFF);
  return text;
}

std::string GetAppVersion() { return AppVersionOf(plat::ProgramFilePath()); }

}  // namespace kx::dm
