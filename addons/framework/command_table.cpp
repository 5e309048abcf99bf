// Command tables and the route a command takes through them.
#include "addons/framework/command_table.h"

namespace addons {

const CommandEntry* CommandTable::find(ui::UINT id) const {
  for (const CommandEntry& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

std::optional<CommandState> CommandRoute::state(ui::UINT id) const {
  for (const CommandTable* t : tables_) {
    const CommandEntry* e = t ? t->find(id) : nullptr;
    if (!e) continue;
    CommandState s;
    if (e->update) e->update(s);
    return s;
  }
  return std::nullopt;
}

bool CommandRoute::run(ui::UINT id) const {
  for (const CommandTable* t : tables_) {
    const CommandEntry* e = t ? t->find(id) : nullptr;
    if (!e) continue;
    if (e->update) {
      CommandState s;
      e->update(s);
      if (!s.enabled) return true;  // a disabled command is taken and dropped
    }
    if (!e->handler) continue;
    e->handler();
    return true;
  }
  return false;
}

}  // namespace addons
