// Dialog data exchange: a dialog's fields move between the program's values and its controls in
// one exchange function, run towards the controls when the dialog opens and back when OK is
// pressed. A field that is not a number, out of its range or too long is reported with a message
// box, the focus goes to it and the dialog stays open; nothing is stored then.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ui/window/dialog.h"

namespace addons {

class DataExchange {
 public:
  DataExchange(ui::HWND dialog, bool saving, std::string caption)
      : dialog_(dialog), saving_(saving), caption_(std::move(caption)) {}
  bool saving() const { return saving_; }
  bool failed() const { return failed_; }
  ui::HWND dialog() const { return dialog_; }

  // An integer field within min .. max.
  void integer(int id, int& value, int min, int max);
  // A number field (decimal, optional sign and exponent).
  void number(int id, double& value);
  void number(int id, float& value);
  // A text field of at most maxChars characters.
  void text(int id, std::string& value, std::size_t maxChars);

 private:
  bool readNumber(int id, double* out);
  void fail(int id, const std::string& message);

  ui::HWND dialog_;
  bool saving_;
  std::string caption_;
  bool failed_ = false;
};

// A number's text in a field: "%g" when that reads back as the number, else as many
// significant digits as it takes (at most 17), so that a dialog closed with OK keeps the number
// it showed. A float field is read back as a float.
std::string NumberText(double value);
std::string NumberText(float value);

// The data-exchange message texts (tests compare them).
std::string IntegerRangeMessage(int min, int max);
std::string NumberMessage();
std::string TextLengthMessage(std::size_t maxChars);

// A modal dialog with data exchange: `exchange` fills the controls at the start and reads them
// at OK; `onOk` (after a successful read) may refuse to close by returning false; `command`
// handles other buttons (true when handled). Returns the dialog's result (IDOK, IDCANCEL ...).
struct DataDialog {
  std::string templateName;
  std::string caption;  // caption of the exchange's message boxes
  std::function<void(DataExchange&)> exchange;
  std::function<void(ui::HWND)> init;
  std::function<bool(ui::HWND)> onOk;
  std::function<bool(ui::HWND, int id)> command;
  std::function<ui::INT_PTR(ui::HWND, ui::UINT, ui::WPARAM, ui::LPARAM)> other;  // other messages
};
ui::INT_PTR RunDataDialog(const DataDialog& d, ui::HWND owner);

}  // namespace addons
