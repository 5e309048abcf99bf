// String-table ids the dialogs name (the texts are in acquisition/messages/program_strings.cpp).
#pragma once

#include <array>

#include "acquisition/messages/program_strings.h"

namespace kx::acq::dialog_text {

// Names numeric string-table ids so that dialog code can ask for a text by purpose instead of by a
// bare number. The constants go to calls such as LoadProgramText and WarnBox, as the EU and file
// size dialogs do, and some of the texts are formats whose argument the caller fills in. The
// numbers are keys into the table, so changing one here makes a dialog show a different text.
inline constexpr StringId kSameDataAsHigh{5};
inline constexpr StringId kChannelInvalid{23};
inline constexpr StringId kRateAtPreferences{42};
inline constexpr StringId kValueTooLow{44};
inline constexpr StringId kValueTooHigh{45};
inline constexpr StringId kValueIllegal{46};
inline constexpr StringId kAskExit{48};
inline constexpr StringId kChannelNotEnabled{50};
inline constexpr StringId kInvalidTime{90};
inline constexpr StringId kAtSampleRate{91};
inline constexpr StringId kAdditionalSize{92};
inline constexpr StringId kSerialNumber{94};
inline constexpr StringId kVersion{114};
inline constexpr StringId kCommentAppliedLater{129};
inline constexpr StringId kProgramInformation{132};
inline constexpr StringId kFixedCalTitle{135};
inline constexpr StringId kSettingsTitle{136};
inline constexpr StringId kRatePerChannelLabel{145};
inline constexpr StringId kLowCalTitle{150};
inline constexpr StringId kHighCalTitle{151};
inline constexpr StringId kLastCalibrated{165};
inline constexpr StringId kFirmwareVersion{179};
inline constexpr StringId kClipboardMemory{272};
inline constexpr StringId kMaximumRateLabel{427};
inline constexpr StringId kBurstRateRange{435};
inline constexpr StringId kLowerSameAsUpper{436};
inline constexpr StringId kEuTitle{437};
inline constexpr StringId kOffsetOrSlope{439};
inline constexpr StringId kOffsetTitle{440};
inline constexpr StringId kOutsideDynamicRange{441};
inline constexpr StringId kOutsideRangeContinue{442};
inline constexpr StringId kSaturated{443};
inline constexpr StringId kResetEuQuestion{444};
inline constexpr StringId kClipboardOpen{39};
inline constexpr StringId kDibMemory{38};

// The element type and the length (35) are deduced from the list. Nothing ties the list to the
// constants above: an id that is added there but not here still compiles, and is then missing for
// code that walks kAll. The order follows the declarations, not the numbers, so a search by value
// cannot assume sorted ids.
inline constexpr std::array kAll = {
    kSameDataAsHigh, kChannelInvalid, kRateAtPreferences, kValueTooLow, kValueTooHigh, kValueIllegal,
    kAskExit, kChannelNotEnabled, kInvalidTime, kAtSampleRate, kAdditionalSize, kSerialNumber, kVersion,
    kCommentAppliedLater, kProgramInformation, kFixedCalTitle, kSettingsTitle, kRatePerChannelLabel,
    kLowCalTitle, kHighCalTitle, kLastCalibrated, kFirmwareVersion, kClipboardMemory, kMaximumRateLabel,
    kBurstRateRange, kLowerSameAsUpper, kEuTitle, kOffsetOrSlope, kOffsetTitle, kOutsideDynamicRange,
    kOutsideRangeContinue, kSaturated, kResetEuQuestion, kClipboardOpen, kDibMemory};

}  // namespace kx::acq::dialog_text
