// Internal to the ui layers: the bus transport used by PostMessage and SendMessage, and the
// layout of window handles that names the process a window belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/base/win_types.h"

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

// Window handles: the high bits name the process's slot on the bus, the low bits count its
// windows.
inline constexpr unsigned kWindowCounterBits = 20;
uint32_t ProcessSlotOfWindow(HWND hwnd);

// What a receiving process does with the bus: hands each datagram that arrives to its windows,
// and publishes its window directory once it holds a slot (before the reader starts).
struct BusReceiver {
  void (*deliver)(const BusDatagram& datagram);
  void (*joined)(uint32_t slot);
};
// This process's slot on the bus; the first call binds a receiver slot for `receiver` and starts
// the reader thread.
uint32_t JoinBus(const BusReceiver& receiver);

// The bus slot of this process when it receives on the bus (0 when it is not on the bus), and
// the slots of every live receiver (this process's included). Neither joins the bus.
uint32_t JoinedBusSlot();
std::vector<uint32_t> LiveBusSlots();

bool BusPostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool BroadcastPost(UINT msg, WPARAM wParam, LPARAM lParam);          // every process
bool BroadcastPostToOthers(UINT msg, WPARAM wParam, LPARAM lParam);  // all but this one

}  // namespace ui
