// The output device of a loaded driver library: its output entry points bound by plain name and
// called with 32-bit arguments, the start and stop sequences of its device class, and a plug-in
// board (class 0) driven through its ports for the start, stop and rate.
#pragma once

#include <cstdint>
#include <string>

#include "common/info_record.h"
#include "helpers/dac_output/dac_device.h"
#include "platform/dynamic_library.h"
#include "playback/dac/board_command.h"
#include "playback/dac/rate_divisors.h"

namespace kx::pb::dac {

// What the device calls are told beside the positions.
struct DeviceWords {
  std::uint32_t deviceClass = 0;  // information word 4
  std::uint32_t device = 0;       // word 4 when 7 or less, else word 2
  std::uint32_t word6 = 0, word20 = 0;
  std::uint16_t portBase = 0;
  std::uint8_t busFlag = 1;
  std::uint8_t byte790 = 0;
  std::uint32_t pacing = 0xA70;   // pacing code d
};
DeviceWords DeviceWordsOf(const KxInfoRecord& info, std::uint16_t portBase, std::uint8_t busFlag, std::uint8_t byte790);

class BoundDacDevice : public dacout::DacDevice {
 public:
  // `board`: the ports of a class 0 board (none for driver devices).
  BoundDacDevice(const plat::Library& library, const DeviceWords& words, DacBoard* board = nullptr);

  // Binds the entry points; the name of the first one the library lacks, or "" when all are there.
  std::string Bind();

  // SetDacRate: the interval the device will run for `interval` seconds (driver devices through
  // the rate divisors, boards through their timer); nothing when the board did not answer.
  std::optional<double> SetDacRate(double interval, const DacClock& clock, bool* reduced = nullptr);

  std::uint32_t setoutpos(std::uint32_t position) override { return setoutpos_(position); }
  void setstoppos(std::uint32_t position) override { setstoppos_(position); }
  std::uint32_t setnxtpos(std::uint32_t position) override { return setnxtpos_(position); }
  std::uint32_t getoutpos() override { return getoutpos_(); }
  std::uint32_t dacpos() override;
  std::uint32_t getdacmiss() override { return getdacmiss_(); }
  void setdacmiss(std::uint32_t value) override { setdacmiss_(value); }
  void dacfls() override;
  void SetRate(std::uint32_t divisor, std::uint32_t count) override;
  void StartOutput(const dacout::OutputHook& hook) override;
  void StopOutput() override;

 private:
  const plat::Library& library_;
  DeviceWords words_;
  DacBoard* board_;
  std::uint32_t channels_ = 1, count_ = 1;

  std::uint32_t (*setoutpos_)(std::uint32_t) = nullptr;
  void (*setstoppos_)(std::uint32_t) = nullptr;
  std::uint32_t (*setnxtpos_)(std::uint32_t) = nullptr;
  std::uint32_t (*getoutpos_)() = nullptr;
  std::uint32_t (*dacpos_)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) = nullptr;
  std::uint32_t (*getdacmiss_)() = nullptr;
  void (*setdacmiss_)(std::uint32_t) = nullptr;
  void (*dacfls_)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) = nullptr;
  std::int32_t (*burstRate_)(std::uint32_t) = nullptr;
  std::int32_t (*outlist_)(std::uint32_t) = nullptr;
  std::int32_t (*listLength_)(std::uint32_t, std::uint32_t) = nullptr;
  std::int32_t (*inlist_)(std::uint32_t) = nullptr;
  std::int32_t (*startScan_)() = nullptr;
  std::int32_t (*com_)(std::uint32_t, std::uint32_t) = nullptr;
  void (*unhook_)() = nullptr;
  void (*hook_)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                std::uint32_t) = nullptr;
};

}  // namespace kx::pb::dac
