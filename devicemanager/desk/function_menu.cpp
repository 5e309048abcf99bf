// The function menu's conditions.
#include "devicemanager/desk/function_menu.h"

#include "devicemanager/devices/model_codes.h"

namespace kx::dm {

// Turns one table entry into the content of the function box, and a function's text back into its
// code. BuildFunctionMenu fills items and codes side by side, so the main form can take the
// position chosen in the box as an index into codes. DispatchCode gives the same numbers from the
// text alone.
FunctionMenu BuildFunctionMenu(const TMyGlobals* e, bool loaderMode, const std::vector<std::string>& toolTexts) {
  FunctionMenu menu;
  if (!e) {
    menu.boxText = "Select a device";
    menu.items = {kFixedFunctions[kStaticIp]};
    menu.codes = {kStaticIp};
    return menu;
  }
  const bool recording = e->status == "Recording";
  const bool available = e->status == "Available";
  const bool unavailable = e->status == "Unavailable";
  // An instrument that is recording with firmware below 2.045 is titled by its serial number, any
  // other by its description.
  menu.boxText = "Settings for " + (recording && e->firmwareRevision < 2.045 ? e->serialNumber : e->description);
  const bool tcp = e->portType == 2;
  const bool standAlone = e->standAlone != 0;
  const bool fourDigit = IsFourDigitModel(e->modelCode);
  const int m = e->modelCode;
  const struct {
    FunctionCode code;
    bool offered;
  } rows[] = {
      // A remote instrument listed as unreachable can be removed too (it is what the function is for).
      {kRemoveRemoteDevice, tcp && (standAlone || (e->remote == 1 && unavailable))},
      {kStopRecording, tcp && standAlone && recording},
      {kStartRecording, tcp && standAlone && !recording && !unavailable},
      {kStatus, !fourDigit && !unavailable},
      {kChangeDescription, !fourDigit && available},
      {kStandaloneSetup, standAlone && available},
      {kDigitalSetup, available && (m == 913 || m == 915 || m == 919)},
      {kUploadData, tcp && standAlone && available},
      {kChangeIpPort, e->remote == 1},
      {kFormatCard, standAlone && available},
      {kUpdateFirmware, e->firmwareRevision > 1.025 && loaderMode},
      {kChangeBaudRate, e->portType == 1 && available && m != 4070 && m != 4190 && m != 4320 && m != 4470},
  };
  // Both lists grow together here; an item added to one alone would shift every later item onto
  // another function's code.
  auto add = [&menu](const std::string& text, int code) {
    menu.items.push_back(text);
    menu.codes.push_back(code);
  };
  // The table's order is the menu's order, not that of the codes: Remove Remote Device has code 13
  // but comes first when offered.
  for (const auto& row : rows)
    if (row.offered) add(kFixedFunctions[row.code], row.code);
  // The first tool gets code 14, the second 15; FunctionsClick subtracts 14 again to find the
  // tool.
  for (size_t i = 0; i < toolTexts.size(); ++i) add(toolTexts[i], kFirstAddOnTool + static_cast<int>(i));
  add(kFixedFunctions[kStaticIp], kStaticIp);
  menu.startEnabled = available;
  menu.removeIpEnabled = e->remote == 1;
  return menu;
}

// The fixed list is searched first, so a tool whose text is "Status" yields 2, and of two tools
// with equal texts the earlier one is found.
int DispatchCode(const std::string& text, const std::vector<std::string>& toolTexts) {
  for (size_t i = 0; i < kFixedFunctions.size(); ++i)
    if (text == kFixedFunctions[i]) return static_cast<int>(i);
  for (size_t i = 0; i < toolTexts.size(); ++i)
    if (text == toolTexts[i]) return kFirstAddOnTool + static_cast<int>(i);
  return -1;
}

}  // namespace kx::dm
