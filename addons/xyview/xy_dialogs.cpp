// PAIRVIEW's dialog templates and procedures.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "addons/framework/data_exchange.h"
#include "addons/xyview/xy_dialogs.h"
#include "addons/xyview/xy_tool_images.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/controls.h"
#include "ui/window/messages.h"

namespace kx::xy {
namespace {

using ui::DialogItemTemplate;
using ui::RECT;

// Builds the viewer's modal dialogs and carries their values between the settings and the
// controls. Each Run function first makes sure the templates are registered, then copies the
// current values into locals, binds them to control ids in an exchange callback and hands a
// DataDialog to RunDataDialog. The locals go back to the settings or the caller's variables only
// after IDOK, so Cancel leaves those as they were; the Full Range button is the exception and
// writes at once. Templates and callbacks meet only through the control ids, so an id has to
// change in both places together.
constexpr char kCaption[] = "Kivrel XY Viewer";

ui::DWORD Visible(ui::DWORD style = 0) { return ui::DWORD{ui::WS_VISIBLE} | style; }
DialogItemTemplate Label(const std::string& text, RECT r) { return {-1, "Static", text, r, Visible(), 0}; }
// ES_AUTOHSCROLL lets the text run past the width of the box, so a narrow field can still take a
// long number.
DialogItemTemplate Edit(int id, RECT r, int limit = 0) {
  return {id, "Edit", "", r, Visible(ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL), limit};
}
DialogItemTemplate Button(int id, const std::string& text, RECT r, ui::DWORD style = ui::BS_PUSHBUTTON) {
  return {id, "Button", text, r, Visible(ui::WS_TABSTOP | style), 0};
}
// The pair takes 110 units across: OK starts at x, and Cancel starts 60 further right, which
// leaves a gap of 10.
void OkCancel(std::vector<DialogItemTemplate>& items, int x, int y) {
  items.push_back(Button(ui::IDOK, "OK", RECT{x, y, x + 50, y + 14}, ui::BS_DEFPUSHBUTTON));
  items.push_back(Button(ui::IDCANCEL, "Cancel", RECT{x + 60, y, x + 110, y + 14}));
}
// A name that is already registered is left alone, which is what allows RegisterTemplates to run
// again at each dialog's opening. The first registration of a name therefore wins, and a later one
// with other items has no effect.
void Register(const std::string& name, const std::string& caption, RECT r, std::vector<DialogItemTemplate> items) {
  if (ui::FindDialogTemplate(name)) return;
  ui::RegisterDialogTemplate({name, caption, r, ui::DWORD{ui::WS_POPUP} | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME,
                              std::move(items)});
}

// Registers the templates of all the dialogs, whichever one is about to open. The ids used here
// have to be the ones the exchange and command callbacks below use.
void RegisterTemplates() {
  // The icon is an owner-drawn button, so its painting arrives as WM_DRAWITEM in RunAboutDialog.
  // It is built without the Button helper because that would add WS_TABSTOP and make the picture a
  // keyboard stop.
  Register(kAboutBox, "About  XY Viewer", RECT{0, 0, 200, 60},
           {{kAboutIcon, "Button", "", RECT{10, 8, 30, 28}, Visible(ui::BS_OWNERDRAW), 0},
            Label("Kivrel XY Viewer  2.0", RECT{40, 10, 180, 20}),
            Button(ui::IDOK, "OK", RECT{140, 36, 190, 50}, ui::BS_DEFPUSHBUTTON)});
  {
    std::vector<DialogItemTemplate> items = {
        Label("The first group is the principal one, and it must be enabled.  Group 2, 3 and 4 are assumed to have "
              "the same calibration as group 1. To disable a group, select the same channel for both X and Y "
              "variables.",
              RECT{8, 4, 232, 40}),
        Label("Group", RECT{8, 44, 40, 54}), Label("X variable", RECT{50, 44, 110, 54}),
        Label("Y variable", RECT{120, 44, 180, 54})};
    for (std::size_t g = 0; g < kGroups; ++g) {
      // Rows are 16 units apart: the edits of the four groups start at 56, 72, 88 and 104, which
      // leaves the depth field at 124 clear of the last one.
      const int row = 16 * static_cast<int>(g);
      items.push_back(Label(std::to_string(g + 1), RECT{8, 58 + row, 40, 68 + row}));
      items.push_back(Edit(kChannelX[g], RECT{50, 56 + row, 110, 68 + row}));
      items.push_back(Edit(kChannelY[g], RECT{120, 56 + row, 180, 68 + row}));
    }
    items.push_back(Label("Depth of Plotter (Samples)", RECT{8, 126, 110, 136}));
    items.push_back(Edit(kDepthEdit, RECT{120, 124, 180, 136}));
    OkCancel(items, 60, 146);
    Register(kChannelBox, "Channel Selection", RECT{0, 0, 240, 168}, std::move(items));
  }
  {
    // Column heads over the four fields of a line; each row is headed by its group and line.
    std::vector<DialogItemTemplate> items = {
        Label("X Unit:", RECT{8, 4, 40, 14}), Edit(kXUnitEdit, RECT{42, 2, 90, 14}),
        Label("Y Unit:", RECT{100, 4, 132, 14}), Edit(kYUnitEdit, RECT{134, 2, 182, 14}),
        Label("Group", RECT{8, 22, 34, 32}), Label("Line", RECT{36, 22, 56, 32})};
    const char* heads[4] = {"Start X", "Start Y", "End X", "End Y"};
    for (int f = 0; f < 4; ++f) items.push_back(Label(heads[f], RECT{60 + f * 50, 22, 106 + f * 50, 32}));
    for (int g = 0; g < 4; ++g)
      for (int l = 0; l < 4; ++l) {
        // Lines are 14 units apart with 4 more between groups. The last one (g = 3, l = 3) starts
        // at 34 + 15 * 14 + 12 = 256 and ends at 268, just above the buttons at 276.
        const int y = 34 + (g * 4 + l) * 14 + g * 4;
        // The group number stands only beside the group's first line.
        if (l == 0) items.push_back(Label(std::to_string(g + 1), RECT{8, y + 2, 34, y + 12}));
        items.push_back(Label(std::to_string(l + 1), RECT{36, y + 2, 56, y + 12}));
        for (int f = 0; f < 4; ++f) {
          const int x = 60 + f * 50;
          // The ids come from LimitControl because those of the first group do not run in order.
          // Its results skip 1011 and 1020, which the two unit fields of this dialog occupy.
          items.push_back(Edit(LimitControl(g, l, f), RECT{x, y, x + 46, y + 12}));
        }
      }
    OkCancel(items, 90, 276);
    Register(kLimitLinesBox, "Limit Lines (For the first group)", RECT{0, 0, 268, 298}, std::move(items));
  }
  {
    std::vector<DialogItemTemplate> items;
    for (int k = 0; k < kColourButtons; ++k) {
      // Eight buttons to a row, 22 units apart: button 9 falls in the second row, second column,
      // at x = 30, y = 30.
      const int x = 8 + (k % 8) * 22, y = 8 + (k / 8) * 22;
      items.push_back(Button(kFirstColourButton + k, "", RECT{x, y, x + 18, y + 18}, ui::BS_OWNERDRAW));
    }
    OkCancel(items, 40, 60);
    Register(kColourBox, "Select Color", RECT{0, 0, 190, 80}, std::move(items));
  }
  // The X column, then the Y column; the row captions stand left of both.
  Register(kViewAreaBox, "Default View Area For First Group", RECT{0, 0, 200, 82},
           {Label("X", RECT{8, 4, 48, 14}), Edit(kXUnitEdit, RECT{52, 2, 110, 14}),
            Label("Maximum", RECT{8, 20, 48, 30}), Edit(kXMaxEdit, RECT{52, 18, 110, 30}),
            Label("Minimum", RECT{8, 36, 48, 46}), Edit(kXMinEdit, RECT{52, 34, 110, 46}),
            Label("Y", RECT{118, 4, 130, 14}), Edit(kYUnitEdit, RECT{132, 2, 190, 14}),
            Edit(kYMaxEdit, RECT{132, 18, 190, 30}), Edit(kYMinEdit, RECT{132, 34, 190, 46}),
            Button(kFullRange, "Full Range", RECT{8, 60, 70, 74}),
            Button(ui::IDOK, "OK", RECT{80, 60, 130, 74}, ui::BS_DEFPUSHBUTTON),
            Button(ui::IDCANCEL, "Cancel", RECT{140, 60, 190, 74})});
  // The ids 1030 and 1031 also occur among the limit-line fields. That does no harm, since a
  // control id needs to be unique only within its own dialog.
  Register(kGridSetupBox, "Grid Setup", RECT{0, 0, 200, 70},
           {Label("Number of Major Grids in X Axis", RECT{8, 6, 140, 16}), Edit(kGridXEdit, RECT{144, 4, 190, 16}),
            Label("Number of Major Grids in Y Axis", RECT{8, 24, 140, 34}), Edit(kGridYEdit, RECT{144, 22, 190, 34}),
            Button(ui::IDOK, "OK", RECT{40, 46, 90, 60}, ui::BS_DEFPUSHBUTTON),
            Button(ui::IDCANCEL, "Cancel", RECT{100, 46, 150, 60})});
  // The limit of 64 characters is given here and again in RunRemarksDialog's exchange; the two
  // have to stay equal.
  Register(kRemarksBox, "Remarks on Prints", RECT{0, 0, 260, 80},
           {Edit(kFirstRemarkEdit, RECT{8, 4, 250, 16}, 64), Edit(kFirstRemarkEdit + 1, RECT{8, 20, 250, 32}, 64),
            Edit(kFirstRemarkEdit + 2, RECT{8, 36, 250, 48}, 64),
            Button(ui::IDOK, "OK", RECT{70, 58, 120, 72}, ui::BS_DEFPUSHBUTTON),
            Button(ui::IDCANCEL, "Cancel", RECT{130, 58, 180, 72})});
}

}  // namespace

// Works on a copy of the channels as the user numbers them, and lets StoreChannels check and
// convert them back after OK. A refusal also returns false, with the settings unchanged.
bool RunChannelDialog(ui::HWND owner, XyDoc& doc) {
  RegisterTemplates();
  XySettings& s = doc.settings();
  ChannelFields f = ShownChannels(s, doc.ZeroBasedChannels());
  addons::DataDialog d;
  d.templateName = kChannelBox;
  d.caption = kCaption;
  // The callback holds f by reference, which is sound because f outlives the modal call. The first
  // group's X has an upper bound of its own, unlike the other channel fields.
  d.exchange = [&f](addons::DataExchange& dx) {
    dx.integer(kChannelX[0], f.x[0], 0, kMaxFirstXChannel);
    dx.integer(kChannelY[0], f.y[0], 0, kMaxChannel);
    dx.integer(kDepthEdit, f.depth, 16, 2048);
    for (std::size_t g = 1; g < kGroups; ++g) {
      dx.integer(kChannelX[g], f.x[g], 0, kMaxChannel);
      dx.integer(kChannelY[g], f.y[g], 0, kMaxChannel);
    }
  };
  if (addons::RunDataDialog(d, owner) != ui::IDOK) return false;
  // The numbering base has to be the one ShownChannels used, or the channels would shift by one.
  // Counting from 1, fields 1 and 2 are stored as 0 and 1. Equal X and Y in the first group are
  // tested first, so 0 and 0 gives the message about equal channels.
  const std::string refusal = StoreChannels(f, doc.ZeroBasedChannels(), s);
  // The dialog has already closed here and is not opened again, so the user's entries are gone
  // after the message.
  if (!refusal.empty()) {
    if (doc.showMessage) doc.showMessage(refusal, false);
    return false;
  }
  // Has to follow StoreChannels, so that the configuration is read with the new channels in the
  // settings.
  doc.ReadConfiguration();
  return true;
}

// Edits one of two sets of lines. With UseTemplate the values are kept as typed; otherwise the
// settings hold raw values, which are converted for display and back again after OK.
bool RunLimitLinesDialog(ui::HWND owner, XyDoc& doc) {
  RegisterTemplates();
  doc.RefreshHeader();
  XySettings& s = doc.settings();
  std::array<std::array<double, 4>, kLimitLines> v{};
  std::string xUnit = s.UseTemplate ? s.TemplateX : doc.XChannel(0).unit;
  std::string yUnit = s.UseTemplate ? s.TemplateY : doc.YChannel(0).unit;
  // The order start X, start Y, end X, end Y is also LimitControl's field order. The flag passed
  // to the conversions is true for an X value and false for a Y value.
  for (std::size_t i = 0; i < kLimitLines; ++i) {
    if (s.UseTemplate) {
      const TemplateLimit& t = s.TemplateLimits[i];
      v[i] = {t.sx, t.sy, t.ex, t.ey};
    } else {
      const LimitLine& r = s.Limits[i];
      v[i] = {doc.RawToDisplayValue(r.sx, true), doc.RawToDisplayValue(r.sy, false), doc.RawToDisplayValue(r.ex, true),
              doc.RawToDisplayValue(r.ey, false)};
    }
  }
  addons::DataDialog d;
  d.templateName = kLimitLinesBox;
  d.caption = kCaption;
  d.exchange = [&](addons::DataExchange& dx) {
    dx.text(kXUnitEdit, xUnit, 16);
    dx.text(kYUnitEdit, yUnit, 16);
    for (int i = 0; i < kLimitLines; ++i)
      for (int f = 0; f < 4; ++f) dx.number(LimitControl(i / 4, i % 4, f), v[static_cast<std::size_t>(i)][static_cast<std::size_t>(f)]);
  };
  if (addons::RunDataDialog(d, owner) != ui::IDOK) return false;
  // After OK every line is written back, including those the user did not touch, so raw values
  // pass through both conversions.
  for (std::size_t i = 0; i < kLimitLines; ++i) {
    if (s.UseTemplate) {
      s.TemplateLimits[i] = {v[i][0], v[i][1], v[i][2], v[i][3]};
    } else {
      s.Limits[i] = {doc.ValueToRaw(v[i][0], true), doc.ValueToRaw(v[i][1], false), doc.ValueToRaw(v[i][2], true),
                     doc.ValueToRaw(v[i][3], false)};
    }
  }
  return true;
}

// A click only records the choice in a local; the caller's index changes on OK. Without a click,
// OK returns the index that came in.
bool RunColourDialog(ui::HWND owner, int& colourIndex) {
  RegisterTemplates();
  int chosen = colourIndex;
  addons::DataDialog d;
  d.templateName = kColourBox;
  d.caption = kCaption;
  d.command = [&chosen](ui::HWND, int id) {
    // The colour buttons have the ids 111 to 126. OK and Cancel lie outside that range and are
    // reported as not handled here.
    if (id < kFirstColourButton || id >= kFirstColourButton + kColourButtons) return false;
    chosen = id - kFirstColourButton;
    return true;
  };
  d.other = [](ui::HWND, ui::UINT msg, ui::WPARAM, ui::LPARAM l) -> ui::INT_PTR {
    // The message has to be tested before the cast, since lParam points to a DRAWITEMSTRUCT only
    // for WM_DRAWITEM.
    if (msg != ui::WM_DRAWITEM) return ui::FALSE;
    auto* item = reinterpret_cast<ui::DRAWITEMSTRUCT*>(l);
    if (!item || !item->hDC) return ui::FALSE;
    const int k = static_cast<int>(item->CtlID) - kFirstColourButton;
    if (k < 0 || k >= kColourButtons) return ui::FALSE;
    ui::DC& dc = *item->hDC;
    const ui::RECT& r = item->rcItem;
    // The current pen colour is read before the new pen replaces it. A button in a normal state is
    // outlined in its own colour, so no border shows, except for index 11, which gets a grey one.
    dc.selectPen(ui::Pen{ui::PS_SOLID, 1, ColourButtonOutline(k, item->itemState, dc.pen().colour)});
    dc.selectBrush(ui::Brush::solid(PaletteColour(k)));
    dc.rectangle(r.left, r.top, r.right, r.bottom);
    return ui::TRUE;
  };
  if (addons::RunDataDialog(d, owner) != ui::IDOK) return false;
  colourIndex = chosen;
  return true;
}

// One dialog serves two purposes: the view box, stored raw, or the template's range and units,
// stored as typed. The loop repeats only after a refused template range.
bool RunViewAreaDialog(ui::HWND owner, XyDoc& doc) {
  RegisterTemplates();
  XySettings& s = doc.settings();
  for (;;) {
    // Runs on each pass, and the fields are filled from the settings again. After a refusal the
    // user therefore sees the stored values, not the rejected ones.
    doc.RefreshHeader();
    double xMax, xMin, yMax, yMin;
    std::string xUnit, yUnit;
    if (s.UseTemplate) {
      xMax = s.TemplateMaxX, xMin = s.TemplateMinX, yMax = s.TemplateMaxY, yMin = s.TemplateMinY;
      xUnit = s.TemplateX, yUnit = s.TemplateY;
    } else {
      // The box's top holds the Y maximum and its bottom the Y minimum, in raw values that grow
      // upwards.
      xMax = doc.RawToDisplayValue(s.ViewBoxRight, true), xMin = doc.RawToDisplayValue(s.ViewBoxLeft, true);
      yMax = doc.RawToDisplayValue(s.ViewBoxTop, false), yMin = doc.RawToDisplayValue(s.ViewBoxBottom, false);
      xUnit = doc.XChannel(0).unit, yUnit = doc.YChannel(0).unit;
    }
    bool fullRange = false;
    addons::DataDialog d;
    d.templateName = kViewAreaBox;
    d.caption = kCaption;
    d.init = [&s](ui::HWND h) {
      if (s.UseTemplate) ui::SetWindowText(h, "Set Up Template For First Group");
    };
    d.exchange = [&](addons::DataExchange& dx) {
      dx.text(kXUnitEdit, xUnit, 8);
      dx.number(kXMaxEdit, xMax);
      dx.number(kXMinEdit, xMin);
      dx.text(kYUnitEdit, yUnit, 8);
      dx.number(kYMaxEdit, yMax);
      dx.number(kYMinEdit, yMin);
    };
    d.command = [&](ui::HWND h, int id) {
      if (id != kFullRange) return false;
      // Sets the box to the whole signed 16-bit range, -32768 to 32767, directly in raw values.
      s.ViewBoxTop = 0x7FFF;
      s.ViewBoxBottom = -0x8000;
      s.ViewBoxLeft = -0x8000;
      s.ViewBoxRight = 0x7FFF;
      fullRange = true;
      // Ending with IDCANCEL keeps the code after the dialog from storing the fields over the box
      // just set; fullRange then tells this apart from a real Cancel.
      ui::EndDialog(h, ui::IDCANCEL);
      return true;
    };
    if (addons::RunDataDialog(d, owner) != ui::IDOK) return fullRange;
    if (!s.UseTemplate) {
      doc.SetViewAreaFromValues(xMin, xMax, yMin, yMax);
      return true;
    }
    // The product is zero when either range is empty: X from 0 to 10 with Y from 5 to 5 gives 10 *
    // 0. A reversed range gives a nonzero product and is accepted.
    if ((xMax - xMin) * (yMax - yMin) != 0) {
      s.TemplateX = xUnit;
      s.TemplateY = yUnit;
      s.TemplateMaxX = xMax, s.TemplateMinX = xMin, s.TemplateMaxY = yMax, s.TemplateMinY = yMin;
      return true;
    }
    if (doc.showMessage) doc.showMessage(kTemplateMinMax, true);
  }
}

// The caller's steps count ten to each major grid, while the dialog shows major grids: 50 appears
// as 5. The division drops a remainder, so 57 also appears as 5 and becomes 50 on OK.
bool RunGridSetupDialog(ui::HWND owner, int& xStep, int& yStep) {
  RegisterTemplates();
  int x = xStep / 10, y = yStep / 10;
  addons::DataDialog d;
  d.templateName = kGridSetupBox;
  d.caption = kCaption;
  d.exchange = [&](addons::DataExchange& dx) {
    // The lower bound of 5 major grids corresponds to a step count of 50.
    dx.integer(kGridXEdit, x, 5, kMaxGridSteps / 10);
    dx.integer(kGridYEdit, y, 5, kMaxGridSteps / 10);
  };
  if (addons::RunDataDialog(d, owner) != ui::IDOK) return false;
  xStep = 10 * x;
  yStep = 10 * y;
  return true;
}

bool RunRemarksDialog(ui::HWND owner, std::array<std::string, 3>& lines) {
  RegisterTemplates();
  // Edited as a copy, because the exchange writes into the strings it is given and Cancel has to
  // leave the caller's lines alone.
  std::array<std::string, 3> edited = lines;
  addons::DataDialog d;
  d.templateName = kRemarksBox;
  d.caption = kCaption;
  d.exchange = [&](addons::DataExchange& dx) {
    for (int i = 0; i < 3; ++i) dx.text(kFirstRemarkEdit + i, edited[static_cast<std::size_t>(i)], 64);
  };
  if (addons::RunDataDialog(d, owner) != ui::IDOK) return false;
  lines = edited;
  return true;
}

void RunAboutDialog(ui::HWND owner) {
  RegisterTemplates();
  // Drawn once before the dialog opens; this pointer keeps the surface alive for each repaint
  // while the modal call runs.
  const std::shared_ptr<ui::Surface> icon = addons::DrawToolImage(kProgramIcon);
  addons::DataDialog d;
  d.templateName = kAboutBox;
  d.other = [&icon](ui::HWND, ui::UINT msg, ui::WPARAM, ui::LPARAM l) -> ui::INT_PTR {
    auto* item = reinterpret_cast<ui::DRAWITEMSTRUCT*>(l);
    // The order of the tests matters: item is dereferenced only once the message is known to be
    // WM_DRAWITEM and the pointer is not null.
    if (msg != ui::WM_DRAWITEM || !item || !item->hDC || item->CtlID != static_cast<ui::UINT>(kAboutIcon)) return ui::FALSE;
    const ui::RECT& r = item->rcItem;
    ui::DC picture(*icon);
    item->hDC->fillRect(ui::Rect{r.left, r.top, r.right, r.bottom}, ui::Brush::solid(ui::RGB(192, 192, 192)));
    // The picture stays square whatever the shape of the control: in an area of 40 by 32 it is
    // drawn 32 by 32 at the top left, and the grey fill shows in the remaining 8 columns.
    const int side = std::min(r.right - r.left, r.bottom - r.top);
    item->hDC->stretchBlt(r.left, r.top, side, side, &picture, 0, 0, addons::kToolImageSize, addons::kToolImageSize,
                          ui::SRCCOPY);
    return ui::TRUE;
  };
  addons::RunDataDialog(d, owner);
}

}  // namespace kx::xy
