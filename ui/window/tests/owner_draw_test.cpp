// Owner-drawn list boxes and buttons: the item height asked before the dialog starts, the
// draw requests for the visible items with their selected and focus states, the requests on
// selection and focus changes and for a pressed button, items that are data without text,
// the items drawn through the request's context onto the list's surface, and the image of a
// bitmap button drawn centred on the button.
#include <gtest/gtest.h>

#include "ui/draw/bitmap_handle.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/draw/dib.h"
#include "ui/window/message_queue.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/window_surface.h"

namespace ui {
namespace {

// Opens a modeless dialog with two owner-drawn lists and an owner-drawn button, and checks the
// requests they send to its procedure. The procedure copies measure requests, draw requests and
// commands into vectors of the fixture, and fills the items with colour when paintItems is set.
// Requests that belong to a paint arrive when the queue is drained, through paintNow; those for a
// selection, focus or press arrive while the message is being sent, through during. Both empty the
// record first, so a test sees what its own step caused. The tests of drawn items and of the
// bitmap button compare pixels on the window's surface.
constexpr int kList = 300;
constexpr int kSwatch = 301;
constexpr int kTextList = 302;
constexpr int kItemHeight = 17;

// Copied out of the DRAWITEMSTRUCT, since the pointer in lParam is good only while the message is
// being handled.
struct Draw {
  UINT type, id, item, action, state;
  RECT rect;
  LPARAM data;
};

class OwnerDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is 36 dialog units (58 pixels) high: rows at 0, 17, 34 and 51 are in view.
    RegisterDialogTemplate(DialogTemplate{
        "OWNERDRAWBOX", "Owner drawn", RECT{0, 0, 200, 120},
        WS_POPUP | WS_CAPTION | WS_VISIBLE,
        {{kList, "ListBox", "", RECT{4, 4, 100, 40}, DWORD{WS_VISIBLE | WS_TABSTOP} | LBS_OWNERDRAWFIXED | LBS_NOTIFY},
         {kSwatch, "Button", "", RECT{110, 4, 130, 24}, DWORD{WS_VISIBLE | WS_TABSTOP} | BS_OWNERDRAW},
         {kTextList, "ListBox", "", RECT{4, 50, 100, 90},
          DWORD{WS_VISIBLE} | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS},
         {IDOK, "Button", "OK", RECT{140, 100, 190, 114}, DWORD{WS_VISIBLE | WS_TABSTOP} | BS_DEFPUSHBUTTON}}});
    owner = test::CreateTestWindow({});
    dialog = CreateDialogParam("OWNERDRAWBOX", owner, [this](HWND, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
      // Lets each measure request record whether it came before or after WM_INITDIALOG.
      if (m == WM_INITDIALOG) initialised = true;
      if (m == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        measures.push_back({mi->CtlType, mi->CtlID, initialised});
        // The answer goes back through the structure: the list takes its row height from this
        // field.
        mi->itemHeight = kItemHeight;
        return TRUE;
      }
      if (m == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        draws.push_back({d->CtlType, d->CtlID, d->itemID, d->itemAction, d->itemState, d->rcItem, d->itemData});
        // Item 0xFFFFFFFF stands for no item, as an empty list sends it when it gains the focus;
        // there is no item data to take a colour from.
        if (paintItems && d->hDC && d->itemID != 0xFFFFFFFF) {
          // Reaches beyond the item on purpose: the context is clipped to it.
          const RECT& r = d->rcItem;
          d->hDC->fillRect(Rect{r.left, r.top - 3, r.right, r.bottom + 3},
                           Brush::solid(ItemColour(d->itemData, d->itemState & ODS_SELECTED)));
        }
        return TRUE;
      }
      if (m == WM_COMMAND) commands.push_back(w);
      return FALSE;
    }, 0);
    ASSERT_NE(dialog, 0u);
    list = GetDlgItem(dialog, kList);
    swatch = GetDlgItem(dialog, kSwatch);
  }
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }
  void fillList(int n) {
    // The list lacks LBS_HASSTRINGS, so lParam is kept as the item's value and not read as a text
    // pointer: item i holds 1000 + i.
    for (int i = 0; i < n; ++i) SendMessage(list, LB_ADDSTRING, 0, 1000 + i);
  }
  // Runs the pending paints and gives the draw requests made meanwhile.
  std::vector<Draw> paintNow() {
    draws.clear();
    test::DrainMessages();
    return std::exchange(draws, {});
  }
  // Does not drain the queue, so a request that waits for a paint is not among the results.
  std::vector<Draw> during(const std::function<void()>& action) {
    draws.clear();
    action();
    return std::exchange(draws, {});
  }

  // Items differ in red by the low byte of their value: 1000 gives 0xE8, 1001 gives 0xE9 and 1002
  // gives 0xEA. A row drawn in a neighbour's place therefore shows up in the pixels.
  static ColorRef ItemColour(LPARAM data, bool selected) {
    return selected ? RGB(0xFF, 0xFF, 0) : RGB(static_cast<uint8_t>(data & 0xFF), 0x40, 0x80);
  }

  struct Measure {
    UINT type, id;
    bool afterInit;
  };
  ScriptedHost host;
  HWND owner = 0, dialog = 0, list = 0, swatch = 0;
  bool initialised = false;
  bool paintItems = false;
  std::vector<Measure> measures;
  std::vector<Draw> draws;
  std::vector<WPARAM> commands;
};

