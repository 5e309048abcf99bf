// Message maps as tables: a command target (application, frame, document, view) lists the command
// ids it handles, with an optional update handler that says whether the command is enabled and
// checked (and may change its menu text). A frame routes each command along its chain of targets
// (view, document, frame, application) to the first that lists it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace addons {

// The state an update handler sets for one command.
struct CommandState {
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> text;  // a new menu text, when set
};

struct CommandEntry {
  ui::UINT id = 0;
  std::function<void()> handler;                   // empty: only an update entry
  std::function<void(CommandState&)> update;       // empty: always enabled, unchecked
};

class CommandTable {
 public:
  CommandTable() = default;
  explicit CommandTable(std::vector<CommandEntry> entries) : entries_(std::move(entries)) {}
  void add(CommandEntry entry) { entries_.push_back(std::move(entry)); }
  const CommandEntry* find(ui::UINT id) const;

 private:
  std::vector<CommandEntry> entries_;
};

// The chain a command passes along: the first table with a handler runs it.
class CommandRoute {
 public:
  void append(const CommandTable* table) { tables_.push_back(table); }
  // Runs the command when some table handles it and its update (if any) leaves it enabled.
  bool run(ui::UINT id) const;
  // The state of a command: from the first table that has an update or handler entry for it;
  // nullopt when no table lists it (a menu item then stays as it is).
  std::optional<CommandState> state(ui::UINT id) const;

 private:
  std::vector<const CommandTable*> tables_;
};

}  // namespace addons
