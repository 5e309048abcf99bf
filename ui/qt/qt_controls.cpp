// Dialog controls as Qt widgets: creation, user input into the control model, and sync of the
// model back into the widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/qt/qt_list.h"
#include "ui/qt/qt_widgets.h"
#include "ui/window/window.h"

namespace ui::qthost {
namespace {

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }

// "&File" shows as "File" in a label; "&&" is a plain "&".
QString LabelText(const std::string& text) {
  QString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += QChar::fromLatin1(text[i]);
  }
  return out;
}

QString TabsToSpaces(const std::string& text) {
  QString s = QString::fromLatin1(text.c_str());
  s.replace('\t', "    ");
  return s;
}

// Keys typed into an edit field go through the control's window procedure (its hooks, text
// limit and the dialog keys), never straight into the Qt widget.
class EditKeyFilter : public QObject {
 public:
  EditKeyFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      PostKey(hwnd_, static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
      return true;
    }
    if (e->type() == QEvent::FocusIn && !Syncing() && GetFocus() != hwnd_) SetFocus(hwnd_);
    return false;
  }

 private:
  HWND hwnd_;
};

std::vector<std::string> ItemsOf(HWND hwnd, bool combo) {
  const UINT count = combo ? UINT{CB_GETCOUNT} : UINT{LB_GETCOUNT};
  const UINT length = combo ? UINT{CB_GETLBTEXTLEN} : UINT{LB_GETTEXTLEN};
  const UINT get = combo ? UINT{CB_GETLBTEXT} : UINT{LB_GETTEXT};
  int n = static_cast<int>(SendMessage(hwnd, count, 0, 0));
  std::vector<std::string> items;
  // Items of an owner-drawn list without strings are values of the program, not texts.
  DWORD style = StyleOf(hwnd);
  if (!combo && (style & LBS_OWNERDRAWFIXED) && !(style & LBS_HASSTRINGS)) {
    return std::vector<std::string>(static_cast<size_t>(std::max(n, 0)));
  }
  for (int i = 0; i < n; ++i) {
    LRESULT len = SendMessage(hwnd, length, static_cast<WPARAM>(i), 0);
    std::string text(static_cast<size_t>(std::max<LRESULT>(len, 0)) + 1, '\0');
    SendMessage(hwnd, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(len, 0)));
    items.push_back(text);
  }
  return items;
}

QWidget* MakeButton(HWND hwnd, ControlKind kind, QWidget* parent) {
  QAbstractButton* b = nullptr;
  if (kind == ControlKind::CheckBox) b = new QCheckBox(parent);
  else if (kind == ControlKind::RadioButton) {
    auto* r = new QRadioButton(parent);
    r->setAutoExclusive(false);  // the control model checks and unchecks the group
    b = r;
  } else {
    b = new QPushButton(parent);
  }
  QObject::connect(b, &QAbstractButton::clicked, b, [hwnd, kind, b] {
    if (Syncing()) return;
    UserClick(hwnd);
    if (IsWindow(hwnd)) SyncControl(hwnd, kind, b);
  });
  return b;
}

