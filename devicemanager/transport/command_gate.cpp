// Running and holding back command-issuing handlers.
#include "devicemanager/transport/command_gate.h"

#include <utility>

namespace kx::dm {

void CommandGate::Run(std::function<void()> handler) {
  if (waiting_ > 0 && !levels_.empty()) {
    levels_.back().push_back(std::move(handler));
    return;
  }
  const size_t level = levels_.size();
  levels_.emplace_back();
  try {
    handler();
    // Handlers held back while this one waited run now, in the order they came.
    while (!levels_[level].empty()) {
      std::function<void()> next = std::move(levels_[level].front());
      levels_[level].pop_front();
      next();
    }
  } catch (...) {
    // What is still held back goes to the handler below, if there is one.
    std::deque<std::function<void()>> rest = std::move(levels_[level]);
    levels_.pop_back();
    if (!levels_.empty()) levels_.back().insert(levels_.back().end(), rest.begin(), rest.end());
    throw;
  }
  levels_.pop_back();
}

}  // namespace kx::dm
