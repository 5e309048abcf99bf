// Qt file dialogs: filters, folder and name from the request; with a hook, the extra controls
// borrowed into the dialog's layout for as long as it is open and given back when it closes.
#include "ui/qt/qt_file_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <map>
#include <memory>

#include "ui/window/common_dialogs.h"
#include "ui/window/window.h"

namespace ui {
namespace {

// The hook's widget lives in its own frame; while the dialog is open it sits in the dialog.
struct Borrowed {
  // QPointer turns null when its widget is deleted, so giveBack does nothing for a hook widget
  // destroyed while the dialog was open.
  QPointer<QWidget> widget;
  QPointer<QWidget> home;
  // Must run before the dialog is deleted, or the hook widget would go with it as its child. A
  // second call finds no widget and does nothing.
  void giveBack() {
    if (widget && home) {
      widget->setParent(home);
      // setParent hides the widget it moves, so it has to be shown again in its frame.
      widget->show();
    }
    widget = nullptr;
  }
};

struct OpenDialog {
  QPointer<QFileDialog> dialog;
  std::shared_ptr<Borrowed> borrowed;
};

// Dialogs now open, by the request's fileDialog handle. An entry goes when the dialog finishes or
// is closed by handle, whichever is first.
std::map<HWND, OpenDialog>& OpenDialogs() {
  static auto* open = new std::map<HWND, OpenDialog>;
  return *open;
}

QStringList FiltersOf(const FileDialogRequest& request) {
  QStringList filters;
  for (const auto& [desc, patterns] : request.filters) {
    // Qt separates patterns by blanks: "Data" with "*.dat;*.txt" becomes "Data (*.dat *.txt)".
    QString p = QString::fromLatin1(patterns.c_str());
    p.replace(';', ' ');
    // Qt shows a filter as "text (patterns)": a text that already ends so is not given them twice.
    const QString text = QString::fromLatin1(desc.c_str());
    const QString withPatterns = " (" + p + ")";
    filters << (text.endsWith(withPatterns) ? text : text + withPatterns);
  }
  return filters;
}

// Never returns null: without a hook widget or a grid layout the result is empty, and its giveBack
// does nothing.
std::shared_ptr<Borrowed> BorrowHook(QFileDialog* dialog, QWidget* hookWidget, HWND hookDialog) {
  auto borrowed = std::make_shared<Borrowed>();
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  if (!hookWidget || !grid) return borrowed;
  borrowed->widget = hookWidget;
  // Read before addWidget, which makes the dialog the widget's parent.
  borrowed->home = hookWidget->parentWidget();
  RECT r;
  GetClientRect(hookDialog, &r);
  hookWidget->setMinimumSize(r.width(), r.height());
  // rowCount() is one past the last row, so the widget gets a new row across all columns.
  grid->addWidget(hookWidget, grid->rowCount(), 0, 1, grid->columnCount());
  hookWidget->show();
  return borrowed;
}

}  // namespace

void ShowQtFileDialog(QWidget* owner, QWidget* hookWidget, const FileDialogRequest& request,
                      std::function<void(FileDialogResult)> done) {
  QStringList filters = FiltersOf(request);
  auto* dialog = new QFileDialog(owner, QString::fromLatin1(request.title.c_str()),
                                 QString::fromStdString(request.initialFolder));
  // Set before BorrowHook, which needs the grid layout of Qt's own dialog.
  if (request.hookDialog) dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setNameFilters(filters);
  // filterIndex counts from 1; 0 or a number past the list leaves Qt's own choice.
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
    dialog->selectNameFilter(filters[request.filterIndex - 1]);
  }
  if (!request.fileName.empty()) dialog->selectFile(QString::fromStdString(request.fileName));
  if (!request.okText.empty()) {
    dialog->setLabelText(QFileDialog::Accept, QString::fromLatin1(request.okText.c_str()));
  }
  auto borrowed = BorrowHook(dialog, hookWidget, request.hookDialog);
  HWND fileDialog = request.fileDialog;
  if (fileDialog) {
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) {
      // textEdited reports only the user's typing, not names set by code such as selectFile.
      QObject::connect(name, &QLineEdit::textEdited, name, [fileDialog](const QString& text) {
        FileDialogNameTyped(fileDialog, text.toStdString());
      });
    }
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [fileDialog](const QString& folder) {
      FileDialogFolderChanged(fileDialog, folder.toStdString() + "/");
    });
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (request.showHelp && buttons) {
      QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
      QObject::connect(help, &QPushButton::clicked, dialog, [fileDialog] { FileDialogHelpPressed(fileDialog); });
    }
    OpenDialogs()[fileDialog] = OpenDialog{dialog, borrowed};
  }
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done, filters, borrowed, fileDialog](int accepted) {
    FileDialogResult r;
    r.ok = accepted == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    if (r.ok) r.path = dialog->selectedFiles().first().toStdString();
    // Back to counting from 1: the third filter is found at 2 and gives 3. One not found gives -1,
    // so 0, which becomes 1.
    r.filterIndex = static_cast<int>(filters.indexOf(dialog->selectedNameFilter())) + 1;
    if (r.filterIndex < 1) r.filterIndex = 1;
    borrowed->giveBack();
    if (fileDialog) OpenDialogs().erase(fileDialog);
    // Deletion waits for the event loop, as the dialog is still emitting this signal.
    dialog->deleteLater();
    done(r);
  });
  dialog->open();
}

void CloseQtFileDialog(HWND fileDialog) {
  auto it = OpenDialogs().find(fileDialog);
  if (it == OpenDialogs().end()) return;
  // The copy keeps the borrowed widget and dialog reachable after the entry is erased.
  OpenDialog open = it->second;
  OpenDialogs().erase(it);
  open.borrowed->giveBack();
  if (open.dialog) {
    // Without this connection, closing by handle does not call the request's done.
    QObject::disconnect(open.dialog, &QFileDialog::finished, nullptr, nullptr);
    open.dialog->hide();
    open.dialog->deleteLater();
  }
}

}  // namespace ui
