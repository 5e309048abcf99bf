// Bitmap utilities: bare DIBs, core headers, 24-bit pictures, 1-bit bitmaps, a missing picture,
// and painting a loaded picture through its palette.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "playback/display/bitmap_files.h"

namespace kx::pb {
namespace {

// Builds bitmap files byte by byte, loads them and checks the header, colour table, pixel bytes
// and painted result. The two little-endian writers assemble the headers, a shared 4-bit picture
// serves several tests, and files that must be loaded by path are written to the temporary folder
// first. Later tests paint onto a small surface and compare single pixels, so a wrong offset, row
// order or palette shows up as a wrong colour.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}

// A 2 x 1 picture of 4 bits per pixel: pixels 1 and 14; colour i = (blue 16 i, green 0, red 255 - i).
std::vector<std::uint8_t> FourBitDib() {
  std::vector<std::uint8_t> v;
  // The 40-byte info header: its size, width 2, height 1, one plane and 4 bits per pixel, then six
  // zero fields. Zero colours used means the full 16 entries for this depth.
  Put32(v, 40);
  Put32(v, 2);
  Put32(v, 1);
  Put16(v, 1);
  Put16(v, 4);
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  for (int i = 0; i < 16; ++i) v.insert(v.end(), {std::uint8_t(16 * i), 0, std::uint8_t(255 - i), 0});
  // Two pixels share a byte with the left one in the high half, so 0x1E is pixels 1 and 14. The
  // three zeros pad the row to four bytes.
  v.insert(v.end(), {0x1E, 0, 0, 0});
  return v;
}

// Files go to the test's own temporary folder.
std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  // The stream is closed when the function returns, so the bytes are on file before the caller
  // loads the path.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(BitmapFiles, BareDibIsReadFromTheCurrentPosition) {
  std::vector<std::uint8_t> file{'x', 'y', 'z'};
  const auto dib = FourBitDib();
  file.insert(file.end(), dib.begin(), dib.end());
  // Position 3 skips the filler; the block there starts directly with the info header, without a
  // "BM" file header.
  const auto read = ReadDibBitmapInfo(file, 3);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width(), 2);
  EXPECT_EQ(DibNumColors(read->block()), 16);
  EXPECT_EQ(FindDibBits(*read)[0], 0x1E);
}

TEST(BitmapFiles, CoreHeaderWithSixteenColoursBecomesAnInfoHeader) {
  std::vector<std::uint8_t> core;
  // The 12-byte core header stores width and height in 16 bits and is followed by colours of three
  // bytes, not four.
  Put32(core, 12);
  Put16(core, 2);
  Put16(core, 1);
  Put16(core, 1);
  Put16(core, 4);
  // Asked before any colour is appended: the count comes from the header alone, and 16 x 3 bytes
  // gives 48.
  EXPECT_EQ(DibNumColors(core), 16);
  EXPECT_EQ(PaletteSize(core), 48);
  for (int i = 0; i < 16; ++i) core.insert(core.end(), {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i)});
  core.insert(core.end(), {0x21, 0, 0, 0});
  std::vector<std::uint8_t> file{'B', 'M'};
  Put32(file, static_cast<std::uint32_t>(14 + core.size()));
  Put32(file, 0);
  // Offset of the pixel bytes: 14 for the file header, 12 for the core header and 48 for the
  // colours.
  Put32(file, 14 + 12 + 48);
  file.insert(file.end(), core.begin(), core.end());
  const auto dib = ReadDibBitmapInfo(file, 0);
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->header().biSize, 40u);
  // Each colour grows from three to four bytes, 16 x 4 = 64, with the added byte zero as checked
  // below for entry 15.
  EXPECT_EQ(PaletteSize(dib->block()), 64);
  const auto table = dib->colourTable();
  ASSERT_EQ(table.size(), 64u);
  EXPECT_EQ(table[4 * 15 + 0], 15);
  EXPECT_EQ(table[4 * 15 + 1], 30);
  EXPECT_EQ(table[4 * 15 + 2], 45);
  EXPECT_EQ(table[4 * 15 + 3], 0);
  EXPECT_EQ(FindDibBits(*dib)[0], 0x21);
}

