// A stand-in driver library with analog output, written from the contract of the outside
// libraries: the device open, information and published-header exports the playback program
// binds, and the output entry points, each with 32-bit arguments. The output is the stand-in
// engine on a virtual clock; the exports after the contract's (standin_*) move the clock and
// read what the consumer received, for tests and demonstrations.
#include <cstring>
#include <vector>

#include "common/info_record.h"
#include "helpers/dac_output/standin_output.h"
#include "platform/export_table.h"

namespace {

using kx::dacout::StandinOutput;

StandinOutput& Engine() {
  static StandinOutput engine;
  return engine;
}

std::uint32_t g_divisor = 16000, g_count = 1;
std::vector<std::uint8_t> g_header, g_lastHeader;  // published now; the last one published
bool g_open = false;
std::uint16_t g_deviceClass = 8;  // output from the library's own buffers

extern "C" {

std::int32_t kx_open(std::uint32_t) {
  if (g_open) return 21;
  g_open = true;
  return 0;
}
std::int32_t kx_close() {
  if (!g_open) return 19;
  Engine().StopOutput();
  g_open = false;
  return 0;
}
std::int32_t kx_info(kx::KxInfoRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->capabilityLow = 1;   // device identifier
  record->capabilityHigh = g_deviceClass;
  std::memcpy(record->sdkVersion, "SDK VERSION  1.97  ", 19);
  std::memcpy(record->boardText, "KX - 0853", 9);
  return 0;
}
std::uint32_t kx_int(std::uint32_t) { return 0x0A700000u; }
// The port the output goes to; 0 (a failure) for a port the stand-in is told to refuse.
std::uint32_t g_portMode = 0xFFFFFFFFu, g_refusedPort = 0xFFFFFFFFu;
std::int32_t kx_set_port_mode(std::uint32_t port) {
  if (port == g_refusedPort) return 0;
  g_portMode = port;
  return 1;
}
std::uint32_t set_acq_header(const void* image, std::uint32_t length) {
  if (!image) {
    g_header.clear();
    return 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(image);
  g_header.assign(bytes, bytes + length);
  g_lastHeader = g_header;
  return 0;
}
void* kx_get_acq_header() { return g_header.empty() ? nullptr : g_header.data(); }

std::int32_t kx_burst_rate(std::uint32_t divisor) {
  g_divisor = divisor;
  Engine().SetRate(g_divisor, g_count);
  return 0;
}
// The output list's repeat count less one (the count field, not the record's address).
std::int32_t kx_outlist(std::uint32_t countLessOne) {
  g_count = (countLessOne & 0xFFFF) + 1;
  Engine().SetRate(g_divisor, g_count);
  return 0;
}
std::int32_t kx_list_length(std::uint32_t n, std::uint32_t) { return n > 17 ? 14 : 0; }
std::int32_t kx_inlist(std::uint32_t) { return 0; }
std::int32_t kx_start_scan() { return g_open ? 0 : 19; }
std::int32_t kx_com(std::uint32_t command, std::uint32_t) {
  if (command == 105) Engine().StopOutput();
  return 0;
}
void vga_unhook() { Engine().StopOutput(); }
void hook_dac_vert(std::uint32_t bufferId, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t, std::uint32_t channels, std::uint32_t blockSize, std::uint32_t,
                   std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
  Engine().StartOutput({bufferId, channels, blockSize});
}
void dacfls(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { Engine().dacfls(); }
std::uint32_t dacpos(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
  return Engine().dacpos();
}
std::uint32_t getoutpos() { return Engine().getoutpos(); }
std::uint32_t setoutpos(std::uint32_t position) { return Engine().setoutpos(position); }
void setstoppos(std::uint32_t position) { Engine().setstoppos(position); }
std::uint32_t setnxtpos(std::uint32_t position) { return Engine().setnxtpos(position); }
std::uint32_t getdacmiss() { return Engine().getdacmiss(); }
void setdacmiss(std::uint32_t value) { Engine().setdacmiss(value); }

// The device class kx_info reports from now on (0: a board the program drives through its ports).
void standin_set_class(std::uint32_t deviceClass) { g_deviceClass = static_cast<std::uint16_t>(deviceClass); }
// The port last set with kx_set_port_mode (all bits set before the first); `refused`: a port
// kx_set_port_mode refuses from now on.
std::uint32_t standin_port_mode() { return g_portMode; }
void standin_refuse_port(std::uint32_t refused) { g_refusedPort = refused; }
// Byte `offset` of the last header published (withdrawn or not); 0x100 past its end.
std::uint32_t standin_last_header(std::uint32_t offset) { return offset < g_lastHeader.size() ? g_lastHeader[offset] : 0x100u; }
void standin_advance(std::uint32_t microseconds) { Engine().Advance(microseconds / 1e6); }
// The clock ticks (16 MHz) between two output points at the rate the library was last told.
std::uint32_t standin_ticks_per_point() { return g_divisor * g_count; }
std::uint32_t standin_consumed_count() { return static_cast<std::uint32_t>(Engine().consumer().size()); }
// Event i at the consumer: the word in the low 16 bits, bit 16 set for a gap.
std::uint32_t standin_consumed(std::uint32_t i) {
  const auto& c = Engine().consumer();
  if (i >= c.size()) return 0;
  return c[i].gap ? 0x10000u : static_cast<std::uint16_t>(c[i].word);
}

}  // extern "C"

}  // namespace

KX_EXPORTS_BEGIN
KX_EXPORT_PLAIN_AND_DECORATED(kx_open, 4)
KX_EXPORT_PLAIN_AND_DECORATED(kx_close, 0)
KX_EXPORT_PLAIN_AND_DECORATED(kx_info, 4)
KX_EXPORT_PLAIN_AND_DECORATED(kx_int, 4)
KX_EXPORT_PLAIN_AND_DECORATED(kx_set_port_mode, 4)
KX_EXPORT_PLAIN_AND_DECORATED(set_acq_header, 8)
KX_EXPORT_PLAIN_AND_DECORATED(kx_get_acq_header, 0)
KX_EXPORT_PLAIN_AND_DECORATED(kx_burst_rate, 4)
KX_EXPORT_PLAIN_AND_DECORATED(kx_outlist, 4)
KX_EXPORT_PLAIN_AND_DECORATED(kx_list_length, 8)
KX_EXPORT_PLAIN_AND_DECORATED(kx_inlist, 4)
KX_EXPORT_PLAIN_AND_DECORATED(kx_start_scan, 0)
KX_EXPORT_PLAIN_AND_DECORATED(kx_com, 8)
KX_EXPORT_PLAIN_AND_DECORATED(vga_unhook, 0)
KX_EXPORT_PLAIN_AND_DECORATED(hook_dac_vert, 52)
KX_EXPORT_PLAIN_AND_DECORATED(dacfls, 16)
KX_EXPORT_PLAIN_AND_DECORATED(dacpos, 20)
KX_EXPORT_PLAIN_AND_DECORATED(getoutpos, 0)
KX_EXPORT_PLAIN_AND_DECORATED(setoutpos, 4)
KX_EXPORT_PLAIN_AND_DECORATED(setstoppos, 4)
KX_EXPORT_PLAIN_AND_DECORATED(setnxtpos, 4)
KX_EXPORT_PLAIN_AND_DECORATED(getdacmiss, 0)
KX_EXPORT_PLAIN_AND_DECORATED(setdacmiss, 4)
KX_EXPORT_PLAIN_AND_DECORATED(standin_set_class, 4)
KX_EXPORT_PLAIN_AND_DECORATED(standin_last_header, 4)
KX_EXPORT_PLAIN_AND_DECORATED(standin_port_mode, 0)
KX_EXPORT_PLAIN_AND_DECORATED(standin_refuse_port, 4)
KX_EXPORT_PLAIN_AND_DECORATED(standin_advance, 4)
KX_EXPORT_PLAIN_AND_DECORATED(standin_ticks_per_point, 0)
KX_EXPORT_PLAIN_AND_DECORATED(standin_consumed_count, 0)
KX_EXPORT_PLAIN_AND_DECORATED(standin_consumed, 4)
KX_EXPORTS_END
