// Test stand-in for a program that loads a driver library copy and calls its exports: runs the
// steps given on its command line, one argument each ("name:arg:arg"), and appends one line per
// result to the output file named first. Used by the driver's cross-process tests.
//
//   env:NAME:VALUE         set an environment variable (before load)
//   load:PATH              load the library          -> "loaded 1|0"
//   count                  GetAttachCount            -> "count N"
//   slot:I                 GetDevProcess(I)          -> "slot I PID"
//   setslot:I:PID          SetDevProcess(I, PID)
//   pid                                              -> "pid N"
//   waitfile:PATH          wait until PATH exists (at most 120 s)
//   cmpr:ARG:SEM1:SEM2     ExecKXCmpr32              -> "cmpr RC"
//   reset                  kx_status_reset           -> "reset"
//   readseq:N:MAPPING      read N samples with kx_status_read in varying chunks, checking that
//                          they continue one another, publishing the count read in MAPPING
//                                                    -> "readseq ok FIRST" | "readseq fail I GOT WANT"
//   read:N                 kx_status_read(N)         -> "read RESULT V0 V1 ..."
//   copy:START:N           kx_copy_buffer(START, N)  -> "copy RESULT V0 V1 ..."
//   publish:N              set_acq_header of N bytes (byte i = i & 0xFF) -> "publish RC"
//   withdraw               set_acq_header(null)      -> "withdraw RC"
//   msgenable:HWND         kx_msg_enable(HWND, 0, 0)
//   open:MODE              kx_open(MODE, decimal)    -> "open RC"
//   openat:HOST:PORT       kx_open("HOST:PORT") of the TCP build -> "open RC"
//   affinity               this process's processors -> "affinity MASK"
//   unload                 unload the library        -> "unloaded"
//   say:TEXT                                         -> "TEXT"
//   sleep:MS
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/ticks.h"
#include "platform/win_types.h"

namespace {

std::vector<std::string> Fields(const std::string& step) {
  std::vector<std::string> fields;
  std::stringstream stream(step);
  std::string field;
  while (std::getline(stream, field, ':')) fields.push_back(field);
  return fields;
}

struct Probe {
  std::ofstream out;
  plat::Library library;

  template <typename F>
  F bind(const char* name) { return library.proc<F>(name); }

  void say(const std::string& line) { out << line << '\n' << std::flush; }

  bool waitFile(const std::string& path) {
    for (int i = 0; i < 12000; ++i) {
      if (std::ifstream(path).good()) return true;
      plat::Sleep(10);
    }
    return false;
  }

  void readSequence(uint32_t total, const std::string& mappingName) {
    auto progress = plat::SharedMapping::create(mappingName, 4096);
    auto* consumed = static_cast<uint32_t*>(progress.data());
    auto read = bind<uint32_t (*)(int16_t*, uint32_t)>("kx_status_read");
    constexpr uint32_t kLongestRead = 508 + 7;  // the longest read of the sequence below
    std::vector<int16_t> chunk(kLongestRead);
    uint32_t got = 0;
    int32_t first = -1;
    int32_t expect = 0;
    for (uint32_t n = 1; got < total; n = n % 509 + 7) {
      uint32_t want = std::min<uint32_t>(n, total - got);
      uint32_t result = read(chunk.data(), want);
      if (result == 0xFFFF) return say("readseq lapped " + std::to_string(got));
      for (uint32_t i = 0; i < want; ++i) {
        if (first < 0) expect = first = chunk[i];
        if (chunk[i] != static_cast<int16_t>(expect & 0x7FFF)) {
          return say("readseq fail " + std::to_string(got + i) + " " + std::to_string(chunk[i]) +
                     " " + std::to_string(expect & 0x7FFF));
        }
        ++expect;
      }
      got += want;
      std::atomic_ref<uint32_t>(*consumed).store(got);
    }
    say("readseq ok " + std::to_string(first));
  }

