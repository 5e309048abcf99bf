// Internal to the Qt host: the list box widget. Items of a list with LBS_USETABSTOPS show each
// tab-separated field at its tab stop (the stops the window model computes, in pixels), and a
// report-style list shows its column captions in a header above the rows at the same stops.
#pragma once

#include <QListWidget>
#include <QStringList>
#include <vector>

#include "ui/base/win_types.h"

namespace ui::qthost {

class ListWidget : public QListWidget {
 public:
  ListWidget(HWND hwnd, QWidget* parent);
  // Tab stops in pixels (empty: tabs are not expanded) and the column captions (empty: no header).
  void setColumns(std::vector<int> tabStops, QStringList captions);
  const std::vector<int>& tabStops() const { return stops_; }
  bool usesTabStops() const { return useStops_; }
  // Where each field of `text` starts, in pixels from the start of the item's text.
  std::vector<int> fieldStarts(const QString& text) const;
  // The header's captions and where they start (x in the list widget's coordinates).
  const QStringList& captions() const { return captions_; }
  int textLeft() const;  // x of the items' text in the list widget's coordinates

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  class Header;
  HWND hwnd_;
  bool useStops_;
  std::vector<int> stops_;
  QStringList captions_;
  Header* header_;
};

}  // namespace ui::qthost
