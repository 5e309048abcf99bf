// The dialog gallery (see dialog_gallery.h).
#include "ui/qt/testing/dialog_gallery.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>

#include "ui/qt/qt_host.h"
#include "ui/qt/qt_list.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace ui::gallery {
namespace {

// "&Apply" shows as "Apply"; "&&" is one "&".
QString Shown(QString text) {
  // A lone "&" at the very end has nothing to mark and is kept: "Save &" stays as it is, while
  // "&&" skips the first and copies the second.
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

// The dialogs' face colour, under every control.
const QColor kFace(0xC0, 0xC0, 0xC0);

// A disabled control's caption in a colour that the dialog's face hides.
void CheckDisabledText(QWidget* w, const QString& text, const std::string& name, std::vector<Finding>& out) {
  if (w->isEnabled() || text.isEmpty()) return;
  // The colour is looked up by the widget's own foreground role, since a button and a label may
  // take their text from different palette entries.
  const QColor shown = w->palette().color(QPalette::Disabled, w->foregroundRole());
  // Lightness runs from 0 to 255 and the face's is 192, so disabled colours from 145 to 239 are
  // reported; a mid grey of 128 is 64 away and passes.
  if (std::abs(shown.lightness() - kFace.lightness()) < 48)
    out.push_back({name, Quoted(text) + " is disabled in a colour (" + shown.name().toStdString() +
                             ") too close to the dialog's face"});
}

// The caption of a button, check box, radio button or group box, or a static text, against the
// room its control gives it.
void CheckText(QWidget* w, const std::string& name, std::vector<Finding>& out) {
  const QFontMetrics fm(w->font());
  // Only a need above the room is a finding; text that fits to the pixel passes.
  const auto tooWide = [&](const QString& text, int room) {
    const int need = fm.horizontalAdvance(text);
    if (need > room) out.push_back({name, Quoted(text) + " needs " + std::to_string(need) + " pixels, its control gives " + std::to_string(room)});
  };
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QString text = label->text();
    if (text.isEmpty()) return;
    CheckDisabledText(w, text, name, out);
    if (!label->wordWrap()) return tooWide(text, label->width());
    // The rectangle is practically unlimited in height, so only the label's width breaks the lines
    // and the result tells the height they really need. The width is compared too, because a
    // single word longer than a line cannot be wrapped and sticks out.
    const QRect needed = fm.boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text);
    if (needed.width() > label->width() || needed.height() > label->height())
      out.push_back({name, Quoted(text) + " takes " + std::to_string(needed.height()) + " pixels in lines of at most " +
                               std::to_string(label->width()) + " (" + std::to_string(fm.horizontalAdvance(text)) +
                               " in one line), its control gives " + std::to_string(label->width()) + " x " +
                               std::to_string(label->height())});
    return;
  }
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    // One average character's width is set aside at each end of the title.
    if (!box->title().isEmpty()) tooWide(box->title(), box->width() - 2 * fm.averageCharWidth());
    return;
  }
  auto* button = qobject_cast<QAbstractButton*>(w);
  if (!button || button->text().isEmpty()) return;
  // Buttons are measured without their mnemonic marks, which take no room on screen.
  const QString text = Shown(button->text());
  CheckDisabledText(w, text, name, out);
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    // The caption shares the control with the indicator and the gap after it: with 13 and 6 pixels
    // for these, a control 100 wide leaves 81 for text.
    const int indicator = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                          w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    return tooWide(text, w->width() - indicator);
  }
  tooWide(text, w->width() - 4);  // the push button's frame
}

// Every field of a tab-stop list starts at the same x in every row, and under its caption.
void CheckColumns(qthost::ListWidget* list, const std::string& name, std::vector<Finding>& out) {
  if (!list->usesTabStops()) return;
  std::map<size_t, int> column;  // field index -> x
  const auto take = [&](const QString& text, const std::string& row) {
    const std::vector<int> starts = list->fieldStarts(text);
    for (size_t k = 1; k < starts.size(); ++k) {
      // The first text that has a field k fixes its column, as emplace leaves an existing entry
      // alone. If the captions put field 1 at 80 and a row has it at 96, that row is reported and
      // 80 remains the measure for the rows after it.
      auto [at, fresh] = column.emplace(k, starts[k]);
      if (!fresh && at->second != starts[k])
        out.push_back({name, row + ": field " + std::to_string(k) + " starts at " + std::to_string(starts[k]) +
                                 ", the column at " + std::to_string(at->second)});
    }
  };
  // The captions go first so that they, when present, set the columns the rows are held to. Joined
  // with tabs, they are split into fields just as a row's text is.
  if (!list->captions().isEmpty()) take(list->captions().join('\t'), "the column captions");
  for (int i = 0; i < list->count(); ++i) take(list->item(i)->text(), "row " + std::to_string(i) + " " + Quoted(list->item(i)->text()));
}

