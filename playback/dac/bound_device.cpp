// The output device of a loaded driver library.
#include "playback/dac/bound_device.h"

#include <cstring>
#include <type_traits>

namespace kx::pb::dac {

namespace {

// Runs an output device through function pointers looked up in a driver library. DeviceWordsOf
// picks the device's words out of the information record, Bind fills the pointers, and the
// position, start and stop calls then go through them, so Bind has to succeed before output
// starts. Class 0 takes its rate, start and stop commands through the DacBoard instead, while
// positions and the hook still use the library.
std::uint16_t WordAt(const KxInfoRecord& info, std::size_t offset) {
  std::uint16_t w;
  std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(&info) + offset, sizeof w);
  return w;
}

}  // namespace

DeviceWords DeviceWordsOf(const KxInfoRecord& info, std::uint16_t portBase, std::uint8_t busFlag, std::uint8_t byte790) {
  DeviceWords w;
  w.deviceClass = WordAt(info, 4);
  // A class up to 7 serves as the device itself: class 5 gives device 5, while class 8 takes word
  // 2.
  w.device = w.deviceClass <= 7 ? w.deviceClass : WordAt(info, 2);
  w.word6 = WordAt(info, 6);
  w.word20 = WordAt(info, 20);
  w.portBase = portBase;
  w.busFlag = busFlag;
  w.byte790 = byte790;
  return w;
}

BoundDacDevice::BoundDacDevice(const plat::Library& library, const DeviceWords& words, DacBoard* board)
    : library_(library), words_(words), board_(board) {}

std::string BoundDacDevice::Bind() {
  std::string missing;
  const auto bind = [&](const char* name, auto& slot, bool required) {
    slot = library_.proc<std::remove_reference_t<decltype(slot)>>(name);
    // The first absent required name is kept; the rest are still looked up, so a failed Bind may
    // leave some pointers set.
    if (!slot && required && missing.empty()) missing = name;
  };
  // Class 0 reaches the kx_ entries only behind a null check, so a library lacking them still
  // binds.
  const bool driverOutput = words_.deviceClass != 0;
  bind("setoutpos", setoutpos_, true);
  bind("setstoppos", setstoppos_, true);
  bind("setnxtpos", setnxtpos_, true);
  bind("getoutpos", getoutpos_, true);
  bind("dacpos", dacpos_, true);
  bind("getdacmiss", getdacmiss_, true);
  bind("setdacmiss", setdacmiss_, true);
  bind("dacfls", dacfls_, true);
  bind("vga_unhook", unhook_, true);
  bind("hook_dac_vert", hook_, true);
  bind("kx_burst_rate", burstRate_, driverOutput);
  bind("kx_outlist", outlist_, driverOutput);
  bind("kx_list_length", listLength_, driverOutput);
  bind("kx_inlist", inlist_, driverOutput);
  bind("kx_start_scan", startScan_, driverOutput);
  bind("kx_com", com_, driverOutput);
  return missing;
}

std::optional<double> BoundDacDevice::SetDacRate(double interval, const DacClock& clock, bool* reduced) {
  if (words_.deviceClass == 0) return board_ ? board_->SetRate(interval) : std::nullopt;
  const RateDivisors r = ComputeRateDivisors(clock, 1.0 / interval);
  if (reduced) *reduced = r.reduced;
  SetRate(r.divisor, r.count);
  return r.interval(clock);
}

std::uint32_t BoundDacDevice::dacpos() {
  return dacpos_(words_.device, words_.word20, channels_, words_.portBase, words_.busFlag);
}

void BoundDacDevice::dacfls() { dacfls_(words_.device, words_.word20, words_.portBase, words_.busFlag); }

void BoundDacDevice::SetRate(std::uint32_t divisor, std::uint32_t count) {
  count_ = count;
  if (burstRate_) burstRate_(divisor);
  // The count is sent less one: 80 goes out as 79.
  if (outlist_) outlist_((count - 1) & 0xFFFF);
}

// The channel count is kept because dacpos passes it on later. The pacing code is split for the
// hook: 0xA70 gives 0x70 from its low byte and 0x28, four times the 0xA above it.
void BoundDacDevice::StartOutput(const dacout::OutputHook& hook) {
  channels_ = hook.channels;
  if (words_.deviceClass != 0) {
    listLength_(0, 1);
    inlist_(0);
    outlist_((count_ - 1) & 0xFFFF);
    startScan_();
  }
  // The conventional-memory buffer of the older kind is never used here: 0 for it and its segment.
  hook_(hook.bufferId, 0, 0, words_.word20, words_.device, words_.word6, hook.channels, hook.blockSize,
        words_.pacing & 0xFF, (words_.pacing >> 6) & 0x3FC, words_.portBase, words_.byte790, 0);
  // Follows the hook call, so the hook is installed before the board is told to start.
  if (words_.deviceClass == 0 && board_) board_->WriteBoardCommand(dacout::kBoardStart, 0);
}

void BoundDacDevice::StopOutput() {
  if (words_.deviceClass == 0) {
    if (board_) board_->WriteBoardCommand(dacout::kBoardStop, 0);
  } else {
    com_(105, 0);
  }
  unhook_();
}

}  // namespace kx::pb::dac
