// The model-code table and the supported-model check.
#include "devicemanager/devices/model_codes.h"

#include <algorithm>
#include <iterator>

#include "ui/window/message_box.h"

namespace kx::dm {
namespace {

// Maps model codes to a name stem and a reply family, and checks whether a model is supported.
// FamilyOf and ModelStem look a code up through find, and the two family predicates build on
// FamilyOf. CheckIfValidModel does not use this table: it compares text with ValidModels, so a new
// model needs an entry in both.
struct Model {
  int code;
  const char* stem;
  ModelFamily family;
};

// The family decides how GetFirmwareRev decodes "A2" and which status queries are sent. Code 902
// has a family of its own, so both IsFourDigitModel and Is913Family are false for it.
constexpr Model kModels[] = {
    {902, "KX-902", ModelFamily::Warned902},        {913, "KX-913", ModelFamily::ThreeDigit},
    {915, "KX-915", ModelFamily::ThreeDigit},       {918, "KX-918B", ModelFamily::ThreeDigit},
    {919, "KX-918Bx", ModelFamily::ThreeDigit},     {4070, "KX-407", ModelFamily::FourDigitHex},
    {4190, "KX-419", ModelFamily::FourDigitHex},    {4320, "KX-432", ModelFamily::FourDigitHex},
    {4470, "KX-447", ModelFamily::FourDigitHex},    {4180, "KX-418", ModelFamily::FourDigitDecimal},
    {4181, "KX-418", ModelFamily::FourDigitDecimal}, {4360, "KX-436", ModelFamily::FourDigitDecimal},
    {4361, "KX-436", ModelFamily::FourDigitDecimal},
};

// Gives null for an unknown code, which both callers must handle.
const Model* find(int code) {
  const auto* end = std::end(kModels);
  const auto* found = std::find_if(std::begin(kModels), end, [&](const Model& m) { return m.code == code; });
  return found == end ? nullptr : found;
}

}  // namespace

// Matching is by exact text, so the 91x codes stand both bare and with the leading zero of a
// four-digit "A1" reply: "913" and "0913".
const std::array<const char*, 17> ValidModels = {"4320", "4070", "418",  "4180", "4181", "4190",
                                                 "4360", "4361", "4470", "913",  "915",  "918",
                                                 "919",  "0913", "0915", "0918", "0919"};

ModelFamily FamilyOf(int modelCode) {
  const Model* m = find(modelCode);
  return m ? m->family : ModelFamily::Other;
}

bool IsFourDigitModel(int modelCode) {
  const ModelFamily f = FamilyOf(modelCode);
  return f == ModelFamily::FourDigitHex || f == ModelFamily::FourDigitDecimal;
}

bool Is913Family(int modelCode) { return FamilyOf(modelCode) == ModelFamily::ThreeDigit; }

std::string ModelStem(int modelCode) {
  const Model* m = find(modelCode);
  // An unknown code still gets a name: 920 gives "KX-920".
  return m ? m->stem : "KX-" + std::to_string(modelCode);
}

bool CheckIfValidModel(const std::string& text, const std::string& supportTicketAddress, ui::HWND owner) {
  if (std::find(ValidModels.begin(), ValidModels.end(), text) != ValidModels.end()) return true;
  ui::MessageBox(owner,
                 "This version of the software may not support your device. Please download and install the "
                 "latest update from VORNA Vovirazavuz. If this problem persists, please fill out a support "
                 "ticket at: " + supportTicketAddress + ".",
                 "", ui::MB_OK);
  return false;
}

}  // namespace kx::dm
