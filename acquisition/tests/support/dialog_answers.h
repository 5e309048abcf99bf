// The dialog answers a program started as a real process takes from the process script host
// (KX_UI_DIALOG_ANSWERS, "NAME:step,step;NAME:step"), written with the controls' constants: the
// steps are those of ui/tests/support/dialog_script.h (Type sets a text, Click presses a button,
// Click(ui::IDOK) is OK).
#pragma once

#include <initializer_list>
#include <string>

#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"

namespace kx::acq::test {

// `parts` in order with `separator` between them.
inline std::string Joined(std::initializer_list<std::string> parts, char separator) {
  std::string all;
  for (const std::string& part : parts) {
    if (&part != parts.begin()) all += separator;
    all += part;
  }
  return all;
}

// The answer for the next dialog made from template `name`: its steps in order.
inline std::string Answer(const std::string& name, std::initializer_list<std::string> steps) {
  return name + ":" + Joined(steps, ',');
}

// Answers for several dialogs, each template's taken in order.
inline std::string Answers(std::initializer_list<std::string> answers) { return Joined(answers, ';'); }

// The exit question answered OK.
inline std::string ExitOk() { return Answer("EXITSVBOX", {ui::test::Click(ui::IDOK)}); }

}  // namespace kx::acq::test