TEST_F(OwnerDrawTest, ListAsksItsItemHeightBeforeTheDialogStarts) {
  ASSERT_EQ(measures.size(), 2u);  // both owner-drawn lists, the button is not measured
  EXPECT_EQ(measures[0].type, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(measures[0].id, static_cast<UINT>(kList));
  // The height has to be known before WM_INITDIALOG, where a program may already fill the list.
  EXPECT_FALSE(measures[0].afterInit);
  EXPECT_EQ(measures[1].id, static_cast<UINT>(kTextList));
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), kItemHeight);
}

TEST_F(OwnerDrawTest, PaintDrawsTheItemsInViewWithSelectionAndFocus) {
  fillList(6);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  SetFocus(list);
  InvalidateRect(list, nullptr, TRUE);
  std::vector<Draw> listDraws;
  for (const Draw& d : paintNow()) {
    // The first paint covers the other owner-drawn controls as well, so their requests are sorted
    // out by id.
    if (d.id == static_cast<UINT>(kList)) listDraws.push_back(d);
  }
  ASSERT_EQ(listDraws.size(), 4u);  // 58 pixels show four rows of 17
  for (UINT i = 0; i < 4; ++i) {
    const Draw& d = listDraws[i];
    EXPECT_EQ(d.item, i);
    EXPECT_EQ(d.action, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(d.data, static_cast<LPARAM>(1000 + i));
    EXPECT_EQ(d.rect.top, static_cast<int32_t>(i) * kItemHeight);
    // The rectangle keeps its full height even when the list cuts the row off: row 3 runs from 51
    // to 68 in a list 58 pixels high.
    EXPECT_EQ(d.rect.bottom, static_cast<int32_t>(i + 1) * kItemHeight);
    EXPECT_EQ(d.state, i == 1 ? static_cast<UINT>(ODS_SELECTED | ODS_FOCUS) : 0u) << i;
  }
  // Scrolled by two, the first row drawn is item 2.
  SendMessage(list, LB_SETTOPINDEX, 2, 0);
  InvalidateRect(list, nullptr, TRUE);
  auto scrolled = paintNow();
  ASSERT_FALSE(scrolled.empty());
  EXPECT_EQ(scrolled.front().item, 2u);
  // Rectangles count from the top of the view: item 2 now has the place that item 0 had.
  EXPECT_EQ(scrolled.front().rect.top, 0);
}

TEST_F(OwnerDrawTest, SelectionAndFocusChangesRedrawOnlyTheItemsConcerned) {
  fillList(3);
  SendMessage(list, LB_SETCURSEL, 0, 0);
  // Gets the first paint out of the way, leaving the selection change as the next thing to be
  // drawn.
  paintNow();
  auto selected = during([&] { SendMessage(list, LB_SETCURSEL, 2, 0); });
  ASSERT_EQ(selected.size(), 2u);
  // The item that loses the selection is asked for first, with its state already cleared, then the
  // one that gains it. Item 1 between them is left alone.
  EXPECT_EQ(selected[0].item, 0u);
  EXPECT_EQ(selected[0].action, static_cast<UINT>(ODA_SELECT));
  EXPECT_EQ(selected[0].state, 0u);
  EXPECT_EQ(selected[1].item, 2u);
  EXPECT_EQ(selected[1].state, static_cast<UINT>(ODS_SELECTED));
  // Selecting the item that is already selected changes nothing and must not draw.
  EXPECT_TRUE(during([&] { SendMessage(list, LB_SETCURSEL, 2, 0); }).empty());

  auto gained = during([&] { SetFocus(list); });
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_EQ(gained[0].action, static_cast<UINT>(ODA_FOCUS));
  EXPECT_EQ(gained[0].item, 2u);
  EXPECT_EQ(gained[0].state, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  auto lost = during([&] { SetFocus(GetDlgItem(dialog, IDOK)); });
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].state, static_cast<UINT>(ODS_SELECTED));
}