// Tells which controls must have pixels of their own in their window surface; the blank and empty
// panel checks apply to these alone. An owner-drawn list counts only once it holds items, since an
// empty one has nothing to draw.
bool DrawnByProgram(HWND control) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(control, GWL_STYLE));
  switch (KindOfControl(control)) {
    case ControlKind::OwnerDrawButton: return true;
    case ControlKind::PushButton: return (style & BS_BITMAP) != 0;
    case ControlKind::ListBox:
      return (style & LBS_OWNERDRAWFIXED) && SendMessage(control, LB_GETCOUNT, 0, 0) > 0;
    default: return false;
  }
}

// Nothing was ever drawn into the control's window surface.
bool Blank(HWND control) {
  Surface* surface = GetWindowSurface(control, false);
  // A control without a surface counts as blank too.
  return !surface || (surface->counters().pixelsWritten == 0 && surface->counters().blits == 0);
}

// A large drawn control that shows next to nothing: nearly all of it one colour other than the
// dialog's face (an empty panel where a picture or text belongs).
bool EmptyPanel(HWND control) {
  constexpr int kLarge = 100;
  Surface* surface = GetWindowSurface(control, false);
  // Small controls are left out, as a plain icon or button may rightly be of one colour. The size
  // test also ensures that the colour count below is not empty when its largest entry is read.
  if (!surface || surface->width() < kLarge || surface->height() < kLarge) return false;
  std::map<std::uint32_t, long> counts;
  for (int y = 0; y < surface->height(); ++y)
    for (int x = 0; x < surface->width(); ++x) ++counts[surface->pixel(x, y) & 0xFFFFFF];
  const auto most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  const long all = static_cast<long>(surface->width()) * surface->height();
  // Integer form of "at least 99 percent": on a 100 x 100 surface 9900 pixels of one colour are a
  // finding, 9899 are not.
  return most->first != (kFace.rgb() & 0xFFFFFF) && most->second * 100 >= all * 99;
}

