// PAIRVIEW's application: the start (command line, driver library, the check that an acquisition
// runs, settings), the frame with its menus, tool row, status line, "Always On Top" and minimum
// size, the registered messages KivrelUpdate and KivrelExit, printing, and the exit that writes
// the settings (also when the session ends).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addons/framework/doc_view.h"
#include "addons/xyview/xy_document.h"
#include "addons/xyview/xy_view.h"
#include "ui/window/print_dialog.h"

namespace kx::xy {

inline constexpr char kNoAcquisition[] = "You must start Kivrel Acquisition Software first before XY Viewer";
inline constexpr char kFrameClass[] = "PairviewFrame";
inline constexpr ui::UINT kTopMostItem = 101;

struct XyApp {
  XySettings settings;
  XySettings written;  // the settings as the profile holds them since the start or the last write
  StartChoice choice;
  std::unique_ptr<XyDriver> driver;
  bool started = false;
  std::unique_ptr<XyDoc> doc;
  std::unique_ptr<XyView> view;
  std::unique_ptr<addons::Frame> frame;
  addons::CommandTable commands;
  bool topMost = false;
  std::shared_ptr<ui::PrinterSetup> printer;
};

// The start; false ends the program (its message was shown). `driver`: a driver to use instead
// of binding the library (tests).
bool XyInitInstance(XyApp& app, const std::vector<std::string>& arguments, std::unique_ptr<XyDriver> driver = nullptr);
// The exit step: the settings are written when the start succeeded.
void XySaveSettings(XyApp& app);
// After a command: settings that changed are written at once, so that a viewer that is killed
// or crashes starts again with what the user set.
void XyKeepChangedSettings(XyApp& app);
// Prints the plot on the chosen printer.
void PrintPlot(XyApp& app);
// The whole program: start, message loop, exit; the exit code.
int RunPairview(const std::vector<std::string>& arguments);

}  // namespace kx::xy