TEST_F(OwnerDrawTest, EmptyListShowsTheFocusWithoutAnItem) {
  auto gained = during([&] { SetFocus(list); });
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_EQ(gained[0].item, 0xFFFFFFFFu);
  EXPECT_EQ(gained[0].action, static_cast<UINT>(ODA_FOCUS));
  EXPECT_EQ(gained[0].state, static_cast<UINT>(ODS_FOCUS));
}

TEST_F(OwnerDrawTest, ItemsWithoutStringsAreTheProgramsValues) {
  fillList(3);
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0, 77), 0);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 77);
  // The insertion at 0 moved the others down by one: 1001 is now at index 2 and 1002 at index 3.
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 3, 0), 1002);
  LPARAM value = 0;
  // Without strings, LB_GETTEXT copies the value itself into the buffer and returns its size in
  // bytes, so the buffer must have room for an LPARAM.
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&value)), static_cast<LRESULT>(sizeof value));
  EXPECT_EQ(value, 1001);
  // A start of -1 searches from the first item, and the value is compared as a number.
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 1002), 3);
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 5), LB_ERR);
  // A list that has strings keeps them as texts.
  HWND texts = GetDlgItem(dialog, kTextList);
  std::string name = "Channel 1";
  SendMessage(texts, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  char buffer[32] = {};
  SendMessage(texts, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer));
  EXPECT_STREQ(buffer, "Channel 1");
}

TEST_F(OwnerDrawTest, ButtonIsDrawnWholeFocusedPressedAndDisabled) {
  InvalidateRect(swatch, nullptr, TRUE);
  auto painted = paintNow();
  ASSERT_FALSE(painted.empty());
  const Draw& whole = painted.back();
  EXPECT_EQ(whole.type, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(whole.id, static_cast<UINT>(kSwatch));
  EXPECT_EQ(whole.action, static_cast<UINT>(ODA_DRAWENTIRE));
  RECT client;
  GetClientRect(swatch, &client);
  EXPECT_EQ(whole.rect, client);

  auto focused = during([&] { SetFocus(swatch); });
  ASSERT_EQ(focused.size(), 1u);
  EXPECT_EQ(focused[0].action, static_cast<UINT>(ODA_FOCUS));
  EXPECT_EQ(focused[0].state, static_cast<UINT>(ODS_FOCUS));

  // Drops the commands recorded so far, so that the comparison below sees the click alone.
  commands.clear();
  auto down = during([&] { SendMessage(swatch, WM_LBUTTONDOWN, MK_LBUTTON, 0); });
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].action, static_cast<UINT>(ODA_SELECT));
  EXPECT_EQ(down[0].state, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  EXPECT_EQ(SendMessage(swatch, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
  // An lParam of 0 is the client point (0, 0), inside the button, so the release counts as a
  // click.
  auto up = during([&] { SendMessage(swatch, WM_LBUTTONUP, 0, 0); });
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].state, static_cast<UINT>(ODS_FOCUS));
  EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(kSwatch, BN_CLICKED)});

  EnableWindow(swatch, FALSE);
  // Disabling only marks the button for painting; its request comes with the next paint, not
  // during the call.
  auto disabled = paintNow();
  ASSERT_FALSE(disabled.empty());
  EXPECT_TRUE(disabled.back().state & ODS_DISABLED);
}

