// Dialog data exchange and the modal dialog that runs it.
#include "addons/framework/data_exchange.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace addons {

namespace {

// Moves values between a dialog's controls and the program, and runs the modal dialog around that
// exchange. RunDataDialog makes one DataExchange to fill the controls and a fresh one at OK to
// read them, and hands both to the same exchange function; the saving flag sets the direction. The
// first field that fails sets a failed flag, which turns later field calls into no-ops and keeps
// the dialog open.
template <typename T>
std::string ShortestText(T value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  // For the double 0.1234567, "%g" gives 0.123457, which reads back as another number, so 7 digits
  // are tried and match.
  for (int digits = 7; digits <= 17 && static_cast<T>(std::strtod(text, nullptr)) != value; ++digits)
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
  return text;
}

}  // namespace

std::string NumberText(double value) { return ShortestText(value); }
std::string NumberText(float value) { return ShortestText(value); }

std::string IntegerRangeMessage(int min, int max) {
  return "Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) + ".";
}
std::string NumberMessage() { return "Please enter a number."; }
std::string TextLengthMessage(std::size_t maxChars) {
  return "Please enter no more than " + std::to_string(maxChars) + " characters.";
}

void DataExchange::fail(int id, const std::string& message) {
  // Later failures stay silent, so one press of OK brings up at most one message box.
  if (failed_) return;
  failed_ = true;
  ui::MessageBox(dialog_, message, caption_, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  if (ui::HWND item = ui::GetDlgItem(dialog_, id)) ui::SetFocus(item);
}

bool DataExchange::readNumber(int id, double* out) {
  const std::string text = ui::GetDlgItemText(dialog_, id);
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  while (end && *end == ' ') ++end;
  // Leading blanks were skipped above, so an empty or blank field leaves end at begin; "1.5 "
  // passes and "1.5x" does not.
  if (end == begin || (end && *end) || errno == ERANGE) return false;
  *out = v;
  return true;
}

void DataExchange::integer(int id, int& value, int min, int max) {
  if (failed_) return;
  if (!saving_) {
    ui::SetDlgItemInt(dialog_, id, static_cast<ui::UINT>(value), ui::TRUE);
    return;
  }
  const std::string text = ui::GetDlgItemText(dialog_, id);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  while (end && *end == ' ') ++end;
  // The range is tested on the long, so the cast to int below loses nothing.
  if (text.empty() || (end && *end) || errno == ERANGE || v < min || v > max) {
    fail(id, IntegerRangeMessage(min, max));
    return;
  }
  value = static_cast<int>(v);
}

void DataExchange::number(int id, double& value) {
  if (failed_) return;
  if (!saving_) {
    ui::SetDlgItemText(dialog_, id, NumberText(value));
    return;
  }
  double v = 0;
  if (!readNumber(id, &v)) return fail(id, NumberMessage());
  value = v;
}

void DataExchange::number(int id, float& value) {
  if (!saving_) {
    if (!failed_) ui::SetDlgItemText(dialog_, id, NumberText(value));
    return;
  }
  // v is a double, so the call below picks the double overload, which also reports a bad field;
  // value changes only on success.
  double v = value;
  number(id, v);
  if (!failed_) value = static_cast<float>(v);
}

void DataExchange::text(int id, std::string& value, std::size_t maxChars) {
  if (failed_) return;
  if (!saving_) {
    ui::SetDlgItemText(dialog_, id, value);
    return;
  }
  std::string t = ui::GetDlgItemText(dialog_, id);
  if (t.size() > maxChars) return fail(id, TextLengthMessage(maxChars));
  value = std::move(t);
}

ui::INT_PTR RunDataDialog(const DataDialog& d, ui::HWND owner) {
  return ui::DialogBox(d.templateName, owner, [&d](ui::HWND h, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      // init runs before the exchange, so controls it prepares are ready to take their values.
      if (d.init) d.init(h);
      DataExchange dx(h, false, d.caption);
      if (d.exchange) d.exchange(dx);
      return ui::TRUE;
    }
    if (msg != ui::WM_COMMAND) return d.other ? d.other(h, msg, w, l) : ui::FALSE;
    const int id = ui::LOWORD(w);
    if (id == ui::IDOK) {
      DataExchange dx(h, true, d.caption);
      if (d.exchange) d.exchange(dx);
      // TRUE marks the message as handled without ending the dialog, so the user can correct the
      // field.
      if (dx.failed()) return ui::TRUE;
      if (d.onOk && !d.onOk(h)) return ui::TRUE;
      ui::EndDialog(h, ui::IDOK);
      return ui::TRUE;
    }
    // Asked before the cancel case, so command can take over IDCANCEL; IDOK never gets here.
    if (d.command && d.command(h, id)) return ui::TRUE;
    if (id == ui::IDCANCEL) {
      ui::EndDialog(h, ui::IDCANCEL);
      return ui::TRUE;
    }
    return ui::FALSE;
  });
}

}  // namespace addons
