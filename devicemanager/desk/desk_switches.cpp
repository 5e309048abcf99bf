// The switch table of the device manager's command line.
#include "devicemanager/desk/desk_switches.h"

#include <algorithm>
#include <cctype>

namespace kx::dm {
namespace {

struct Switch {
  const char* text;
  void (*apply)(DeskState&);
};

// In the order arguments are compared; the first match wins.
constexpr Switch kSwitches[] = {
    {"showdebug", [](DeskState& s) { s.LogMode = LOG_STEPS; }},
    {"debug", [](DeskState& s) { s.LogMode = LOG_DEBUG; }},
    {"install", [](DeskState& s) { s.LogMode = LOG_INSTALL; }},
    {"debug2", [](DeskState& s) { s.LogMode = LOG_INSTALL; }},
    {"addon", [](DeskState& s) { s.AddOnMode = 1; }},
    {"nousb", [](DeskState& s) { s.SkipRoads |= 1; }},
    {"noxport", [](DeskState& s) { s.SkipRoads |= 2; }},
    {"noremote", [](DeskState& s) { s.SkipRoads |= 4; }},
};

}  // namespace

void EvaluateSwitches(const std::vector<std::string>& args, DeskState& state) {
  for (const std::string& arg : args) {
    std::string lower = arg;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const Switch& s : kSwitches)
      if (lower == s.text) {
        s.apply(state);
        break;
      }
    // The firmware loader holds only while "loader" is the last argument.
    state.LoaderMode = lower == "loader";
    if (state.LoaderMode) state.LogMode = LOG_DEBUG;
  }
  state.InstallMode = !args.empty() && args.front() == "install";
}

}  // namespace kx::dm
