// Named settings sets of the stand-alone configuration: one section of the profile file
// "KX913.ini" per set, one key per field. Doubles are stored as the 16 upper-case hexadecimal
// digits of their 8 bytes in memory order (10.0 is "0000000000002440"). "Last Configured" is
// written by every configuration run and read at every opening of the setup dialog; "Default" is
// never written as a whole nor deleted.
#pragma once

#include <string>
#include <vector>

#include "devicemanager/logger/kx913_config.h"

namespace kx::dm {

inline constexpr char kSettingsFileName[] = "KX913.ini";
inline constexpr char kLastConfiguredSet[] = "Last Configured";
inline constexpr char kDefaultSet[] = "Default";

inline constexpr char kIncompatibleSettings[] =
    "Some settings were not compatible with the selected hardware and had to be changed.";
inline constexpr char kSettingsInUse[] = "Selected settings are currently in use and cannot be deleted.";
inline constexpr char kDefaultNotDeleted[] = "Default settings cannot be deleted.";
inline constexpr char kDefaultNotModified[] = "Default settings cannot be modified.";
inline constexpr char kLastConfiguredReserved[] =
    "\"Last Configured\" is a reserved name and cannot be use to save configurations.";

// The 16 hexadecimal digits of a double, and back (nothing unless 16 hexadecimal digits).
std::string DoubleToHex(double value);
double HexToDouble(const std::string& text);  // throws ConversionError

// Reads set `name` of `fileName` into `config`; a missing file, set or key gives the fresh
// configuration's value. For a KX-918 (modelCode 918) values that it cannot hold are changed and
// `incompatibleFlag` is set. Returns true when this read changed such a value, so that the
// caller shows kIncompatibleSettings once. A value that is not of its kind throws
// ConversionError; the keys read before it keep their new values.
bool ReadSettingsSection(KX_913& config, const std::string& name, const std::string& fileName,
                         int modelCode, bool& incompatibleFlag);

// Writes every key of the set (creating the file and section when needed); false when the file
// could not be rewritten (the set is not stored).
bool WriteSettingsSection(const KX_913& config, const std::string& name, const std::string& fileName);

// "&Save Settings" on the set "Default" writes only its communication port; false as above.
bool WriteDefaultCommPort(const KX_913& config, const std::string& fileName);

// Set names compare without regard to letter case, as the file's sections do.
bool SameSetName(const std::string& a, const std::string& b);

// The sets of the file in file order, for the load list (all but "Last Configured") and the
// save list (neither "Last Configured" nor "Default"). fileHasSets tells whether the file has
// any section at all.
std::vector<std::string> LoadableSets(const std::string& fileName);
std::vector<std::string> SavableSets(const std::string& fileName, bool* fileHasSets);

// What "Delete" in the load list does with set `selected` while `current` is in use: the
// refusal message, or empty when the set may be erased ("Last Configured" is neither refused
// nor erased: refused is empty and erase false).
struct DeleteDecision {
  bool erase = false;
  std::string refusal;
};
DeleteDecision DecideDelete(const std::string& selected, const std::string& current);
// Erases the set from the file; false when the file could not be rewritten (the set stays).
bool DeleteSettingsSet(const std::string& name, const std::string& fileName);

// What the user is told when the file could not be rewritten.
std::string CannotWriteText(const std::string& fileName);

// A name typed for "Save Settings As": control characters and "[" "]" (which would end or
// start a section header) removed, blanks around it trimmed.
std::string CleanSetName(const std::string& typed);

// What saving under `name` does: nothing to refuse (empty), or the refusal message.
std::string SaveRefusal(const std::string& name);

}  // namespace kx::dm
