// The bus transport: one datagram endpoint per participating process, named "ui-<slot>" in the
// user's endpoint folder; the slot is the high part of every window handle the process gives
// out. A reader thread takes datagrams from the endpoint and hands them to the receiver the
// process joined with (the window layer posts them into the queues of the windows they are
// for). Sending binds nothing the receivers list: a library without windows sends from an
// endpoint of its own that is not a receiver.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/last_error.h"
#include "platform/local_socket.h"
#include "platform/process.h"
#include "ui/bus/message_bus.h"
#include "ui/bus/message_bus_internal.h"

namespace ui {
namespace {

constexpr uint32_t kMaxSlot = (1u << (32 - kWindowCounterBits)) - 1;
const std::string kReceiverPrefix = "ui-";
const std::string kSenderPrefix = "uisend-";

// How long a post waits for a full receiver to read before it is refused.
constexpr std::chrono::milliseconds kFullReceiverWait{1000};

std::string ReceiverName(uint32_t slot) { return kReceiverPrefix + std::to_string(slot); }

struct Bus {
  std::mutex lock;
  bool sendersCleared = false;
  bool joined = false;
  uint32_t slot = 0;
  plat::LocalEndpoint receiver;  // owned by the reader thread once it runs
  plat::LocalEndpoint sender;
  std::set<std::string> deaf;  // receivers that stayed full for a whole wait
};

// Once the reader thread runs, the bus is kept to the end: the thread uses it. A bus that only
// sent goes with this module's statics, so that a library unloaded after sending leaves neither
// its endpoint nor its memory behind.
struct BusOwner {
  Bus* bus = new Bus;
  ~BusOwner() {
    if (!bus->receiver) delete bus;
  }
};

Bus& B() {
  static BusOwner owner;
  return *owner.bus;
}

// The reader waits without a time limit: it runs for the process's life, and a wait that ended
// every second would wake the process for nothing.
void ReadLoop(plat::LocalEndpoint* endpoint, void (*deliver)(const BusDatagram&)) {
  for (;;) {
    auto bytes = endpoint->receive(plat::INFINITE);
    if (!bytes) continue;
    if (auto d = DecodeBusDatagram(bytes->data(), bytes->size())) deliver(*d);
  }
}

// A sending endpoint is named after its process and never listed by a broadcast, so one that a
// killed process left would stay for good: the first use of the bus in a process clears those
// of dead processes (listing endpoints removes the dead ones).
void ClearSendersOfDeadProcesses(Bus& b) {
  if (b.sendersCleared) return;
  b.sendersCleared = true;
  plat::listEndpoints(kSenderPrefix);
}

// Binds the first free receiver slot and starts the reader. Called once.
void Join(Bus& b, const BusReceiver& receiver) {
  b.joined = true;
  ClearSendersOfDeadProcesses(b);
  for (uint32_t slot = 1; slot <= kMaxSlot; ++slot) {
    plat::LocalEndpoint e = plat::LocalEndpoint::bind(ReceiverName(slot));
    if (!e) {
      if (plat::GetLastError() == 183) continue;  // a live process has it
      break;
    }
    b.slot = slot;
    b.receiver = std::move(e);
    receiver.joined(slot);  // replaces the directory a dead holder of the slot left
    std::thread(ReadLoop, &b.receiver, receiver.deliver).detach();
    return;
  }
  // No bus: handles stay unique within this process only.
  b.slot = (static_cast<uint32_t>(plat::GetCurrentProcessId()) % kMaxSlot) + 1;
}

plat::LocalEndpoint* SendingEndpoint(Bus& b) {
  if (b.receiver) return &b.receiver;
  if (!b.sender) {
    ClearSendersOfDeadProcesses(b);
    b.sender = plat::LocalEndpoint::bind(kSenderPrefix + std::to_string(plat::GetCurrentProcessId()) +
                                         "-" + std::to_string(reinterpret_cast<uintptr_t>(&b) & 0xFFFFFF));
  }
  return b.sender ? &b.sender : nullptr;
}

BusDatagram Make(BusKind kind, HWND target, UINT msg, WPARAM wParam, LPARAM lParam) {
  BusDatagram d{};
  d.magic = kBusMagic;
  d.version = 1;
  d.kind = kind;
  d.target = target;
  d.message = msg;
  d.wParam = static_cast<uint32_t>(wParam);
  d.lParam = static_cast<int32_t>(lParam);
  d.senderPid = plat::GetCurrentProcessId();
  return d;
}

// A receiver's endpoint queues only a few datagrams (the system's limit, 10 by default), so a
// burst of posts that comes before its reader thread runs finds it full: the post waits for it
// to read, up to kFullReceiverWait, instead of losing the message. A receiver that read nothing
// in that time is taken for deaf, and posts to it are refused at once until one gets through,
// so one that never reads stalls a sender once, not at every post.
bool SendTo(const std::string& name, const BusDatagram& d) {
  Bus& b = B();
  std::lock_guard guard(b.lock);
  plat::LocalEndpoint* e = SendingEndpoint(b);
  if (!e) return false;
  const auto deadline = std::chrono::steady_clock::now() + kFullReceiverWait;
  for (;;) {
    if (e->sendTo(name, &d, sizeof d)) {
      b.deaf.erase(name);
      return true;
    }
    const DWORD error = plat::GetLastError();
    if (error != plat::ERROR_DISK_FULL) return false;  // gone, or not a receiver: no wait helps
    if (b.deaf.count(name) || std::chrono::steady_clock::now() >= deadline) {
      b.deaf.insert(name);
      plat::SetLastError(error);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool includeSelf) {
  std::string self;
  {
    Bus& b = B();
    std::lock_guard guard(b.lock);
    if (b.receiver) self = b.receiver.name();
  }
  BusDatagram d = Make(kBusBroadcast, 0, msg, wParam, lParam);
  bool any = false;
  for (const auto& name : plat::listEndpoints(kReceiverPrefix)) {
    if (!includeSelf && name == self) continue;
    any = SendTo(name, d) || any;
  }
  return any;
}

}  // namespace

std::optional<BusDatagram> DecodeBusDatagram(const void* data, size_t size) {
  if (size != sizeof(BusDatagram)) return std::nullopt;
  BusDatagram d;
  std::memcpy(&d, data, sizeof d);
  if (d.magic != kBusMagic || d.version != 1) return std::nullopt;
  if (d.kind != kBusPost && d.kind != kBusBroadcast) return std::nullopt;
  return d;
}

uint32_t ProcessSlotOfWindow(HWND hwnd) { return hwnd >> kWindowCounterBits; }

uint32_t JoinBus(const BusReceiver& receiver) {
  Bus& b = B();
  std::lock_guard guard(b.lock);
  if (!b.joined) Join(b, receiver);
  return b.slot;
}

uint32_t JoinedBusSlot() {
  Bus& b = B();
  std::lock_guard guard(b.lock);
  return b.receiver ? b.slot : 0;
}

std::vector<uint32_t> LiveBusSlots() {
  std::vector<uint32_t> slots;
  for (const auto& name : plat::listEndpoints(kReceiverPrefix)) {
    std::string digits = name.substr(kReceiverPrefix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    slots.push_back(static_cast<uint32_t>(std::stoul(digits)));
  }
  return slots;
}

bool BusPostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  uint32_t slot = ProcessSlotOfWindow(hwnd);
  if (slot == 0) return false;
  return SendTo(ReceiverName(slot), Make(kBusPost, hwnd, msg, wParam, lParam));
}

bool BroadcastPost(UINT msg, WPARAM wParam, LPARAM lParam) {
  return Broadcast(msg, wParam, lParam, true);
}

bool BroadcastPostToOthers(UINT msg, WPARAM wParam, LPARAM lParam) {
  return Broadcast(msg, wParam, lParam, false);
}

bool PostMessageToAllTopLevel(UINT msg, WPARAM wParam, LPARAM lParam) {
  return BroadcastPost(msg, wParam, lParam);
}

}  // namespace ui