QWidget* MakeList(HWND hwnd, QWidget* parent) {
  auto* list = new ListWidget(hwnd, parent);
  QObject::connect(list, &QListWidget::currentRowChanged, list, [hwnd](int row) {
    if (!Syncing() && row >= 0) UserSelect(hwnd, row);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [hwnd, list](QListWidgetItem* item) {
    if (!Syncing()) UserSelect(hwnd, list->row(item), true);
  });
  return list;
}

QWidget* MakeCombo(HWND hwnd, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  QObject::connect(combo, &QComboBox::activated, combo, [hwnd](int index) {
    if (!Syncing() && index >= 0) UserSelect(hwnd, index);
  });
  return combo;
}

QWidget* MakeScrollBar(HWND hwnd, QWidget* parent) {
  auto* bar = new QScrollBar((StyleOf(hwnd) & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
  ConnectScrollBar(bar, GetParent(hwnd), static_cast<LPARAM>(hwnd));
  return bar;
}

// Controls whose looks the program or the control itself draws show their window surface.
bool ShowsOwnPixels(HWND hwnd, ControlKind kind) {
  DWORD style = StyleOf(hwnd);
  return kind == ControlKind::OwnerDrawButton ||
         (kind == ControlKind::PushButton && (style & BS_BITMAP)) ||
         (kind == ControlKind::ListBox && (style & LBS_OWNERDRAWFIXED));
}

}  // namespace

void ConnectScrollBar(QScrollBar* bar, HWND target, LPARAM from) {
  const auto post = [bar, target, from](WPARAM code, int pos) {
    const UINT msg = bar->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    PostMessage(target, msg, MAKEWPARAM(static_cast<unsigned>(code), static_cast<unsigned>(pos)), from);
  };
  // The position the program holds: the thumb shows it except while the person drags it.
  const auto programPosition = [bar, target, from] {
    if (from) return GetScrollPos(static_cast<HWND>(from), SB_CTL);
    return GetScrollPos(target, bar->orientation() == Qt::Vertical ? SB_VERT : SB_HORZ);
  };
  QObject::connect(bar, &QScrollBar::actionTriggered, bar, [bar, post, programPosition](int action) {
    if (Syncing()) return;
    struct Map { int qt; WPARAM code; };
    static constexpr Map kActions[] = {
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP}, {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},   {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
        {QAbstractSlider::SliderMove, SB_THUMBTRACK},      {QAbstractSlider::SliderToMinimum, SB_TOP},
        {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    for (const auto& a : kActions) {
      if (a.qt == action) post(a.code, a.code == SB_THUMBTRACK ? bar->sliderPosition() : 0);
    }
    // A step moves the thumb only when the program sets the new position (it then follows).
    if (action != QAbstractSlider::SliderMove) bar->setSliderPosition(programPosition());
  });
  // Letting go of the thumb ends the drag where it is; the thumb then shows the program's position.
  QObject::connect(bar, &QScrollBar::sliderReleased, bar, [bar, post, programPosition] {
    if (Syncing()) return;
    post(SB_THUMBPOSITION, bar->sliderPosition());
    SyncGuard guard;
    bar->setValue(programPosition());
  });
}

QWidget* CreateControlWidget(HWND hwnd, ControlKind kind, QWidget* parent) {
  if (ShowsOwnPixels(hwnd, kind)) return new Canvas(hwnd, parent, false);
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::OwnerDrawButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: return MakeButton(hwnd, kind, parent);
    case ControlKind::GroupBox: return new QGroupBox(parent);
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      edit->installEventFilter(new EditKeyFilter(hwnd, edit));
      return edit;
    }
    case ControlKind::Static: {
      // Static texts wrap at word boundaries and start at the top, as the window model lays
      // them out; SS_CENTER and SS_RIGHT align each line.
      auto* label = new QLabel(parent);
      const DWORD align = StyleOf(hwnd) & 0x1F;
      label->setWordWrap(align <= SS_RIGHT);
      label->setAlignment(Qt::AlignTop | (align == SS_CENTER  ? Qt::AlignHCenter
                                          : align == SS_RIGHT ? Qt::AlignRight
                                                              : Qt::AlignLeft));
      label->setContentsMargins(0, 0, 0, 0);
      label->setIndent(0);
      return label;
    }
    case ControlKind::ListBox: return MakeList(hwnd, parent);
    case ControlKind::ComboBox: return MakeCombo(hwnd, parent);
    case ControlKind::ScrollBar: return MakeScrollBar(hwnd, parent);
    case ControlKind::Progress: return new QProgressBar(parent);
    case ControlKind::None: break;
  }
  return new Canvas(hwnd, parent, false);
}

void SyncControl(HWND hwnd, ControlKind kind, QWidget* widget, bool damageOnly) {
  SyncGuard guard;
  if (dynamic_cast<Canvas*>(widget)) {
    if (!damageOnly) widget->update();
    return;
  }
  std::string text = GetWindowText(hwnd);
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::OwnerDrawButton: {
      auto* b = static_cast<QPushButton*>(widget);
      b->setText(QString::fromLatin1(text.c_str()));
      b->setDefault((StyleOf(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      // A button held down by the program (BM_SETSTATE) shows pressed. Only a change of that
      // state is passed on, so that a sync while the mouse holds the button keeps Qt's press.
      const bool pushed = SendMessage(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED;
      if (b->property("kxPushed").toBool() != pushed) {
        b->setProperty("kxPushed", pushed);
        b->setDown(pushed);
      }
      break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
      auto* b = static_cast<QAbstractButton*>(widget);
      b->setText(QString::fromLatin1(text.c_str()));
      b->setChecked(SendMessage(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    }
    case ControlKind::GroupBox: static_cast<QGroupBox*>(widget)->setTitle(LabelText(text)); break;
    case ControlKind::Static: static_cast<QLabel*>(widget)->setText(LabelText(text)); break;
    case ControlKind::Edit: {
      auto* e = static_cast<QLineEdit*>(widget);
      if (e->text() != QString::fromLatin1(text.c_str())) e->setText(QString::fromLatin1(text.c_str()));
      e->setEchoMode(SendMessage(hwnd, EM_GETPASSWORDCHAR, 0, 0) ? QLineEdit::Password : QLineEdit::Normal);
      e->setReadOnly(StyleOf(hwnd) & ES_READONLY);
      LRESULT sel = SendMessage(hwnd, EM_GETSEL, 0, 0);
      int a = LOWORD(static_cast<uintptr_t>(sel));
      int b = HIWORD(static_cast<uintptr_t>(sel));
      if (a == b) e->setCursorPosition(a);
      else e->setSelection(a, b - a);
      break;
    }
    case ControlKind::ListBox: {
      auto* list = static_cast<ListWidget*>(widget);
      QStringList captions;
      for (const auto& c : GetListColumnCaptions(hwnd)) captions << QString::fromLatin1(c.c_str());
      list->setColumns(list->usesTabStops() ? GetListTabStops(hwnd) : std::vector<int>{}, captions);
      // Tab stops place the fields (the list's delegate); without them a tab is a few blanks.
      const auto shown = [list](const std::string& t) {
        return list->usesTabStops() ? QString::fromLatin1(t.c_str()) : TabsToSpaces(t);
      };
      auto items = ItemsOf(hwnd, false);
      bool same = list->count() == static_cast<int>(items.size());
      for (int i = 0; same && i < list->count(); ++i) same = list->item(i)->text() == shown(items[static_cast<size_t>(i)]);
      if (!same) {
        list->clear();
        for (const auto& t : items) list->addItem(shown(t));
      }
      list->setCurrentRow(static_cast<int>(SendMessage(hwnd, LB_GETCURSEL, 0, 0)));
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = static_cast<QComboBox*>(widget);
      auto items = ItemsOf(hwnd, true);
      bool same = combo->count() == static_cast<int>(items.size());
      for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == QString::fromLatin1(items[static_cast<size_t>(i)].c_str());
      if (!same) {
        combo->clear();
        for (const auto& t : items) combo->addItem(QString::fromLatin1(t.c_str()));
      }
      combo->setCurrentIndex(static_cast<int>(SendMessage(hwnd, CB_GETCURSEL, 0, 0)));
      // Without a chosen item the box shows its own text ("Select a device").
      combo->setPlaceholderText(QString::fromLatin1(GetWindowText(hwnd).c_str()));
      break;
    }
    case ControlKind::ScrollBar: {
      auto* bar = static_cast<QScrollBar*>(widget);
      int lo = 0, hi = 0;
      GetScrollRange(hwnd, SB_CTL, &lo, &hi);
      bar->setRange(lo, hi);
      bar->setValue(GetScrollPos(hwnd, SB_CTL));
      break;
    }
    case ControlKind::Progress: {
      auto* bar = static_cast<QProgressBar*>(widget);
      bar->setRange(static_cast<int>(SendMessage(hwnd, PBM_GETRANGE, TRUE, 0)),
                    static_cast<int>(SendMessage(hwnd, PBM_GETRANGE, FALSE, 0)));
      bar->setValue(static_cast<int>(SendMessage(hwnd, PBM_GETPOS, 0, 0)));
      break;
    }
    case ControlKind::None: widget->update(); break;
  }
}

}  // namespace ui::qthost