std::string PictureName(std::string name) {
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace

std::vector<Finding> CheckWindow(QtHost& host, HWND window, const std::string& name) {
  // Pending layouts and paints run first, so that geometry and surfaces are read in their current
  // state.
  QCoreApplication::processEvents();
  std::vector<Finding> out;
  RECT client{};
  GetClientRect(window, &client);
  std::vector<std::pair<std::string, QWidget*>> placed;  // the controls seen so far
  for (HWND child : GetChildren(window)) {
    QWidget* w = host.widgetOf(child);
    if (!w || !w->isVisibleTo(w->window())) continue;
    const std::string where = name + " control " + std::to_string(GetDlgCtrlID(child));
    // Two controls on top of each other (a group box frames others and is left out).
    if (!qobject_cast<QGroupBox*>(w)) {
      // Each control is compared with those before it, so a pair is reported once, under the later
      // control.
      for (const auto& [other, o] : placed)
        if (w->geometry().intersects(o->geometry()))
          out.push_back({where, "overlaps " + other});
      placed.push_back({"control " + std::to_string(GetDlgCtrlID(child)), w});
    }
    // A control the window's client area cuts (one wholly outside it is kept out of sight).
    const QRect inside(client.left, client.top, client.width(), client.height());
    // In a client area 200 wide, a control from 190 to 210 is reported, while one starting at 300
    // is not.
    if (w->geometry().intersects(inside) && !inside.contains(w->geometry()))
      out.push_back({where, "is cut by the edge of the window's client area"});
    CheckText(w, where, out);
    if (auto* list = dynamic_cast<qthost::ListWidget*>(w)) CheckColumns(list, where, out);
    if (DrawnByProgram(child) && Blank(child)) out.push_back({where, "owner-drawn control is blank"});
    else if (DrawnByProgram(child) && EmptyPanel(child)) out.push_back({where, "owner-drawn control is a large panel of one colour"});
  }
  return out;
}

Gallery::Gallery(QtHost& host, std::string program) : host_(host), program_(std::move(program)) {
  const char* keep = std::getenv("KX_KEEP_PICTURES");
  // A variable that is set but empty counts as not set.
  keep_ = keep && *keep;
  folder_ = keep_ ? std::string(keep)
                  : (std::filesystem::temp_directory_path() / ("kx_gallery_" + program_ + "_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder_);
  // Templates already registered at this point are remembered, and unshown() leaves them out. Only
  // those registered after the gallery is constructed have to be shown.
  for (const std::string& n : RegisteredDialogTemplateNames()) before_.insert(n);
}

Gallery::~Gallery() {
  std::error_code ignored;
  // A folder named by the environment is kept. The error code overload is used so that a failed
  // removal does not throw out of the destructor.
  if (!keep_) std::filesystem::remove_all(folder_, ignored);
}

void Gallery::capture(HWND window, const std::string& name) {
  const std::string path = folder_ + "/" + program_ + "_" + PictureName(name) + ".png";
  if (!host_.saveWindowPng(window, path)) findings_.push_back({name, "could not be saved to " + path});
  for (Finding& f : CheckWindow(host_, window, name)) findings_.push_back(std::move(f));
  // The name counts as shown even if saving failed; that failure is already a finding of its own.
  shown_.insert(name);
}

// Runs an opener whose modal loop blocks, and drives it from the host's idle hook. Each dialog is
// captured on its second idle turn, then presses the next id in `clicks`, which is expected to
// open another dialog; one with no click left, or that has pressed already, is ended. With clicks
// {10, 20}, A presses 10, B presses 20, C is ended, then B and A as control returns to them.
void Gallery::showDialog(const std::function<void()>& open, std::vector<int> clicks) {
  struct Seen {
    int turns = 0;
    bool pressed = false;
  };
  std::map<HWND, Seen> seen;
  size_t depth = 0;
  host_.setIdleHook([&](HWND modal) {
    // A message box instead of (or over) the dialog: what it says is a finding, and it is closed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      findings_.push_back({modal ? DialogTemplateName(modal) : std::string("?"), "message box: " + box->text().toStdString()});
      // The hook returns after one box, as closing it may change the widgets being walked; another
      // box waits for the next turn.
      box->reject();
      return;
    }
    if (!modal || DialogTemplateName(modal).empty()) return;
    Seen& d = seen[modal];
    // The first turn lets the dialog's paints (owner-drawn controls) run.
    if (d.turns++ == 1) capture(modal, DialogTemplateName(modal));
    if (d.turns < 2) return;
    // `depth` is shared by all dialogs of this call while `pressed` belongs to one, so each dialog
    // uses up at most one click.
    if (!d.pressed && depth < clicks.size()) {
      d.pressed = true;
      const int id = clicks[depth++];
      // Posted, not sent: a sent command would run the nested dialog's modal loop inside this
      // hook.
      PostMessage(modal, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                  static_cast<LPARAM>(GetDlgItem(modal, id)));
      return;
    }
    EndDialog(modal, 0);
  });
  open();
  // The hook refers to locals of this call, so it must be removed before they go out of scope.
  host_.setIdleHook({});
  // Every click should lead to one more dialog: two clicks must have shown three. Fewer means a
  // click opened nothing, more that a dialog came up unasked.
  if (seen.size() != clicks.size() + 1) findings_.push_back({"?", "a dialog opener showed " + std::to_string(seen.size()) + " dialogs"});
}

void Gallery::showWindow(HWND window, const std::string& name) { capture(window, name); }

// Meaningful only after all dialogs have been shown. Names are matched exactly as capture()
// recorded them.
std::vector<std::string> Gallery::unshown() const {
  std::vector<std::string> names;
  for (const std::string& n : RegisteredDialogTemplateNames())
    if (!shown_.count(n) && !before_.count(n)) names.push_back(n);
  return names;
}

}  // namespace ui::gallery