  void step(const std::vector<std::string>& f) {
    const std::string& name = f[0];
    auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (name == "env") {
      setenv(arg(1).c_str(), arg(2).c_str(), 1);
    } else if (name == "load") {
      library = plat::Library::Load(arg(1));
      say(std::string("loaded ") + (library ? "1" : "0"));
    } else if (name == "count") {
      say("count " + std::to_string(bind<int32_t (*)()>("GetAttachCount")()));
    } else if (name == "slot") {
      uint32_t index = static_cast<uint32_t>(std::stoul(arg(1)));
      say("slot " + arg(1) + " " + std::to_string(bind<int32_t (*)(uint32_t)>("GetDevProcess")(index)));
    } else if (name == "setslot") {
      bind<uint32_t (*)(uint32_t, int32_t)>("SetDevProcess")(
          static_cast<uint32_t>(std::stoul(arg(1))), std::stoi(arg(2)));
    } else if (name == "pid") {
      say("pid " + std::to_string(plat::GetCurrentProcessId()));
    } else if (name == "waitfile") {
      waitFile(arg(1));
    } else if (name == "cmpr") {
      auto exec = bind<plat::DWORD (*)(const char*, const char*, const char*)>("ExecKXCmpr32");
      say("cmpr " + std::to_string(exec(arg(1).c_str(), arg(2).c_str(), arg(3).c_str())));
    } else if (name == "reset") {
      bind<uint32_t (*)()>("kx_status_reset")();
      say("reset");
    } else if (name == "readseq") {
      readSequence(static_cast<uint32_t>(std::stoul(arg(1))), arg(2));
    } else if (name == "read") {
      uint32_t n = static_cast<uint32_t>(std::stoul(arg(1)));
      std::vector<int16_t> values(n + 1);
      uint32_t result = bind<uint32_t (*)(int16_t*, uint32_t)>("kx_status_read")(values.data(), n);
      std::string line = "read " + std::to_string(result);
      if (result != 0xFFFF) {
        for (uint32_t i = 0; i < n; ++i) line += " " + std::to_string(values[i]);
      }
      say(line);
    } else if (name == "copy") {
      const uint32_t n = static_cast<uint32_t>(std::stoul(arg(2)));
      std::vector<int16_t> values(n + 1);
      auto copy = bind<int32_t (*)(uint32_t, int16_t*, uint32_t)>("kx_copy_buffer");
      const int32_t result = copy(static_cast<uint32_t>(std::stoul(arg(1))), values.data(), n);
      std::string line = "copy " + std::to_string(result);
      if (result == 0) {
        for (uint32_t i = 0; i < n; ++i) line += " " + std::to_string(values[i]);
      }
      say(line);
    } else if (name == "publish") {
      std::vector<uint8_t> image(std::stoul(arg(1)));
      for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
      auto publish = bind<uint32_t (*)(const void*, uint32_t)>("set_acq_header");
      say("publish " + std::to_string(publish(image.data(), static_cast<uint32_t>(image.size()))));
    } else if (name == "withdraw") {
      say("withdraw " + std::to_string(bind<uint32_t (*)(const void*, uint32_t)>("set_acq_header")(nullptr, 0)));
    } else if (name == "msgenable") {
      bind<uint32_t (*)(uint32_t, uint32_t, uint32_t)>("kx_msg_enable")(
          static_cast<uint32_t>(std::stoul(arg(1))), 0, 0);
    } else if (name == "open") {
      uint32_t mode = static_cast<uint32_t>(std::stoul(arg(1)));
      say("open " + std::to_string(bind<int32_t (*)(uint32_t)>("kx_open")(mode)));
    } else if (name == "openat") {
      const std::string address = arg(1) + ":" + arg(2);
      say("open " + std::to_string(bind<int32_t (*)(const char*)>("kx_open")(address.c_str())));
    } else if (name == "affinity") {
      uint32_t processMask = 0, systemMask = 0;
      plat::GetProcessAffinityMask(plat::GetCurrentProcessId(), &processMask, &systemMask);
      say("affinity " + std::to_string(processMask));
    } else if (name == "unload") {
      library.close();
      say("unloaded");
    } else if (name == "say") {
      say(arg(1));
    } else if (name == "sleep") {
      plat::Sleep(static_cast<plat::DWORD>(std::stoul(arg(1))));
    } else {
      say("unknown " + name);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Probe probe;
  probe.out.open(argv[1], std::ios::app);
  for (int i = 2; i < argc; ++i) probe.step(Fields(argv[i]));
  probe.say("done");
  return 0;
}
