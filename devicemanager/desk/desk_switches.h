// The device manager's command-line switches: each argument, lower-cased, is matched against the
// switch table in order (an argument matches at most one switch); install mode is the first
// argument being exactly "install".
#pragma once

#include <string>
#include <vector>

#include "devicemanager/globals/desk_state.h"

namespace kx::dm {

void EvaluateSwitches(const std::vector<std::string>& args, DeskState& state);

}  // namespace kx::dm
