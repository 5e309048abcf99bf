// Packing the adapter list into chained records.
#include "platform/adapters.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/error_text.h"

namespace plat {
namespace {

// Bytes one adapter takes: its record and one address record per address after the first.
size_t bytesFor(const NetworkAdapter& a) {
  return sizeof(IP_ADAPTER_INFO) + (a.addresses.size() > 1 ? a.addresses.size() - 1 : 0) * sizeof(IP_ADDR_STRING);
}

// Cuts the text to capacity - 1 bytes so that the terminator fits: a 300-byte name in the 260-byte
// AdapterName keeps 259. The capacity must be at least 1, since 0 would wrap the subtraction.
void copyText(char* to, size_t capacity, const std::string& text) {
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

void fillAddress(IP_ADDR_STRING* to, const NetworkAdapter::Address& a) {
  copyText(to->IpAddress, sizeof to->IpAddress, Ipv4Text(a.ip));
  copyText(to->IpMask, sizeof to->IpMask, Ipv4Text(a.mask));
}

}  // namespace

std::string Ipv4Text(uint32_t ip) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  return text;
}

DWORD FillAdaptersInfo(const std::vector<NetworkAdapter>& adapters, IP_ADAPTER_INFO* buffer, DWORD* size) {
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  if (adapters.empty()) return ERROR_NO_DATA;
  size_t needed = 0;
  for (const NetworkAdapter& a : adapters) needed += bytesFor(a);
  // A size query with a null buffer and a buffer that is too small end here alike, before anything
  // is written. Two adapters with one and three addresses need 2 * 704 + 2 * 48 = 1504 bytes. On
  // success *size keeps the caller's value.
  if (buffer == nullptr || *size < needed) {
    *size = static_cast<DWORD>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  auto* cursor = reinterpret_cast<unsigned char*>(buffer);
  IP_ADAPTER_INFO* previous = nullptr;
  for (const NetworkAdapter& a : adapters) {
    // Building the record in place clears what the buffer held, so the last record's Next stays
    // null and ends the chain.
    auto* record = new (cursor) IP_ADAPTER_INFO{};
    cursor += sizeof(IP_ADAPTER_INFO);
    if (previous) previous->Next = record;
    previous = record;
    record->ComboIndex = a.index;
    record->Index = a.index;
    copyText(record->AdapterName, sizeof record->AdapterName, a.name);
    copyText(record->Description, sizeof record->Description, a.name);
    record->AddressLength = static_cast<DWORD>(a.hardwareAddress.size() < MAX_ADAPTER_ADDRESS_LENGTH
                                                   ? a.hardwareAddress.size()
                                                   : MAX_ADAPTER_ADDRESS_LENGTH);
    if (record->AddressLength) std::memcpy(record->Address, a.hardwareAddress.data(), record->AddressLength);
    // The type follows from the length alone: six bytes count as Ethernet, while none, or a longer
    // address cut to eight, give OTHER.
    record->Type = record->AddressLength == 6 ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
    // The first address sits inside the record and takes no space at the cursor, which is why
    // bytesFor counts only the later ones.
    IP_ADDR_STRING* tail = &record->IpAddressList;
    for (size_t i = 0; i < a.addresses.size(); ++i) {
      IP_ADDR_STRING* entry = tail;
      if (i > 0) {
        entry = new (cursor) IP_ADDR_STRING{};
        cursor += sizeof(IP_ADDR_STRING);
        tail->Next = entry;
      }
      fillAddress(entry, a.addresses[i]);
      tail = entry;
    }
  }
  return ERROR_SUCCESS;
}

DWORD GetAdaptersInfo(IP_ADAPTER_INFO* buffer, DWORD* size) {
  // The adapters are listed anew on each call, so the size from an earlier query can be outdated
  // and the second call can overflow again.
  return FillAdaptersInfo(ListNetworkAdapters(), buffer, size);
}

}  // namespace plat
