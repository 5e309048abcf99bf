// The splash window (see splash_window.h).
#include "acquisition/dialogs/splash_window.h"

#include <sstream>
#include <vector>

#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/logo_bitmap.h"
#include "acquisition/messages/message_boxes.h"
#include "ui/draw/gdi_handles.h"

namespace kx::acq {
namespace {

using namespace ui;

// Draws the splash in two stages: a monochrome card takes the frame, the texts and, without a
// logo, the large heading lines, and a single blit then turns its black and white into the
// target's two colours. The logo goes straight onto the target afterwards, since a monochrome card
// cannot hold its colours. SubclassSplashWindow puts this painting in place of the static
// control's own, and the logo file is loaded anew at each WM_PAINT.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i) text += (i > from ? "\n" : "") + lines[i];
  return text;
}

std::shared_ptr<const Font> BoldFont(int pixels) {
  LogFont lf;
  // A negative height asks for the character height without the internal leading.
  lf.lfHeight = -pixels;
  lf.lfWeight = 700;
  lf.lfFaceName = "Arial";
  return createFont(lf);
}

}  // namespace

void PaintSplash(DC& target, int width, int height, const std::string& logoPath) {
  if (width <= 0 || height <= 0) return;
  LogoState logo;
  // Serves as a flag and as a factor that moves the text down to make room for the logo: the box
  // top goes from 108 to 188, the version line from 204 to 236.
  const int n = LoadBitmapFile(logo, logoPath) ? 1 : 0;
  Surface card = Surface::mono(width, height);
  DC dc(card);
  dc.fillRect({0, 0, width, height}, Brush::solid(RGB(0xFF, 0xFF, 0xFF)));
  dc.frameRect({0, 0, width, height}, Brush::solid(RGB(0, 0, 0)));
  dc.setBkMode(TRANSPARENT);
  dc.setTextColor(RGB(0, 0, 0));
  const std::vector<std::string> info = Lines(LoadProgramText(0, dialog_text::kProgramInformation));
  Rect box{285, 108 + 80 * n, 617, 280 + 80 * n};
  dc.drawText(Joined(info, n ? 3 : 0), box, DT_WORDBREAK | DT_NOPREFIX);
  std::string version = LoadProgramText(0, dialog_text::kVersion);
  while (!version.empty() && version.back() == ' ') version.pop_back();
  dc.textOut(20, 204 + 32 * n, version);
  if (!n) {
    const int sizes[] = {36, 27, 21};
    int y = 40;
    for (std::size_t i = 0; i < 3 && i < info.size(); ++i) {
      auto previous = dc.selectFont(BoldFont(sizes[i]));
      dc.textOut(20, y, info[i]);
      // The lines start at y = 40, 84 and 119, each below the previous font size plus a gap of 8.
      y += sizes[i] + 8;
      dc.selectFont(previous);
    }
  }
  // The blit gives the card's white pixels the target's background colour and its black ones the
  // text colour, so both must be set before it.
  target.setBkColor(GetSysColor(COLOR_BTNFACE));
  target.setTextColor(GetSysColor(COLOR_WINDOWFRAME));
  target.bitBlt(0, 0, width, height, &dc, 0, 0, SRCCOPY);
  if (n) DrawDib(target, logo, -14, -16);
  target.setWindowOrg(0, 0);
}

void SubclassSplashWindow(HWND splash, const std::string& logoPath) {
  // The lambda needs the old procedure, which is known only once SubclassWindow returns; the
  // shared pointer lets it be filled in afterwards.
  auto previous = std::make_shared<WNDPROC>();
  *previous = SubclassWindow(splash, [previous, logoPath](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_PAINT) return CallWindowProc(*previous, h, msg, wParam, lParam);
    PAINTSTRUCT ps;
    if (DC* dc = BeginPaint(h, &ps)) {
      RECT client;
      GetClientRect(h, &client);
      PaintSplash(*dc, client.width(), client.height(), logoPath);
    }
    EndPaint(h, &ps);
    return 0;
  });
}

}  // namespace kx::acq
