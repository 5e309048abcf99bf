// The remote instruments of the suite INI file: one section "DEV" + n per instrument with the keys
// "IP Address", "TCP Port", "Model" and "Remote" = "1". A new section takes n = the number of
// sections in the file, raised while a section of that name exists. An address and port already
// held by an instrument of the device table, or by a remote section, is a duplicate.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kx::dm {

inline constexpr char kRemoteSectionPrefix[] = "DEV";
inline constexpr char kIpAddressKey[] = "IP Address";
inline constexpr char kTcpPortKey[] = "TCP Port";
inline constexpr char kModelKey[] = "Model";
inline constexpr char kRemoteKey[] = "Remote";
inline constexpr char kDefaultRemotePort[] = "10001";

// The name of the next remote section.
std::string NextRemoteSectionName(int sectionCount, const std::function<bool(const std::string&)>& exists);

// An address and port pair as the device table and the sections hold them (texts compared as
// they stand).
using AddressPort = std::pair<std::string, std::string>;
bool IsDuplicateAddress(const std::vector<AddressPort>& known, const std::string& address, const std::string& port);

// The "TCP Port" of a remote section as the discovery reads it: a section without the key is
// reached at port 10000. Port texts name one port when they are the same number ("08080" and
// "8080"), so that the section of a listed instrument is found again whatever its text.
inline constexpr char kMissingRemotePort[] = "10000";
bool SamePort(const std::string& portText, const std::string& otherPortText);

// The models offered for a remote instrument, and the box's text before a choice.
const std::vector<std::string>& RemoteModelChoices();
inline constexpr char kSelectModel[] = "Select";
inline constexpr char kAddAnotherRemote[] = "Add another remote device? ";

}  // namespace kx::dm
