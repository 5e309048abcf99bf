// The network roads of a discovery run: the Ethernet road (the locate datagram broadcast through
// every local adapter, the replies collected by MAC address, then each responder read over TCP)
// and the remote road (the "DEVn" sections of the suite INI file with "Remote" = "1"); also the
// local adapter list, the address conversions and the removal of a remote instrument.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "devicemanager/desk/desk.h"

namespace kx::dm {

// The locate request: 00 00 00 F6.
inline constexpr uint8_t kLocateRequest[4] = {0x00, 0x00, 0x00, 0xF6};
// A locate reply carries the module's MAC address in bytes 24 to 29; a reply that ends before
// byte 24 carries none.
inline constexpr size_t kLocateReplyMacOffset = 24;
inline constexpr size_t kLocateReplyMacBytes = 6;

// The MAC text of a locate reply ("00:20:4A:12:34:56"), of the MAC bytes the reply holds (a reply
// cut short after byte 24 gives one to five numbers); nothing for a reply without a MAC byte.
std::optional<std::string> LocateReplyMac(std::span<const uint8_t> datagram);

std::string IntToIP(uint32_t address);
// The 32-bit address of four decimal numbers joined by "."; nothing for any other text.
std::optional<uint32_t> IPToInt(const std::string& text);
inline bool IsUsableAdapterAddress(const std::string& text) { return text != "0.0.0.0"; }

// UDP1: the locate socket, broadcasting, bound to an ephemeral port; false when it cannot be made.
bool OpenLocateSocket(Desk& desk);
// One locate reply from sender.
void UDP1UDPRead(Desk& desk, const std::string& sender, std::span<const uint8_t> datagram);
// Hands every datagram waiting at the locate socket to UDP1UDPRead.
void PollLocateReplies(Desk& desk);

// Replaces the local adapter list; its size, or 0 (the list kept) when the query failed.
int FillAdapterLists(Desk& desk);

// Asks the connected peer who it is ("A0"); true when it answers as one of the maker's
// instruments. Nothing else is asked of a peer that does not.
bool IdentifiesAsInstrument(Desk& desk);

void FindLocalEthernetDevices(Desk& desk);
void GetRemoteDevices(Desk& desk);
// Erases the suite INI file's remote sections of the entry's address and port, and the entry;
// false (the user told) when the file could not be rewritten and everything stays.
bool RemoveRemoteDevice(Desk& desk, int index);

// The model name of an Ethernet instrument.
std::string EthernetModelName(int modelCode, bool rateH, bool standAlone);

}  // namespace kx::dm
