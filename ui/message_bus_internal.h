// Internal to the window layer: the bus transport used by PostMessage and SendMessage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/win_types.h"

namespace ui {

// One datagram on the bus (little-endian, packed).
#pragma pack(push, 1)
struct BusDatagram {
  uint32_t magic;    // kBusMagic
  uint16_t version;  // 1
  uint16_t kind;     // BusKind
  uint32_t target;   // window handle (posts) or 0 (broadcasts)
  uint32_t message;
  uint32_t wParam;
  int32_t lParam;
  int32_t senderPid;
};
#pragma pack(pop)
static_assert(sizeof(BusDatagram) == 28);
static_assert(offsetof(BusDatagram, target) == 8);
static_assert(offsetof(BusDatagram, message) == 12);
static_assert(offsetof(BusDatagram, wParam) == 16);
static_assert(offsetof(BusDatagram, lParam) == 20);

inline constexpr uint32_t kBusMagic = 0x4255584B;  // "KXUB"
enum BusKind : uint16_t { kBusPost = 1, kBusBroadcast = 2 };

// Checks a received datagram; nullopt for anything malformed.
std::optional<BusDatagram> DecodeBusDatagram(const void* data, size_t size);

// The bus slot of this process when it receives on the bus (0 when it is not on the bus), and
// the slots of every live receiver (this process's included). Neither joins the bus.
uint32_t JoinedBusSlot();
std::vector<uint32_t> LiveBusSlots();

bool BusPostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool BroadcastPost(UINT msg, WPARAM wParam, LPARAM lParam);          // every process
bool BroadcastPostToOthers(UINT msg, WPARAM wParam, LPARAM lParam);  // all but this one

}  // namespace ui