TEST_F(OwnerDrawTest, ItemsAreDrawnOnTheListsSurfaceThroughTheRequestsContext) {
  paintItems = true;
  fillList(3);
  InvalidateRect(list, nullptr, TRUE);
  paintNow();
  SendMessage(list, LB_SETCURSEL, 1, 0);  // redraws items 1 at once, outside a paint
  Surface* surface = GetWindowSurface(list, false);
  ASSERT_NE(surface, nullptr);
  RECT client;
  GetClientRect(list, &client);
  ASSERT_EQ(surface->height(), client.height());
  for (int y = 0; y < client.height(); ++y) {
    int item = y / kItemHeight;
    // The fill reaches 3 pixels past each item, so without the clipping rows 51 to 53 would carry
    // the colour of item 2 instead of white.
    uint32_t expected = 0xFFFFFF;  // below the last item: never drawn
    if (item < 3) expected = xrgbFromColorRef(ItemColour(1000 + item, item == 1));
    for (int x = 0; x < client.width(); x += 5) ASSERT_EQ(surface->pixel(x, y), expected) << x << "," << y;
  }
}

TEST_F(OwnerDrawTest, BitmapButtonDrawsItsBitmapCentredPressedAndDisabled) {
  // The bitmap comes from a BMP file's bytes, as a program loads it.
  Surface picture(6, 4);
  // Red grows with x and green with y, without carrying into each other, so the 24 pixels all
  // differ and a shifted or flipped picture is noticed.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) picture.setPixel(x, y, static_cast<uint32_t>(0x102030 + x * 0x200000 + y * 0x2000));
  auto dib = ReadDib(BmpFileBytes(DibFromBitmap(picture)));
  ASSERT_TRUE(dib);
  auto loaded = SurfaceFromDib(*dib);
  ASSERT_TRUE(loaded);
  HBITMAP bitmap = CreateBitmapHandle(std::make_shared<Surface>(*loaded));
  HWND button = CreateWindow("Button", "", DWORD{WS_CHILD | WS_VISIBLE} | BS_BITMAP, 0, 0, 24, 24, dialog,
                             static_cast<HMENU>(5501));
  SendMessage(button, BM_SETIMAGE, 0, static_cast<LPARAM>(bitmap));
  // A black frame, a bevel inside it (light above and left when raised, shadow when sunk), a
  // pushed face checkered with light pixels, the picture one pixel lower and to the right.
  auto expectAt = [&](int left, int top, bool pushed) {
    test::DrainMessages();
    Surface* surface = GetWindowSurface(button, false);
    ASSERT_NE(surface, nullptr);
    const uint32_t light = 0xFFFFFF, shadow = 0x808080;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        uint32_t expected = pushed && (x + y) % 2 == 0 ? light : 0xC0C0C0;
        if (x == 22 || y == 22) expected = pushed ? light : shadow;
        else if (x == 1 || y == 1) expected = pushed ? shadow : light;
        if (x == 0 || y == 0 || x == 23 || y == 23) expected = 0x000000;
        if (x >= left && x < left + 6 && y >= top && y < top + 4) expected = picture.pixel(x - left, y - top);
        ASSERT_EQ(surface->pixel(x, y), expected) << x << "," << y;
      }
    }
  };
  // Centred means (24 - 6) / 2 = 9 from the left and (24 - 4) / 2 = 10 from the top; pressed, both
  // grow by one.
  expectAt(9, 10, false);
  SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  expectAt(10, 11, true);
  SendMessage(button, WM_LBUTTONUP, 0, 0);
  expectAt(9, 10, false);
  SendMessage(button, BM_SETSTATE, 1, 0);  // held down by the program
  expectAt(10, 11, true);
  SendMessage(button, BM_SETSTATE, 0, 0);
  EnableWindow(button, FALSE);  // the picture in the shadow colour
  test::DrainMessages();
  // The first pixel of the picture, 0x102030 when enabled.
  EXPECT_EQ(GetWindowSurface(button, false)->pixel(9, 10), 0x808080u);
  DeleteBitmapHandle(bitmap);
}

TEST_F(OwnerDrawTest, BitmapButtonKeepsItsImage) {
  HWND button = CreateWindow("Button", "", DWORD{WS_CHILD | WS_VISIBLE} | BS_BITMAP, 0, 0, 24, 24, dialog,
                             static_cast<HMENU>(5501));
  EXPECT_EQ(SendMessage(button, BM_SETIMAGE, 0, 0x1234), 0);
  // Setting an image returns the one it replaces, 0 at first, so a program can release the old
  // one.
  EXPECT_EQ(SendMessage(button, BM_SETIMAGE, 0, 0x5678), 0x1234);
  EXPECT_EQ(SendMessage(button, BM_GETIMAGE, 0, 0), 0x5678);
}

}  // namespace
}  // namespace ui
