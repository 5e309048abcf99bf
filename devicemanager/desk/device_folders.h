// Device folders: one folder per instrument in the program folder, named after its serial number,
// holding its parameter file "Dizeraro.bin" copied from the model's template in the "Drivers"
// folder, and its copy of the serial setup tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devicemanager/desk/desk.h"

namespace kx::dm {

inline constexpr char kDriversFolder[] = "Drivers";
inline constexpr char kParameterFileName[] = "Dizeraro.bin";
inline constexpr char kSetupToolTemplate[] = "KxSetup.exe";
inline constexpr char kSetupToolCopy[] = "KXSetup.exe";

// The template a device folder is prepared from at discovery, and the one used when the
// parameter file is missing at the start of the acquisition program; nothing for a model without
// one.
std::optional<std::string> DiscoveryTemplate(int16_t portType, int modelCode);
std::optional<std::string> StartTemplate(int16_t portType, int modelCode);

// The message for a model without a template.
std::string UnsupportedDeviceText(const DeskState& state);
// The message for a serial instrument on a port outside 1 to 99, which two digits cannot name.
std::string InvalidPortText(const TMyGlobals& entry);

// Whether program folder + "/" + serialNumber is a folder (false for a name that is not plain).
bool DeviceFolderExists(Desk& desk, const std::string& serialNumber);
// Creates the folder and copies the template and the setup tool into it (neither overwriting);
// 0 on success, -1 otherwise. Uses the current port type. A serial number that is not plain is
// refused and reported.
int PrepareDeviceFolder(Desk& desk, const std::string& serialNumber, int modelCode);

// The parameter file of a device folder: the one the acquisition program opens there (the name in
// any letter case, "DIZERARO.BIN" first), else device folder + "/Dizeraro.bin".
std::string DeviceParameterFile(const std::string& deviceFolder);

// Copies the template to device folder + "/Dizeraro.bin" and the setup tool beside it, neither
// overwriting an existing file.
void CopyDeviceFiles(const DeskState& state, const std::string& templateName, const std::string& deviceFolder);

}  // namespace kx::dm
