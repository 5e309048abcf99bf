// The steps of the scripted host's dialog scripts ("NAME: step, step, ..."), written with the
// controls' constants instead of their numbers.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace ui::test {

// A click on control `id` (a button, a check box).
inline std::string Click(int id) { return std::to_string(id); }
// `text` typed into control `id`.
inline std::string Type(int id, const std::string& text) { return std::to_string(id) + "=" + text; }
// Item `index` chosen in list or combo box `id`.
inline std::string Pick(int id, int index) { return std::to_string(id) + "#" + std::to_string(index); }
// A check that control `id` shows `text`.
inline std::string Expect(int id, const std::string& text) { return "expect " + Type(id, text); }

// The script of dialog `name`: its steps in order ("OK" and "Cancel" as they are).
inline std::string Script(const std::string& name, const std::vector<std::string>& steps) {
  std::string script = name + ":";
  const char* separator = " ";
  for (const std::string& step : steps) {
    script += separator + step;
    separator = ", ";
  }
  return script;
}
inline std::string Script(const std::string& name, std::initializer_list<std::string> steps) {
  return Script(name, std::vector<std::string>(steps));
}

}  // namespace ui::test
