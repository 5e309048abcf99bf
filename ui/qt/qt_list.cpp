// The list box widget of the Qt host (see qt_list.h): a delegate that places the fields of an
// item at the tab stops, and the column header of report-style lists.
#include "ui/qt/qt_list.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include "ui/window/controls.h"

namespace ui::qthost {
namespace {

// Draws tab-separated list rows and a caption header whose columns line up, because both take
// their offsets from fieldStarts and add the same margin. setColumns stores the stops and
// captions, reserves a strip above the viewport and has resizeEvent place the header in it. The
// tab-aware delegate is installed only for lists with LBS_USETABSTOPS.
constexpr int kTextMargin = 2;  // between the item's left edge and its text

// Paints an item's fields at the list's tab stops.
class TabbedDelegate : public QStyledItemDelegate {
 public:
  explicit TabbedDelegate(ListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    // With the text removed the style draws just the item's background and decorations; otherwise
    // the raw text would show beneath the fields.
    o.text.clear();
    const QWidget* w = o.widget;
    QStyle* style = w ? w->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    const bool selected = o.state & QStyle::State_Selected;
    p->save();
    p->setFont(o.font);
    p->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QStringList fields = text.split('\t');
    // Both splits use the tab, so there is one start per field and the lookups below stay in
    // range, even for empty text.
    const std::vector<int> starts = list_->fieldStarts(text);
    const int left = o.rect.left() + kTextMargin;
    for (int i = 0; i < fields.size(); ++i) {
      const int x = left + starts[static_cast<size_t>(i)];
      // A field ends where the next begins, so long text is cut off instead of overlapping; the
      // last one runs to the item's edge.
      const int right = i + 1 < fields.size() ? left + starts[static_cast<size_t>(i) + 1] : o.rect.right();
      p->drawText(QRect(x, o.rect.top(), std::max(0, right - x), o.rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  fields[i]);
    }
    p->restore();
  }

 private:
  ListWidget* list_;
};

}  // namespace

// The column captions, each at the start of its column.
class ListWidget::Header : public QWidget {
 public:
  explicit Header(ListWidget* list) : QWidget(list), list_(list) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, height() - 1, width(), height() - 1);
    p.setPen(palette().color(QPalette::ButtonText));
    const QString joined = list_->captions().join('\t');
    const std::vector<int> starts = list_->fieldStarts(joined);
    // textLeft is in the list's coordinates; subtracting the header's own x converts it to the
    // header's.
    const int left = list_->textLeft() - x();
    for (int i = 0; i < list_->captions().size(); ++i) {
      const int at = left + starts[static_cast<size_t>(i)];
      if (i > 0) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(at - kTextMargin - 1, 2, at - kTextMargin - 1, height() - 3);
        p.setPen(palette().color(QPalette::ButtonText));
      }
      p.drawText(QRect(at, 0, width() - at, height()), Qt::AlignLeft | Qt::AlignVCenter, list_->captions()[i]);
    }
  }

 private:
  ListWidget* list_;
};

// The style is read once here, so useStops_ and the delegate stay fixed for the widget's life.
ListWidget::ListWidget(HWND hwnd, QWidget* parent)
    : QListWidget(parent), hwnd_(hwnd), useStops_(GetWindowLongPtr(hwnd, GWL_STYLE) & LBS_USETABSTOPS),
      header_(new Header(this)) {
  header_->hide();
  if (useStops_) setItemDelegate(new TabbedDelegate(this));
}

void ListWidget::setColumns(std::vector<int> tabStops, QStringList captions) {
  // Compared before the moves below overwrite the old values; an unchanged call skips the layout
  // and repaint.
  const bool changed = tabStops != stops_ || captions != captions_;
  stops_ = std::move(tabStops);
  captions_ = std::move(captions);
  if (!changed) return;
  const int headerHeight = captions_.isEmpty() ? 0 : fontMetrics().height() + 4;
  setViewportMargins(0, headerHeight, 0, 0);
  header_->setVisible(headerHeight > 0);
  // The widget's size has not changed, so the handler is called directly to fit the header to the
  // new margin.
  QResizeEvent e(size(), size());
  resizeEvent(&e);
  viewport()->update();
}

std::vector<int> ListWidget::fieldStarts(const QString& text) const {
  std::vector<int> starts{0};
  const QStringList fields = text.split('\t');
  int x = 0;
  // The last field's width is not needed. Without stops, fields 30 and 20 pixels wide and a
  // 12-pixel gap give starts 0, 42 and 74.
  for (int i = 0; i + 1 < fields.size(); ++i) {
    x += fontMetrics().horizontalAdvance(fields[i]);
    x = useStops_ ? NextListTabStop(x, stops_) : x + fontMetrics().horizontalAdvance(QStringLiteral("    "));
    starts.push_back(x);
  }
  return starts;
}

int ListWidget::textLeft() const { return viewport()->geometry().left() + kTextMargin; }

void ListWidget::resizeEvent(QResizeEvent* e) {
  QListWidget::resizeEvent(e);
  const QRect view = viewport()->geometry();
  // The header fills the strip between the frame and the viewport: a frame of 1 and a top margin
  // of 20 put it at y 1 with height 20.
  header_->setGeometry(view.left(), frameWidth(), view.width(), view.top() - frameWidth());
}

}  // namespace ui::qthost
