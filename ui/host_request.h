// Internal to the window layer: asks the host for a modal answer (a box, a file or print
// dialog) and pumps messages until the host has given it.
#pragma once

#include <memory>
#include <optional>

#include "ui/message_queue.h"

namespace ui {

// `ask` receives the callback through which the host answers, at once or later.
template <typename Result, typename Ask>
std::optional<Result> AskHostModal(Ask ask) {
  auto answer = std::make_shared<std::optional<Result>>();
  ask([answer](Result r) { *answer = std::move(r); });
  if (!*answer) RunModalLoop(0, [answer] { return answer->has_value(); });
  return *answer;
}

}  // namespace ui
