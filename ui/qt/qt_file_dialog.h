// The Qt host's open and save dialogs (QFileDialog). With a hook, the program's extra controls
// (the hook dialog's widget) are shown inside the dialog, typing is reported to the layer, the
// OK button carries the program's text, and the layer can close the dialog itself.
#pragma once

#include <functional>

#include "ui/window/host.h"

class QWidget;

namespace ui {

void ShowQtFileDialog(QWidget* owner, QWidget* hookWidget, const FileDialogRequest& request,
                      std::function<void(FileDialogResult)> done);
void CloseQtFileDialog(HWND fileDialog);

}  // namespace ui