TEST(BitmapFiles, TwentyFourBitPictureGetsTheColourCubeAndKeepsItsColours) {
  ui::Surface picture = ui::Surface::colour(3, 2);
  // Opposite corners are marked so that swapped rows would be noticed.
  picture.setPixel(0, 0, 0x123456);
  picture.setPixel(2, 1, 0xABCDEF);
  const std::string path = WriteFile("VORNAKPV.BMP", ui::BmpFileBytes(ui::DibFromBitmap(picture)));
  LoadedPicture p;
  std::vector<std::string> errors;
  ASSERT_EQ(LoadBitmapFile(p, path, [&](const std::string& e) { errors.push_back(e); }), 1);
  EXPECT_TRUE(errors.empty());
  ASSERT_TRUE(p.palette);
  EXPECT_EQ(p.palette->size(), 256);
  EXPECT_EQ(p.palette->entry(9), (ui::PaletteEntry{32, 32, 0, 0}));
  EXPECT_EQ(p.dib->header().biBitCount, 24);
  ui::Surface screen = ui::Surface::colour(20, 20);
  ui::DC dc(screen);
  // Negative positions move the picture right and down: its pixel (0, 0) lands on (14, 16) and (2,
  // 1) on (16, 17), while column 13 stays untouched.
  PaintLoadedPicture(dc, p, -14, -16);
  EXPECT_EQ(screen.pixel(14, 16), 0x123456u);
  EXPECT_EQ(screen.pixel(16, 17), 0xABCDEFu);
  EXPECT_EQ(screen.pixel(13, 16), 0u);
}

TEST(BitmapFiles, PaletteColourPictureIsPaintedThroughItsPalette) {
  std::vector<std::uint8_t> file{'B', 'M'};
  const auto dib = FourBitDib();
  Put32(file, static_cast<std::uint32_t>(14 + dib.size()));
  Put32(file, 0);
  Put32(file, 14 + 40 + 64);
  file.insert(file.end(), dib.begin(), dib.end());
  LoadedPicture p;
  ASSERT_EQ(LoadBitmapFile(p, WriteFile("p4.bmp", file), {}), 1);
  // The colour table now holds palette indices 0, 1, 2 ...
  EXPECT_EQ(p.dib->colourTable()[2], 1);
  // Indices are 16 bits wide with the low byte first, so index 1 starts at byte 2 and index 2 at
  // byte 4.
  EXPECT_EQ(p.dib->colourTable()[4], 2);
  // Both ways of painting must give the same colours.
  for (bool direct : {false, true}) {
    p.paintDib = direct;
    ui::Surface screen = ui::Surface::colour(2, 1);
    ui::DC dc(screen);
    PaintLoadedPicture(dc, p, 0, 0);
    EXPECT_EQ(screen.pixel(0, 0), 0xFE0010u) << direct;  // colour 1: red 254, blue 16
    EXPECT_EQ(screen.pixel(1, 0), 0xF100E0u) << direct;  // colour 14
  }
}

TEST(BitmapFiles, OneBitBitmapHasTwoEntriesAndEightTableBytes) {
  ui::Surface mono = ui::Surface::mono(9, 2);
  const auto dib = DibFromBitmap(&mono);
  ASSERT_TRUE(dib);
  EXPECT_EQ(DibNumColors(dib->block()), 2);
  EXPECT_EQ(PaletteSize(dib->block()), 8);
  // The pixels start after 40 header bytes and 2 x 4 table bytes.
  EXPECT_EQ(FindDibBits(*dib).data() - dib->block().data(), 48);
  EXPECT_FALSE(DibFromBitmap(nullptr));
}

TEST(BitmapFiles, MissingOrBrokenPictureLoadsNothing) {
  LoadedPicture p;
  std::vector<std::string> errors;
  const auto report = [&](const std::string& e) { errors.push_back(e); };
  EXPECT_EQ(LoadBitmapFile(p, (std::filesystem::temp_directory_path() / "absent.bmp").string(), report), 0);
  // A file that is not there yields 0 without a report, unlike the broken picture below.
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(p.loaded);
  ui::Surface screen = ui::Surface::colour(4, 4);
  ui::DC dc(screen);
  PaintLoadedPicture(dc, p, 0, 0);  // paints nothing
  EXPECT_EQ(screen.pixel(0, 0), 0u);
  // A compressed picture whose data is cut short.
  auto dib = FourBitDib();
  // Byte 16 is the low byte of the compression field, and byte 20 that of the image size. The size
  // claims 200 bytes where only 8 follow the colour table.
  dib[16] = 2;  // RLE4
  Put32(dib, 0);
  dib[20] = 200;  // more data than there is
  EXPECT_EQ(LoadBitmapFile(p, WriteFile("rle.bmp", dib), report), 0);
  EXPECT_EQ(errors, (std::vector<std::string>{"Could not load RLE!"}));
}

}  // namespace
}  // namespace kx::pb
