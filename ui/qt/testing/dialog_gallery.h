// The dialog gallery of the programs' tests: every dialog a program registers (and its main
// window) is shown under the Qt host with the program's own procedure, saved as a PNG and checked
// mechanically for what a user would see wrong: a static text, button caption or group title
// wider than its control in the font it is shown in, fields of a tab-stop list that do not start
// at the same x in every row (and under their column captions), an owner-drawn or bitmap control
// left blank or a large panel of one colour, a disabled caption in a colour the dialog's face
// hides, a control the window's edge cuts, two controls laid over each other. Pictures go to a temporary folder removed afterwards, or to the folder that
// KX_KEEP_PICTURES names, where they stay for a person to look at.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {
class QtHost;
}

namespace ui::gallery {

struct Finding {
  std::string window;  // the template's name, or the name given to a window
  std::string what;
  bool operator==(const Finding&) const = default;
};

// The checks above for one window as the host shows it now.
std::vector<Finding> CheckWindow(QtHost& host, HWND window, const std::string& name);

class Gallery {
 public:
  Gallery(QtHost& host, std::string program);
  ~Gallery();
  Gallery(const Gallery&) = delete;
  Gallery& operator=(const Gallery&) = delete;

  // Runs `open`, which shows one modal dialog of the program; once the dialog is up and painted
  // it is saved as "<program>_<template>.png", checked, and ended with 0 (as Cancel ends it).
  // With `clicks`, the first dialog's button clicks[0] is pressed instead of ending it, and the
  // dialog that opens then is shown the same way (with clicks[1] ...), before each is ended.
  void showDialog(const std::function<void()>& open, std::vector<int> clicks = {});
  // A window that is up already (a main window), saved as "<program>_<name>.png" and checked.
  void showWindow(HWND window, const std::string& name);

  const std::vector<Finding>& findings() const { return findings_; }
  const std::set<std::string>& shown() const { return shown_; }
  // Templates registered since the gallery began that no showDialog showed.
  std::vector<std::string> unshown() const;
  std::string folder() const { return folder_; }

 private:
  void capture(HWND window, const std::string& name);

  QtHost& host_;
  std::string program_;
  std::string folder_;
  bool keep_;
  std::vector<Finding> findings_;
  std::set<std::string> shown_;
  std::set<std::string> before_;  // registered before the gallery began
};

}  // namespace ui::gallery
