// Model codes the instruments report (to "A1"), their name stems and families, the models this
// version supports (ValidModels) and the check that warns about any other.
//
//   code         stem        family
//   902          KX-902      warned about (an instrument that reports itself wrongly)
//   913, 915     KX-913/915  three-digit
//   918, 919     KX-918B/Bx  three-digit
//   4070, 4190, 4320, 4470   four-digit, revision as two hexadecimal digits (x 100)
//   4180, 4181, 4360, 4361   four-digit, revision as two decimal digits
// Four-digit models have no "A5" status query and no stand-alone flags; they answer "A2" with
// two characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/base/win_types.h"

namespace kx::dm {

enum class ModelFamily { Other, Warned902, ThreeDigit, FourDigitHex, FourDigitDecimal };

ModelFamily FamilyOf(int modelCode);
bool IsFourDigitModel(int modelCode);
// 913, 915, 918, 919: the models with stand-alone flags.
bool Is913Family(int modelCode);
// The stem of the display name ("KX-918B"); "KX-" + the code for codes not in the table.
std::string ModelStem(int modelCode);

// The texts "A1" may give for a supported instrument, in order.
extern const std::array<const char*, 17> ValidModels;

// Whether the text is one of ValidModels; when not, shows the unsupported-model message
// (empty caption, owned by `owner`) that points to the support-ticket address.
bool CheckIfValidModel(const std::string& text, const std::string& supportTicketAddress, ui::HWND owner);

}  // namespace kx::dm
