// Internal to the window layer: asks the host for a modal answer (a box, a file or print
// dialog) and pumps messages until the host has given it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ui/window/message_queue.h"

namespace ui {

// `ask` receives the callback through which the host answers, at once or later. The wait also
// ends, without an answer, once `stop` holds (the program ended the dialog itself).
template <typename Result, typename Ask>
std::optional<Result> AskHostModal(Ask ask, std::function<bool()> stop = {}) {
  auto answer = std::make_shared<std::optional<Result>>();
  ask([answer](Result r) { *answer = std::move(r); });
  if (!*answer && !(stop && stop())) {
    RunModalLoop(0, [answer, &stop] { return answer->has_value() || (stop && stop()); });
  }
  return *answer;
}

}  // namespace ui
