// The start of the acquisition program for one instrument.
#include "devicemanager/desk/kivrel_start.h"

#include <cstdio>

#include "common/parameter_block.h"
#include "common/parameter_file/parameter_patch.h"
#include "devicemanager/desk/device_folders.h"
#include "devicemanager/desk/main_form.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/ini_file.h"
#include "platform/error_text.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"

namespace kx::dm {

int16_t QueryDriverAttachCount(const std::string& libraryName, DebugLog* log) {
  plat::Library library = plat::Library::Load(libraryName);
  if (log) {
    log->Debug("LoadLibrary return for " + libraryName + " is :" + (library ? "1" : "0"));
    if (!library) log->Debug("GetLastError:" + plat::SystemErrorText(plat::GetLastError()));
  }
  if (!library) return -1;
  const auto count = library.proc<int32_t (*)()>("GetAttachCount");
  return count ? static_cast<int16_t>(count()) : 0;
}

StartServices SystemStartServices(DebugLog* log) {
  StartServices s;
  s.attachCount = [log](const std::string& name) { return QueryDriverAttachCount(name, log); };
  s.spawn = [](const std::vector<std::string>& argv, const std::string& folder) -> plat::DWORD {
    plat::SpawnOptions options;
    options.workingDir = folder;
    plat::DWORD error = 0;
    return plat::SpawnProcess(argv, options, &error) ? 0 : (error ? error : 2);
  };
  return s;
}

InstanceRange TcpInstanceRange(int modelCode) {
  if (modelCode == 918 || modelCode == 919) return {670, 699};
  if (modelCode == 913 || modelCode == 915) return {640, 669};
  return {600, 639};
}

std::string SerialLibraryName(int comPort) {
  char name[16];
  std::snprintf(name, sizeof name, "KX1%02dNT.DLL", comPort % 100);
  return name;
}

std::string DeviceIdText(const TMyGlobals& e) {
  if (e.portType != PORT_SERIAL) return e.ipText;
  const std::string com = "COM" + e.addressText + " ";
  switch (e.modelCode) {
    case 4320: case 4070: case 4190: case 4180: case 4181: case 4360: case 4361:
      return com + std::to_string(e.modelCode).substr(0, 3) + " 460800";
    case 418: case 436: return com + std::to_string(e.modelCode) + " 460800";
    default: return com + std::to_string(e.modelCode) + " 115200";
  }
}

std::string NetworkAddressArgument(const TMyGlobals& e) {
  // The port goes as the plain number discovery connected to: a remote section may spell it
  // otherwise ("+10005", "$2715"), and the acquisition program reads only decimal digits after
  // the ":", taking its default port for anything else.
  const auto port = ParseInteger(e.tcpPortText);
  if (!port) return e.ipText + (e.tcpPortText != "10001" ? ":" + e.tcpPortText : "");
  return e.ipText + (*port != 10001 ? ":" + std::to_string(*port) : "");
}

namespace {

// Byte 952 of a serial instrument's parameter file; the debug log shows words 953 and 954. False
// (reported) when the port could not be written: the acquisition program would open another one.
bool writeComPort(Desk& desk, const std::string& path, int16_t portType, int comPort) {
  if (portType == PORT_SERIAL) {
    const uint8_t port = static_cast<uint8_t>(comPort);
    const ParameterFileError error = writeParameterPatches(path, {{offsetof(ParameterBlock, comPort), {port}}});
    if (error == ParameterFileError::cannotOpen) throw EOSError(plat::GetLastError());
    if (error != ParameterFileError::none) {
      desk.message("Cannot write " + path + ".");
      return false;
    }
  }
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                     plat::FileDisposition::OpenExisting);
  if (!file) throw EOSError(plat::GetLastError());
  plat::DWORD done = 0;
  uint8_t words[3] = {};
  file.seek(953);
  file.read(words, 3, &done);
  desk.log().Debug("Baud Index " + HexText(static_cast<uint32_t>(words[1] | words[2] << 8), 2));
  desk.log().Debug("Device Index " + HexText(static_cast<uint32_t>(words[0] | words[1] << 8), 2));
  return true;
}

std::optional<std::string> chooseLibrary(Desk& desk, const TMyGlobals& e, const StartServices& services) {
  if (e.portType == PORT_SERIAL) return SerialLibraryName(desk.state.SelectedAddress);
  const InstanceRange range = TcpInstanceRange(e.modelCode);
  for (int n = range.first; n <= range.last; ++n) {
    const std::string name = "KX" + std::to_string(n) + "NT.DLL";
    const int16_t count = services.attachCount(name);
    desk.log().Debug("DLL: " + name + (count == 1 ? " is not being used." : count == -1 ? " did not open." : " is already being used."));
    if (count == 1) return name;
    if (count == -1) ui::SetDlgItemText(desk.state.mainWindow, kDllLabel, "Library did not load");
  }
  ui::MessageBox(desk.state.mainWindow,
                 "No compatible DLL can be found.  Possible causes include: \r1)  Software for " + e.modelName +
                     " has not been installed.\r2)  KX" + std::to_string(range.first) +
                     "NT.DLL is being used by another device.",
                 "Start Kivrel Error!", ui::MB_OK);
  return std::nullopt;
}

}  // namespace

