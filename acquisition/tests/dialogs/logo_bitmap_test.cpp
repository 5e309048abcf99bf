// The logo: a bitmap file from the program's folder is drawn at its origin; damaged files are
// refused without harm; the program-folder path rule.
#include "acquisition/dialogs/logo_bitmap.h"
#include "acquisition/dialogs/plot_clipboard.h"
#include "acquisition/dialogs/splash_window.h"

#include <gtest/gtest.h>

#include "acquisition/tests/support/program_rig.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"
#include "ui/draw/bitmap_handle.h"
#include "ui/draw/gdi_handles.h"
#include "ui/window/clipboard.h"

namespace kx::acq {
namespace {

// Builds small pictures in memory, writes them to a temporary folder, loads them into a LogoState
// and paints that on a white surface, where single pixels tell whether position, orientation and
// colours are right. Loading must come before drawing, and the same LogoState serves several loads
// in a test, so each load has to replace what the last one left. The splash card, the
// program-folder path and the copy of a plot to the clipboard are tested with the same kind of
// surface or folder.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGrey = 0x808080;

// A 4 x 3 picture with a red top-left pixel and a blue bottom-right one on grey.
ui::Surface Picture() {
  ui::Surface s = ui::Surface::colour(4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) s.setPixel(x, y, kGrey);
  }
  // Marks in opposite corners show a picture that is mirrored, upside down or has red and blue
  // swapped.
  s.setPixel(0, 0, kRed);
  s.setPixel(3, 2, kBlue);
  return s;
}

class Logo : public ::testing::Test {
 protected:
  // Each call overwrites the same file, so a test can load one variant after another from one
  // path.
  std::string write(const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder / kLogoFileName;
    kx::test::writeBytes(path, bytes);
    return path;
  }
  // The white target after drawing the logo with the about box's origin (-16, -4).
  ui::Surface drawn() {
    // The negative origin puts the 4 x 3 picture at x 16 to 19 and y 4 to 6, which leaves a margin
    // on all sides to catch paint outside it.
    ui::Surface target = ui::Surface::colour(24, 12);
    ui::DC dc(target);
    dc.fillRect({0, 0, 24, 12}, ui::Brush::solid(ui::RGB(0xFF, 0xFF, 0xFF)));
    DrawDib(dc, logo, -16, -4);
    return target;
  }
  test::MessageRig rig;
  kxtest::TempFolder folder;
  LogoState logo;
};

TEST_F(Logo, AFileFromTheProgramFolderIsDrawnAtItsOrigin) {
  const std::string path = write(ui::BmpFileBytes(ui::DibFromBitmap(Picture())));
  EXPECT_EQ(GetProgramDirFile(folder / "KX361ANT", kLogoFileName), path);
  ASSERT_TRUE(LoadBitmapFile(logo, GetProgramDirFile(folder / "KX361ANT", kLogoFileName)));
  // A 24-bit file brings no colour table, so the 256 entries cannot come from it.
  ASSERT_TRUE(logo.palette) << "a 24-bit logo gets the colour-cube palette";
  EXPECT_EQ(logo.palette->size(), 256);
  const ui::Surface target = drawn();
  EXPECT_EQ(target.pixel(16, 4) & 0xFFFFFF, kRed);
  // The bottom-right pixel: 16 + 3 across and 4 + 2 down.
  EXPECT_EQ(target.pixel(19, 6) & 0xFFFFFF, kBlue);
  EXPECT_EQ(target.pixel(15, 4) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_TRUE(rig.host.boxes().empty());
}

// The picture of Picture() as a 4-bit file with the 12-byte header and three-byte colour entries
// (grey, red, blue, then black), with or without the 14-byte file header.
std::vector<std::uint8_t> CoreHeaderFile(bool fileHeader) {
  std::vector<std::uint8_t> b;
  // Low byte first, as bitmap files store their numbers; put32 relies on it and writes the low
  // half first.
  auto put16 = [&b](std::uint16_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  auto put32 = [&](std::uint32_t v) {
    put16(std::uint16_t(v));
    put16(std::uint16_t(v >> 16));
  };
  // The pixels start at 14 + 12 + 48 = 74. A row of four 4-bit pixels takes two bytes and is
  // padded to four, so three rows make 12.
  constexpr std::uint32_t kBits = 14 + 12 + 16 * 3, kImage = 3 * 4;
  if (fileHeader) {
    b.insert(b.end(), {'B', 'M'});
    put32(kBits + kImage);
    put32(0);
    put32(kBits);
  }
  // The header's own size comes first and tells this form from the 40-byte one; its width and
  // height have only 16 bits.
  put32(12);
  put16(4);  // width
  put16(3);  // height
  put16(1);
  put16(4);
  b.insert(b.end(), {0x80, 0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});  // blue, green, red
  // Three colours are given, so 13 black entries fill the table of 16. In the rows below, the high
  // half of a byte is the left pixel: 0x02 in the second byte is blue at x = 3, and 0x10 in the
  // first is red at x = 0.
  b.resize(b.size() + 13 * 3, 0);
  // Rows from the bottom: the blue pixel at the right end, a grey row, the red pixel first.
  b.insert(b.end(), {0x00, 0x02, 0, 0, 0x00, 0x00, 0, 0, 0x10, 0x00, 0, 0});
  return b;
}

TEST_F(Logo, ACoreHeaderFileIsLoadedWithItsColours) {
  for (bool fileHeader : {true, false}) {
    SCOPED_TRACE(fileHeader ? "with a file header" : "bare");
    // The second pass loads the bare form over the first, into the same state.
    ASSERT_TRUE(LoadBitmapFile(logo, write(CoreHeaderFile(fileHeader))));
    ASSERT_TRUE(logo.palette);
    EXPECT_EQ(logo.palette->size(), 16) << "the file's colour table is the palette";
    ASSERT_TRUE(logo.deviceBitmap.has_value());
    const ui::Surface target = drawn();
    EXPECT_EQ(target.pixel(16, 4) & 0xFFFFFF, kRed);
    EXPECT_EQ(target.pixel(19, 6) & 0xFFFFFF, kBlue);
    EXPECT_EQ(target.pixel(17, 5) & 0xFFFFFF, kGrey);
    EXPECT_EQ(target.pixel(20, 6) & 0xFFFFFF, 0xFFFFFFu) << "four pixels wide";
    EXPECT_TRUE(rig.host.boxes().empty());
  }
}

TEST_F(Logo, DamagedFilesAreRefusedWithoutHarm) {
  const auto good = ui::BmpFileBytes(ui::DibFromBitmap(Picture()));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool loaded;
    const char* box;
  };
  auto shortImage = good;
  // The full file has 54 bytes of headers and three rows of 12, 90 in all; the 80 left keep the
  // headers whole and cut the pixels.
  shortImage.resize(good.size() - 10);
  // Keeps only the 14-byte file header and the 40-byte info header, which the lines below turn
  // into those of a compressed image.
  std::vector<std::uint8_t> rle(good.begin(), good.begin() + 54);
  rle[28] = 8;   // 8 bits per pixel
  rle[30] = 1;   // BI_RLE8
  rle[46] = 2;   // two colours
  rle[10] = 62;  // bits after the 8-byte colour table
  // Two table entries of four bytes each, which brings the data to the offset 62 set above.
  for (int i = 0; i < 8; ++i) rle.push_back(0xFF);
  // An RLE8 run is a count and then a colour index; here the count of 5 is the last byte of the
  // file.
  rle.push_back(0x05);  // a run cut short, no end of bitmap
  const Case cases[] = {
      {"no file", {}, false, nullptr},
      {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), false, nullptr},
      {"image cut: loaded, nothing painted", shortImage, true, nullptr},
      {"compressed image cut", rle, false, "Could not load RLE!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes add up over the cases, so each case compares with the number before it.
    const std::size_t boxes = rig.host.boxes().size();
    // Empty bytes stand for a file that is not there: the path names one that is never written.
    const std::string path = c.bytes.empty() ? folder / "NONE.BMP" : write(c.bytes);
    EXPECT_EQ(LoadBitmapFile(logo, path), c.loaded);
    // The state is shared, so the compressed case must also clear the flag that the cut image
    // before it had set.
    EXPECT_EQ(logo.loaded, c.loaded);
    // Holds for the cut image too: it counts as loaded but has no device bitmap, so drawing leaves
    // the target white.
    EXPECT_FALSE(logo.deviceBitmap.has_value());
    if (c.box) {
      ASSERT_EQ(rig.host.boxes().size(), boxes + 1);
      EXPECT_EQ(rig.host.boxes().back().request.text, c.box);
    } else {
      EXPECT_EQ(rig.host.boxes().size(), boxes);
    }
    const ui::Surface target = drawn();
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 24; ++x) ASSERT_EQ(target.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    }
  }
}

TEST_F(Logo, SelectionRectangleIsOutlinedByInversion) {
  // Right and bottom are exclusive, so (9, 7) is the last corner of the outline. No picture is
  // loaded, and the outline is drawn all the same.
  logo.selection = {2, 2, 10, 8};
  ui::Surface target = ui::Surface::colour(12, 10);
  ui::DC dc(target);
  dc.fillRect({0, 0, 12, 10}, ui::Brush::solid(ui::RGB(0xFF, 0xFF, 0xFF)));
  DrawDib(dc, logo, 0, 0);
  EXPECT_EQ(target.pixel(2, 2) & 0xFFFFFF, 0u);
  EXPECT_EQ(target.pixel(9, 7) & 0xFFFFFF, 0u);
  EXPECT_EQ(target.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  // Inverting white gives black and inverting again gives white, so a second call takes the
  // outline away.
  DrawDib(dc, logo, 0, 0);
  EXPECT_EQ(target.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "drawing twice removes it";
}

TEST_F(Logo, SplashCardWithAndWithoutTheLogo) {
  const std::uint32_t face = ui::GetSysColor(ui::COLOR_BTNFACE) , frame = ui::GetSysColor(ui::COLOR_WINDOWFRAME);
  auto xrgb = [](std::uint32_t colorRef) {  // COLORREF (0x00BBGGRR) as XRGB
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
  };
  for (bool withLogo : {false, true}) {
    SCOPED_TRACE(withLogo ? "with the logo" : "without a logo");
    const std::string path = withLogo ? write(ui::BmpFileBytes(ui::DibFromBitmap(Picture()))) : folder / "NONE.BMP";
    ui::Surface window = ui::Surface::colour(640, 400);
    ui::DC dc(window);
    PaintSplash(dc, 640, 400, path);
    // The card fills the whole 640 x 400 area, so its last pixel belongs to the frame.
    EXPECT_EQ(window.pixel(639, 399) & 0xFFFFFF, xrgb(frame)) << "the card's frame";
    EXPECT_EQ(window.pixel(630, 390) & 0xFFFFFF, xrgb(face)) << "the card";
    // Red occurs only in the picture's top-left pixel, so this is where the logo starts on the
    // card.
    EXPECT_EQ(window.pixel(14, 16) & 0xFFFFFF, withLogo ? kRed : xrgb(face));
  }
}

TEST(ProgramDirFile, LongPathsGetAQuestionMark) {
  EXPECT_EQ(GetProgramDirFile("C:\\KX\\KX361ANT.EXE", "VORNA361.BMP"), "C:\\KX\\VORNA361.BMP");
  // Without a backslash the drive's colon ends the folder part.
  EXPECT_EQ(GetProgramDirFile("C:KX361ANT.EXE", "A.BMP"), "C:A.BMP");
  // 232 characters with both slashes. The result would have 244 in both cases below, so what
  // decides is the program path: 250 characters give the question mark, 247 still give the name.
  const std::string folder = "/" + std::string(230, 'd') + "/";
  EXPECT_EQ(GetProgramDirFile(folder + std::string(250 - folder.size(), 'p'), "VORNA361.BMP"), folder + "?");
  EXPECT_EQ(GetProgramDirFile(folder + std::string(247 - folder.size(), 'p'), "VORNA361.BMP"),
            folder + "VORNA361.BMP");
}

}  // namespace
}  // namespace kx::acq

namespace kx::acq {
namespace {

TEST(PlotClipboard, ThePlotGoesAsBitmapAndPackedBitmap) {
  test::MessageRig rig;
  ui::Surface plot = ui::Surface::colour(4, 3);
  // One pixel of its own colour is enough to recognise the plot in the bitmap taken back from the
  // clipboard.
  plot.setPixel(1, 1, 0x123456);
  ASSERT_TRUE(CopyPlotToClipboard(0, plot));
  ASSERT_TRUE(ui::OpenClipboard(0));
  const auto dib = ui::GetClipboardData(ui::CF_DIB);
  const auto bitmap = ui::GetClipboardData(ui::CF_BITMAP);
  ui::CloseClipboard();
  ASSERT_TRUE(dib && bitmap);
  // CF_DIB holds the header and pixels without the 14-byte file header, hence the comparison with
  // the block alone.
  EXPECT_EQ(dib->bytes, ui::DibFromBitmap(plot).block());
  const auto surface = ui::BitmapSurface(static_cast<ui::HBITMAP>(bitmap->handle));
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->pixel(1, 1) & 0xFFFFFF, 0x123456u);

  ui::SetClipboardHeldElsewhere(true);
  EXPECT_FALSE(CopyPlotToClipboard(0, plot));
  // Released first, so that the next failure comes from the empty surface and not from the
  // clipboard.
  ui::SetClipboardHeldElsewhere(false);
  EXPECT_FALSE(CopyPlotToClipboard(0, ui::Surface()));
  EXPECT_EQ(rig.texts(), (std::vector<std::string>{"Another window already has clipboard open.",
                                                   "Insufficient memory to copy DIB this large to clipboard."}));
}

}  // namespace
}  // namespace kx::acq
