// Device folders and their template copies.
#include "devicemanager/desk/device_folders.h"

#include <utility>

#include "common/parameter_block.h"
#include "platform/file.h"
#include "platform/filenames.h"

namespace kx::dm {
namespace {

struct TemplateRow {
  int16_t portType;
  int modelCode;
  const char* file;
};

constexpr TemplateRow kDiscoveryTemplates[] = {
    {PORT_SERIAL, 913, "Firno913.bin"},   {PORT_SERIAL, 915, "Firno913.bin"},
    {PORT_SERIAL, 918, "Firno918.bin"},   {PORT_SERIAL, 919, "Firno919.bin"},
    {PORT_SERIAL, 436, "Firno436.bin"},   {PORT_SERIAL, 4360, "Firno436.bin"},
    {PORT_SERIAL, 4361, "Firno436.bin"},  {PORT_SERIAL, 4070, "Firno407.bin"},
    {PORT_SERIAL, 4320, "Firno432.bin"},  {PORT_SERIAL, 4190, "Firno419.bin"},
    {PORT_SERIAL, 418, "Firno418.bin"},   {PORT_SERIAL, 4180, "Firno418.bin"},
    {PORT_SERIAL, 4181, "Firno418SP.bin"},
    {PORT_TCP, 913, "Firno913e.bin"},     {PORT_TCP, 915, "Firno913e.bin"},
    {PORT_TCP, 918, "Firno918e.bin"},     {PORT_TCP, 919, "Firno919e.bin"},
    {PORT_TCP, 436, "Firno436e.bin"},     {PORT_TCP, 4360, "Firno436e.bin"},
    {PORT_TCP, 4361, "Firno436e.bin"},
};

constexpr TemplateRow kStartTemplates[] = {
    {PORT_SERIAL, 913, "Firno913.bin"},   {PORT_SERIAL, 915, "Firno915.bin"},
    {PORT_SERIAL, 918, "Firno918.bin"},   {PORT_SERIAL, 919, "Firno919.bin"},
    {PORT_SERIAL, 4070, "Firno407.bin"},  {PORT_SERIAL, 4320, "Firno432.bin"},
    {PORT_SERIAL, 4190, "Firno419.bin"},  {PORT_SERIAL, 4180, "Firno418.bin"},
    {PORT_SERIAL, 4181, "Firno418SP.bin"}, {PORT_SERIAL, 4360, "Firno436.bin"},
    {PORT_SERIAL, 4361, "Firno436.bin"},
    {PORT_TCP, 913, "Firno913E.bin"},     {PORT_TCP, 915, "Firno915E.bin"},
    {PORT_TCP, 918, "Firno918E.bin"},     {PORT_TCP, 919, "Firno919E.bin"},
    {PORT_TCP, 4361, "Firno436E.bin"},
};

template <size_t N>
std::optional<std::string> lookup(const TemplateRow (&rows)[N], int16_t portType, int modelCode) {
  for (const TemplateRow& row : rows)
    if (row.portType == portType && row.modelCode == modelCode) return row.file;
  return std::nullopt;
}

bool isFolder(const std::string& path) {
  const auto attributes = plat::GetFileAttributes(path);
  return attributes != plat::INVALID_FILE_ATTRIBUTES && (attributes & plat::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<std::string> DiscoveryTemplate(int16_t portType, int modelCode) {
  return lookup(kDiscoveryTemplates, portType, modelCode);
}
std::optional<std::string> StartTemplate(int16_t portType, int modelCode) {
  return lookup(kStartTemplates, portType, modelCode);
}

std::string UnsupportedDeviceText(const DeskState& state) {
  return "This version of the software may not support your device. Please download and install the latest "
         "update from VORNA Vovirazavuz. If this problem persists, please fill out a support ticket at: " +
         state.supportTicketAddress + ".";
}

std::string InvalidPortText(const TMyGlobals& entry) {
  return "A " + entry.modelName + " was found on port# " + std::to_string(entry.address) +
         ".  Ports must be between 1 and 99.  Please correct this problem and try again.";
}

bool DeviceFolderExists(Desk& desk, const std::string& serialNumber) {
  return IsPlainName(serialNumber) && isFolder(desk.state.programFolder + "/" + serialNumber);
}

std::string DeviceParameterFile(const std::string& deviceFolder) {
  // Looked up by the name the acquisition program looks for, which it takes first when the folder
  // holds the file under more than one letter case.
  const std::string found = plat::FindFileNoCase(deviceFolder, ::kx::kParameterFileName);
  return found.empty() ? deviceFolder + "/" + kParameterFileName : found;
}

namespace {

// Copies `from` to `to` unless `to` exists. The bytes go to a staged name beside it first and take
// the name only once whole, so that a copy cut short (the program killed, the disk full) never
// stands under the name: the next preparation copies it again, over the staged rest. False when
// `to` is not there after it.
bool CopyWhole(const std::string& from, const std::string& to) {
  if (plat::GetFileAttributes(to) != plat::INVALID_FILE_ATTRIBUTES) return true;
  const std::string staged = to + ".new";
  if (plat::CopyFile(from, staged, false) && plat::MoveFileEx(staged, to, 0)) return true;
  plat::DeleteFile(staged);
  return false;
}

}  // namespace

void CopyDeviceFiles(const DeskState& state, const std::string& templateName, const std::string& deviceFolder) {
  // The tables name one template with different cases ("Firno913e.bin", "Firno913E.bin"), and the
  // setup tool is a program, stored under its name without extension.
  const std::string drivers = state.programFolder + "/" + kDriversFolder;
  const auto source = [&drivers](const std::string& name) {
    const std::string found = plat::FindFileNoCase(drivers, name);
    return found.empty() ? drivers + "/" + name : found;
  };
  // The parameter file last, and only beside a whole setup tool: a folder without it is prepared
  // again when its device is started. A "Drivers" folder that has no setup tool to copy leaves
  // the helper out, not the instrument's parameter file.
  const std::string tool = source(plat::DiskNameFor(kSetupToolTemplate));
  if (CopyWhole(tool, deviceFolder + "/" + plat::DiskNameFor(kSetupToolCopy)) ||
      plat::GetFileAttributes(tool) == plat::INVALID_FILE_ATTRIBUTES)
    CopyWhole(source(templateName), deviceFolder + "/" + kParameterFileName);
}

int PrepareDeviceFolder(Desk& desk, const std::string& serialNumber, int modelCode) {
  if (serialNumber.empty()) return -1;
  if (!IsPlainName(serialNumber)) {
    desk.log().Debug("Serial number refused as a folder name: " + serialNumber);
    desk.message("The serial number \"" + serialNumber + "\" reported by an instrument is not a valid folder name.");
    return -1;
  }
  const std::string folder = desk.state.programFolder + "/" + serialNumber;
  if (!plat::CreateDirectory(folder) && !isFolder(folder)) return -1;
  const auto templateName = DiscoveryTemplate(desk.state.currentPortType, modelCode);
  if (!templateName) {
    desk.message(desk.state.currentPortType == PORT_SERIAL ? UnsupportedDeviceText(desk.state) : "Unknown Model number.");
    return -1;
  }
  CopyDeviceFiles(desk.state, *templateName, folder);
  return 0;
}

}  // namespace kx::dm