bool btnStartKivrelClick(Desk& desk, int row, const StartServices& services) {
  desk.log().Debug("Start Kivrel");
  if (row < 0 || row >= desk.table.DeviceCount) return false;
  DeskState& s = desk.state;
  const TMyGlobals& e = desk.table[row];
  s.currentPortType = e.portType;
  desk.table.SelectedDevice = static_cast<int16_t>(row);
  s.SelectedAddress = ParseInteger(e.addressText).value_or(0);
  // A serial instrument's driver instance is named by two digits of its port: a port beyond 99
  // would share the instance (shared memory, server, helpers) of the port of its last two digits.
  if (e.portType == PORT_SERIAL && (s.SelectedAddress < 1 || s.SelectedAddress > 99)) {
    desk.message(InvalidPortText(e));
    return false;
  }
  if (!e.serialNumber.empty() && !IsPlainName(e.serialNumber)) {
    desk.message("The serial number \"" + e.serialNumber + "\" reported by an instrument is not a valid folder name.");
    return false;
  }
  desk.log().Debug("Config Directory: " + e.serialNumber);
  const std::string folder = e.serialNumber.empty() ? s.programFolder : s.programFolder + "/" + e.serialNumber;
  // A parameter file the folder already holds in another letter case is the one the acquisition
  // program opens: the port is written there, and no template copy is put beside it.
  const std::string parameterFile = DeviceParameterFile(folder);
  if (plat::GetFileAttributes(parameterFile) == plat::INVALID_FILE_ATTRIBUTES) {
    const auto templateName = StartTemplate(e.portType, e.modelCode);
    if (!templateName) {
      desk.message(UnsupportedDeviceText(s));
      return false;
    }
    plat::CreateDirectory(folder);
    CopyDeviceFiles(s, *templateName, folder);
  }
  if (!writeComPort(desk, parameterFile, e.portType, s.SelectedAddress)) return false;
  const auto library = chooseLibrary(desk, e, services);
  if (!library) return false;
  std::vector<std::string> argv{s.programFolder + "/" + kAcquisitionProgram, "-D" + *library};
  if (e.portType == PORT_TCP) argv.push_back("-N" + NetworkAddressArgument(e));
  desk.log().Debug("Shell: " + argv[0] + " Param: " + argv[1] + (argv.size() > 2 ? " " + argv[2] : "") +
                   " FirnoDirectory: " + folder);
  const plat::DWORD result = services.spawn(argv, folder);
  if (result == 2) {
    desk.message("File not found.");
    return false;
  }
  if (result != 0) return false;
  const std::string ini = SuiteIniPath(s);
  // The add-ons and the programs started next attach to the instance named here: a file that
  // keeps naming an earlier start's instance is told.
  if (!plat::WritePrivateProfileValues(kGlobalSection,
                                       {{"DLLName", *library},
                                        {"Device", e.modelName + "(" + e.serialNumber + ")"},
                                        {"DeviceID", DeviceIdText(e)}},
                                       ini.c_str()))
    desk.message("Cannot write " + plat::ProfilePath(ini) + ".");
  return true;
}

}  // namespace kx::dm
