// Every export binds in the form its callers use: the playback programs, the device manager and
// the add-ons by plain name, the acquisition program by decorated name; the serial build's
// hand-shake functions exist only decorated. Both builds are loaded from copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "driver/tests/support/driver_test_support.h"

namespace kx::drv::test {
namespace {

// Which build must export an entry. CheckTable expects the name to be absent from the other build,
// so a wrong value here fails in one of the two builds.
enum Builds { kBoth, kSerialOnly, kTcpOnly };

// One expected export. bytes is the number after the '@' of the decorated name, with each
// parameter counted as 4 even when it is narrower or a pointer: kx_copy_header has four
// parameters, two of them 16-bit, and stands as 16. serialDecoratedOnly matters only in the serial
// build; the TCP build must offer such an entry under its plain name too, if it exports it at all.
struct ExportForm {
  const char* name;
  int bytes;
  Builds builds;
  bool serialDecoratedOnly;
};

// Exports of the library core, with the argument bytes of their decorated names.
const ExportForm kCoreExports[] = {
    {"GetAttachCount", 0, kBoth, false},      {"GetDevProcess", 4, kBoth, false},
    {"SetDevProcess", 8, kBoth, false},       {"ExecKvrDsk32", 12, kBoth, true},
    {"ExecKXCmpr32", 12, kBoth, false},       {"ExecKXComm32", 16, kSerialOnly, true},
    {"ExecKXScan80", 16, kTcpOnly, false},    {"WaitForKivrelSem", 0, kBoth, true},
    {"ReleaseKivrelSem", 0, kBoth, true},     {"WaitForKivrelMutex", 0, kBoth, true},
    {"ReleaseKivrelMutex", 0, kBoth, true},   {"WaitForKXCmprSem1", 0, kBoth, false},
    {"WaitForKXCmprSem2", 0, kBoth, false},   {"ReleaseKXCmprSem1", 0, kBoth, false},
    {"ReleaseKXCmprSem2", 0, kBoth, false},   {"WaitForKXCommSem1", 0, kSerialOnly, true},
    {"WaitForKXCommSem2", 0, kSerialOnly, true}, {"ReleaseKXCommSem1", 0, kSerialOnly, true},
    {"ReleaseKXCommSem2", 0, kSerialOnly, true}, {"WaitForKXDevSem1", 0, kBoth, true},
    {"WaitForKXDevSem2", 0, kBoth, true},     {"ReleaseKXDevSem1", 0, kBoth, true},
    {"ReleaseKXDevSem2", 0, kBoth, true},     {"WaitForCirchdMutex", 0, kBoth, true},
    {"ReleaseCirchdMutex", 0, kBoth, true},   {"kx_buffer_alloc", 8, kBoth, false},
    {"kx_buffer_free", 4, kBoth, false},      {"getibficx", 0, kBoth, false},
    {"putibficx", 4, kBoth, false},           {"incibfwct", 0, kBoth, false},
    {"getibfwct", 0, kBoth, false},           {"getscanng", 0, kBoth, false},
    {"decscanng", 0, kBoth, false},           {"gdbfad", 0, kBoth, false},
    {"fdbfad", 0, kBoth, false},              {"kx_buffer_check", 4, kBoth, false},
    {"kx_buffer_status", 4, kBoth, false},    {"KXGetBufferSizes", 0, kBoth, false},
    {"kxgetinplen", 0, kBoth, false},         {"getinlst", 0, kBoth, false},
    {"getcalbf", 0, kBoth, false},            {"kx_buffer_size", 0, kBoth, false},
    {"kx_copy_buffer", 12, kBoth, false},     {"kx_copy_array", 12, kBoth, false},
    {"kx_status_read", 8, kBoth, false},      {"kx_status_reset", 0, kBoth, false},
    {"set_acq_header", 8, kBoth, false},      {"kx_get_acq_header", 0, kBoth, false},
    {"kx_copy_header", 16, kBoth, false},     {"kx_copy_header32", 16, kBoth, false},
    {"kx_set_dlg_text", 8, kBoth, false},     {"kx_copy_dlg_text", 12, kBoth, false},
    {"kx_msg_enable", 12, kBoth, false},      {"gethWndApp", 0, kBoth, false},
    {"getMsgId", 0, kBoth, false},            {"getMsgInterval", 0, kBoth, false},
    {"SetRMSAvgSmp", 4, kBoth, false},        {"GetRMSAvgSmp", 0, kBoth, false},
    {"SetF2VWinSmp", 4, kBoth, false},        {"GetF2VWinSmp", 0, kBoth, false},
    {"SetF2VTrig", 4, kBoth, false},          {"GetF2VTrig", 0, kBoth, false},
    {"SetAcqMethod", 8, kBoth, false},        {"GetAcqMethods", 0, kBoth, false},
    {"kx_get_data_mode", 0, kBoth, false},    {"kx_set_data_mode", 4, kTcpOnly, false},
    {"GetResolutionMask", 0, kBoth, false},
    {"kx_inlist", 4, kBoth, false},           {"kx_list_length", 8, kBoth, false},
    {"getnumavg", 0, kBoth, false},           {"kx_burst_rate", 4, kBoth, false},
    {"kx_trigger_status", 0, kBoth, false},   {"kx_outlist", 4, kBoth, false},
};

// Exports of each build's link (device open and information, scan control, single-point I/O,
// rates, the serial port or the TCP socket).
const ExportForm kLinkExports[] = {
    {"kx_open", 4, kBoth, false},             {"kx_close", 0, kBoth, false},
    {"kx_info", 4, kBoth, false},             {"kx_info32", 4, kBoth, false},
    {"kx_mode", 4, kBoth, false},             {"kx_strerr", 8, kBoth, false},
    {"kx_start_scan", 0, kBoth, false},       {"kx_stop_scan", 0, kBoth, false},
    {"start_app_scan", 20, kBoth, false},     {"stop_app_scan", 0, kBoth, false},
    {"kx_anin", 4, kBoth, false},             {"kx_anout", 8, kBoth, false},
    {"kx_digin", 0, kBoth, false},            {"kx_digout", 4, kBoth, false},
    {"resetcount", 0, kBoth, false},          {"kx_maximum_rate", 8, kBoth, false},
    {"kx_sample_rate", 16, kBoth, false},
    {"ReadCommBlock", 8, kBoth, false},       {"kx_sopen", 0, kBoth, false},
    {"kx_sclose", 0, kBoth, false},           {"SetOpeningHandle", 4, kSerialOnly, false},
    {"setfrmwv", 4, kSerialOnly, false},      {"setboardid", 4, kSerialOnly, false},
    {"setcalbf", 8, kSerialOnly, false},      {"GetWinRTHandle", 0, kTcpOnly, false},
    {"getrcvsz", 0, kTcpOnly, false},         {"kx_setcommtimout", 4, kTcpOnly, false},
    {"setThreshSec", 4, kTcpOnly, false},     {"getThreshSec", 0, kTcpOnly, false},
    {"getBegTickCount", 0, kTcpOnly, false},  {"PurgeSocket", 8, kTcpOnly, false},
    {"cmd469", 12, kTcpOnly, false},          {"sukx469", 4, kTcpOnly, false},
    {"CloseWSACleanup", 0, kTcpOnly, false},  {"RestartDevice", 4, kTcpOnly, false},
};

// Looks up each entry of a table under both of its names and checks absence as strictly as
// presence. The EXPECT checks do not stop the loop, so one run reports every entry that differs,
// and the streamed build and export name tell which one it was.
void CheckTable(const LoadedCopy& copy, const std::string& builtName, bool serialBuild, const ExportForm* table,
                size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ExportForm& e = table[i];
    // For {"kx_open", 4, ...} this gives "kx_open@4".
    std::string decorated = std::string(e.name) + "@" + std::to_string(e.bytes);
    // An entry for one build is present when "serial only" and "this is the serial build" agree. A
    // kTcpOnly entry compares false with serialBuild: equal, so present, in the TCP build, and
    // unequal, so absent, in the serial build.
    bool present = e.builds == kBoth || (e.builds == kSerialOnly) == serialBuild;
    // ExecKvrDsk32 is present in both builds, but the flag makes plain false in the serial build
    // and leaves it true in the TCP build. An absent entry is never plain.
    bool plain = present && !(serialBuild && e.serialDecoratedOnly);
    EXPECT_EQ(copy.library.GetProcAddress(decorated.c_str()) != nullptr, present) << builtName << " " << decorated;
    // The plain name must be missing where plain is false, so an export that gains an undecorated
    // name in the serial build fails here.
    EXPECT_EQ(copy.library.GetProcAddress(e.name) != nullptr, plain) << builtName << " " << e.name;
    if (present) {
      // Where the plain name is exported, both spellings must resolve to one address, so that
      // callers of either form reach the same function.
      EXPECT_EQ(copy.library.GetProcAddress(decorated.c_str()),
                plain ? copy.library.GetProcAddress(e.name) : copy.library.GetProcAddress(decorated.c_str()));
    }
  }
}

// Checks one build against both tables, then a few names that the tables do not hold. The
// arguments belong together: serialBuild has to match the library named by builtName, because it
// picks the name of the copy and every expectation.
void CheckForms(const std::string& builtName, bool serialBuild) {
  // Declared before the copy, so it is destroyed after it: the loaded library object goes before
  // the directory its file lies in.
  ScratchDir dir;
  auto copy = LoadCopy(builtName, dir.path(), serialBuild ? "KX107NT.so" : "KX641NT.so");
  // A failed load ends this helper, since every lookup below needs the library.
  ASSERT_TRUE(copy.library) << plat::Library::loadError();
  // The count is passed along because the array decays to a pointer in the call, and CheckTable
  // could not find its length.
  CheckTable(copy, builtName, serialBuild, kCoreExports, std::size(kCoreExports));
  CheckTable(copy, builtName, serialBuild, kLinkExports, std::size(kLinkExports));
  // The TCP build's second spelling of the echo-wait setter exists decorated only.
  EXPECT_EQ(copy.library.GetProcAddress("kx_setcommtimeout@4") != nullptr, !serialBuild);
  // The plain form must be missing from both builds. The table entry kx_setcommtimout is the other
  // spelling, and that one has a plain name in the TCP build.
  EXPECT_EQ(copy.library.GetProcAddress("kx_setcommtimeout"), nullptr);
  // A wrong byte count does not bind.
  EXPECT_EQ(copy.library.GetProcAddress("GetDevProcess@8"), nullptr);
}

// What the callers bind, in the form they bind it. The acquisition program looks up its whole
// list by decorated name at start-up (the serial build has no sukx469 or RestartDevice, the TCP
// build no serial-server functions: the program uses only those of its instance's kind).
const char* const kAcquisitionProgramBinds[] = {
    "WaitForKivrelMutex@0", "ReleaseCirchdMutex@0", "WaitForCirchdMutex@0", "ReleaseKivrelSem@0",
    "ReleaseKivrelMutex@0", "set_acq_header@8",     "ExecKvrDsk32@12",      "kx_open@4",
    "kx_close@0",           "kx_set_dlg_text@8",    "kx_copy_dlg_text@12",  "kx_msg_enable@12",
    "SetAcqMethod@8",       "SetF2VTrig@4",         "SetF2VWinSmp@4",       "SetRMSAvgSmp@4",
    "ReleaseKXCmprSem1@0",  "WaitForKXCmprSem2@0",  "ExecKXCmpr32@12",      "kx_inlist@4",
    "kx_list_length@8",     "start_app_scan@20",    "kx_burst_rate@4",      "stop_app_scan@0",
    "ExecKXComm32@16",      "ReleaseKXCommSem1@0",  "WaitForKXCommSem2@0",  "GetDevProcess@4",
    "SetDevProcess@8",      "kx_sopen@0",           "kx_sclose@0",          "sukx469@4",
    "resetcount@0",         "RestartDevice@4",      "ReleaseKXDevSem1@0",   "kx_info@4",
};
// Names from the acquisition program's list that CheckCallerLists skips for the TCP build. They
// are matched as whole strings, so the "@" and byte count must be written as in that list.
const char* const kSerialServerOnly[] = {"ExecKXComm32@16", "ReleaseKXCommSem1@0", "WaitForKXCommSem2@0"};
// The counterpart skipped for the serial build. A name added to the program's list that only one
// build exports needs an entry in one of these two lists, or the other build's check fails.
const char* const kTcpLinkOnly[] = {"sukx469@4", "RestartDevice@4"};

// The device manager, the playback programs, the XY viewer and the toolbar bind by plain name,
// against an instance of either build.
const char* const kPlainNameCallersBind[] = {
    "GetAttachCount", "gdbfad",           "fdbfad",           "kx_open",          "kx_close",
    "kx_info",        "kx_buffer_alloc",  "kx_list_length",   "kx_inlist",        "kx_outlist",
    "kx_start_scan",  "kx_burst_rate",    "kx_buffer_size",   "kx_buffer_status", "kx_copy_buffer",
    "kx_copy_header", "kx_get_acq_header", "set_acq_header",  "kx_digin",         "kx_digout",
    "kx_anout",       "kx_strerr",        "kx_status_read",   "kx_status_reset",
};
// Taking the array by reference lets N be deduced, so the three-entry and the two-entry list both
// work without a separate count.
template <size_t N>
bool Listed(const char* const (&list)[N], const char* name) {
  // The string_view makes this a comparison of text; comparing the two pointers would depend on
  // whether equal literals share storage.
  return std::any_of(std::begin(list), std::end(list), [&](const char* entry) { return std::string_view(entry) == name; });
}

// Checks the names the callers ask for, not the full export tables. It only requires that each
// lookup finds something; that both forms lead to the same function is left to CheckTable.
void CheckCallerLists(const std::string& builtName, bool serialBuild) {
  ScratchDir dir;
  auto copy = LoadCopy(builtName, dir.path(), serialBuild ? "KX104NT.so" : "KX642NT.so");
  ASSERT_TRUE(copy.library) << plat::Library::loadError();
  // Picks the list by build: "sukx469@4" is skipped in the serial build and looked up in the TCP
  // build, while "ExecKXComm32@16" goes the other way round.
  auto notInThisBuild = [&](const char* name) {
    if (serialBuild) return Listed(kTcpLinkOnly, name);
    return Listed(kSerialServerOnly, name);
  };
  for (const char* name : kAcquisitionProgramBinds) {
    if (notInThisBuild(name)) continue;
    // The name is looked up exactly as listed, suffix included, so a changed argument size fails
    // here as a missing export.
    EXPECT_NE(copy.library.GetProcAddress(name), nullptr) << builtName << " " << name;
  }
  for (const char* name : kPlainNameCallersBind) {
    // The skip lists hold decorated names only, so at present this skips nothing and every plain
    // name is required of both builds.
    if (notInThisBuild(name)) continue;
    EXPECT_NE(copy.library.GetProcAddress(name), nullptr) << builtName << " " << name;
  }
}

// A copy that fails to load ends only the helper call it happened in, so the TCP build is still
// checked after a failure in the serial one.
TEST(ExportBinding, EveryCallerBindsWhatItUsesInItsOwnForm) {
  CheckCallerLists("KX100NT.so", true);
  CheckCallerLists("KX640NT.so", false);
}

// With serialBuild true, the entries marked serialDecoratedOnly must be found with their suffix
// and must not be found without it, and the kTcpOnly entries must be missing under both names.
TEST(ExportBinding, SerialBuildKeepsTheHandshakeFunctionsDecoratedOnly) { CheckForms("KX100NT.so", true); }

// With serialBuild false the serialDecoratedOnly mark has no effect: each table entry present in
// this build needs both names, and the kSerialOnly entries must have neither. The one
// decorated-only name expected here, kx_setcommtimeout@4, is checked outside the tables.
TEST(ExportBinding, TcpBuildExportsEverythingUnderBothNames) { CheckForms("KX640NT.so", false); }

}  // namespace
}  // namespace kx::drv::test
