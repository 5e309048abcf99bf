// DIBs and BMP files: export and read-back, RLE4/RLE8 fixtures, core headers, bare DIBs,
// palettes, drawing through palette indices, and PNG output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "ui/draw/dib.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/png_writer.h"
#include "ui/draw/tests/draw_test_support.h"

namespace ui {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& v, int x) { v.insert(v.end(), {std::uint8_t(x), std::uint8_t(x >> 8)}); }
void put32(Bytes& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}

// A BMP file with a 40-byte header (optional file header), colour table and pixel data.
Bytes makeBmp(int w, int h, int bits, std::uint32_t compression, const std::vector<std::uint32_t>& table,
              const Bytes& data, bool fileHeader = true) {
  Bytes info;
  put32(info, 40);
  put32(info, std::uint32_t(w));
  put32(info, std::uint32_t(h));
  put16(info, 1);
  put16(info, bits);
  put32(info, compression);
  put32(info, std::uint32_t(compression ? data.size() : 0));
  put32(info, 0);
  put32(info, 0);
  put32(info, std::uint32_t(table.size()));
  put32(info, 0);
  for (std::uint32_t c : table) put32(info, c);  // 0x00RRGGBB is B, G, R, 0 in the file
  Bytes out;
  if (fileHeader) {
    out = {'B', 'M'};
    put32(out, std::uint32_t(14 + info.size() + data.size()));
    put32(out, 0);
    put32(out, std::uint32_t(14 + info.size()));
  }
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Surface decoded(const Bytes& file) {
  auto dib = ReadDib(file);
  EXPECT_TRUE(dib.has_value());
  if (!dib) return {};
  auto s = SurfaceFromDib(*dib);
  EXPECT_TRUE(s.has_value());
  return s ? *s : Surface{};
}

void expectPixels(const Surface& s, const std::vector<std::vector<std::uint32_t>>& rows) {
  ASSERT_EQ(s.height(), int(rows.size()));
  for (int y = 0; y < s.height(); ++y) {
    ASSERT_EQ(s.width(), int(rows[std::size_t(y)].size()));
    for (int x = 0; x < s.width(); ++x) EXPECT_EQ(s.pixel(x, y), rows[std::size_t(y)][std::size_t(x)]) << x << "," << y;
  }
}

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0, W = 0xFFFFFF;

TEST(Dib, ExportOfASurfaceReadsBackPixelForPixel) {
  const Surface colour = testing::patternedSurface(37, 11);
  const PackedDib dib = DibFromBitmap(colour);
  const BitmapInfoHeader h = dib.header();
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biHeight, 11);  // bottom-up
  EXPECT_EQ(h.biSizeImage, 11u * 112u);  // 37 * 3 = 111, padded to 112
  EXPECT_EQ(dib.bits()[0], std::uint8_t(colour.pixel(0, 10)));  // first row stored is the bottom one
  auto back = ReadDib(BmpFileBytes(dib));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*SurfaceFromDib(*back) == colour);

  Surface mono = Surface::mono(19, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 19; ++x) mono.setBit(x, y, (x * y) % 3 == 1);
  const PackedDib mdib = DibFromBitmap(mono);
  EXPECT_EQ(mdib.header().biBitCount, 1);
  EXPECT_EQ(DibNumColors(mdib.header()), 2);
  EXPECT_EQ(DibPaletteSize(mdib.header()), 8);
  const Surface m = *SurfaceFromDib(mdib);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 19; ++x) EXPECT_EQ(m.pixel(x, y), mono.bit(x, y) ? W : K);
}

TEST(Dib, WritesAndReadsBmpFiles) {
  const Surface s = testing::patternedSurface(5, 3);
  const std::string path = (std::filesystem::temp_directory_path() / "kx_dib_test.bmp").string();
  ASSERT_TRUE(WriteBmpFile(path, DibFromBitmap(s)));
  auto dib = ReadDibFile(path);
  ASSERT_TRUE(dib.has_value());
  EXPECT_TRUE(*SurfaceFromDib(*dib) == s);
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadDibFile(path).has_value());
}

TEST(Dib, DecodesRle8WithRunsAbsoluteRunsDeltaAndEndMarks) {
  // 5 x 3, bottom-up. Bottom row: run of 2 x idx1, absolute 3 pixels (0, 2, 1) + pad, EOL.
  // Middle row: delta (+3, 0)... from (0,1): idx2 at x = 3 by delta, run 1, EOL.
  // Top row: run of 5 x idx0, end of picture.
  const Bytes rle = {2, 1, 0, 3, 0, 2, 1, 0, 0, 0, 0, 2, 3, 0, 1, 2, 0, 0, 5, 0, 0, 1};
  const Surface s = decoded(makeBmp(5, 3, 8, BI_RLE8, {K, R, G}, rle));
  expectPixels(s, {{K, K, K, K, K}, {K, K, K, G, K}, {R, R, K, G, R}});
}

TEST(Dib, DecodesRle4WithAlternatingNibblesAndOddAbsoluteRuns) {
  // 6 x 2. Bottom row: run of 1 x idx 1, absolute 5 pixels (2, 1, 2, 1, 3: three bytes and a
  // pad byte), end of line. Top row: absolute 3 pixels (2, 1, 3: two bytes, no pad), a run of 3
  // alternating 0 and 1, end of picture.
  const Bytes rle = {1, 0x10, 0, 5, 0x21, 0x21, 0x30, 0, 0, 0, 0, 3, 0x21, 0x30, 3, 0x01, 0, 1};
  const Surface s = decoded(makeBmp(6, 2, 4, BI_RLE4, {K, R, G, B}, rle));
  expectPixels(s, {{G, R, B, K, R, K}, {R, G, R, G, R, B}});
}

TEST(Dib, RleRunsPastThePictureAreCutAndShortStreamsLeaveBlack) {
  const Bytes rle = {9, 1, 0, 2, 0, 9, 4, 2};  // run too long; delta off the picture; cut off
  const Surface s = decoded(makeBmp(3, 2, 8, BI_RLE8, {K, R, G}, rle));
  expectPixels(s, {{K, K, K}, {R, R, R}});
}

TEST(Dib, ReadsCoreHeadersBareDibsAndUncompressedDepths) {
  // 12-byte core header, 4 bits, 16 three-byte entries, no file header.
  Bytes core;
  put32(core, 12);
  put16(core, 3);
  put16(core, 1);
  put16(core, 1);
  put16(core, 4);
  for (int i = 0; i < 16; ++i) core.insert(core.end(), {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i)});
  core.insert(core.end(), {0x1F, 0x20, 0, 0});  // pixels 1, 15, 2
  auto dib = ReadDib(core);
  ASSERT_TRUE(dib.has_value());
  EXPECT_EQ(dib->header().biSize, 40u);
  EXPECT_EQ(DibNumColors(dib->header()), 16);
  EXPECT_EQ(dib->colourTable().size(), 64u);
  const Surface s = *SurfaceFromDib(*dib);
  EXPECT_EQ(s.pixel(0, 0), 0x030201u);  // entry 1: blue 1, green 2, red 3
  EXPECT_EQ(s.pixel(1, 0), 0x2D1E0Fu);
  EXPECT_EQ(s.pixel(2, 0), 0x060402u);

  // Bare 40-byte DIB, 1 bit, 10 pixels wide (rows padded to 4 bytes), two rows.
  const Bytes mono = makeBmp(10, 2, 1, BI_RGB, {R, G}, {0x80, 0x40, 0, 0, 0xFF, 0xC0, 0, 0}, false);
  expectPixels(decoded(mono), {{G, G, G, G, G, G, G, G, G, G}, {G, R, R, R, R, R, R, R, R, G}});
  // 8 bits with a file header.
  expectPixels(decoded(makeBmp(2, 1, 8, BI_RGB, {K, R, G, B}, {3, 2, 0, 0})), {{B, G}});
}

TEST(Dib, RejectsDamagedFiles) {
  const Bytes good = makeBmp(4, 4, 8, BI_RGB, {K, R}, Bytes(16, 1));
  EXPECT_TRUE(ReadDib(good).has_value());
  Bytes shortFile(good.begin(), good.end() - 1);
  EXPECT_FALSE(ReadDib(shortFile).has_value());
  Bytes badSize = good;
  badSize[14] = 64;  // info header of 64 bytes
  EXPECT_FALSE(ReadDib(badSize).has_value());
  Bytes badBits = good;
  badBits[14 + 14] = 5;  // 5 bits per pixel
  EXPECT_FALSE(ReadDib(badBits).has_value());
  EXPECT_FALSE(ReadDib(Bytes{'B', 'M', 1}).has_value());
  // Four bytes of run-length data cannot claim a picture of 25 million pixels.
  EXPECT_FALSE(ReadDib(makeBmp(5000, 5000, 8, BI_RLE8, {K}, {0, 0, 0, 1})).has_value());
  EXPECT_TRUE(ReadDib(makeBmp(4000, 4000, 8, BI_RLE8, {K}, {0, 0, 0, 1})).has_value());
}

TEST(Dib, DamagedFilesAreRejectedOrDecodedWithinThePicture) {
  // Files from disk are outside input: flipped bytes and cut files must never read or write
  // past their buffers (run under the sanitizers in CI) and either fail or decode.
  const std::vector<Bytes> seeds = {
      makeBmp(5, 3, 8, BI_RLE8, {K, R, G}, {2, 1, 0, 3, 0, 2, 1, 0, 0, 0, 0, 2, 3, 0, 1, 2, 0, 0, 5, 0, 0, 1}),
      makeBmp(6, 2, 4, BI_RLE4, {K, R, G, B}, {1, 0x10, 0, 5, 0x21, 0x21, 0x30, 0, 0, 0, 0, 3, 0x21, 0x30, 3, 0x01, 0, 1}),
      makeBmp(10, 2, 1, BI_RGB, {R, G}, {0x80, 0x40, 0, 0, 0xFF, 0xC0, 0, 0}),
      BmpFileBytes(DibFromBitmap(testing::patternedSurface(7, 3)))};
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  int decodedCount = 0;
  for (const Bytes& seed : seeds)
    for (int round = 0; round < 300; ++round) {
      Bytes f = seed;
      const int flips = 1 + int(next() % 4);
      for (int k = 0; k < flips; ++k) f[next() % f.size()] = std::uint8_t(next() >> 8);
      if (next() % 5 == 0) f.resize(next() % f.size());
      const auto dib = ReadDib(f);
      if (!dib) continue;
      const auto pic = SurfaceFromDib(*dib);
      if (pic) {
        ++decodedCount;
        EXPECT_EQ(pic->width(), dib->width());
        EXPECT_EQ(pic->height(), dib->height());
      }
    }
  EXPECT_GT(decodedCount, 0);
}

TEST(Dib, PalettesOfTablesAndTheColourCube) {
  auto table = CreateDibPalette(*ReadDib(makeBmp(1, 1, 8, BI_RGB, {R, G, B}, {0, 0, 0, 0})));
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->size(), 3);
  EXPECT_EQ(table->entry(0), (PaletteEntry{0xFF, 0, 0, 0}));
  auto cube = CreateDibPalette(DibFromBitmap(Surface(1, 1)));
  ASSERT_TRUE(cube.has_value());
  ASSERT_EQ(cube->size(), 256);
  EXPECT_EQ(cube->entry(1), (PaletteEntry{32, 0, 0, 0}));
  EXPECT_EQ(cube->entry(8), (PaletteEntry{0, 32, 0, 0}));
  EXPECT_EQ(cube->entry(64), (PaletteEntry{0, 0, 64, 0}));
  EXPECT_EQ(cube->entry(255), (PaletteEntry{224, 224, 192, 0}));
  EXPECT_FALSE(CreateDibPalette(PackedDib{}).has_value());
}

// A 24-bit picture may carry a colour table (its colours-used count): the table is the picture's
// palette and the pixels follow it, with and without the file header.
TEST(Dib, TwentyFourBitPicturesKeepTheirColourTable) {
  const Bytes pixels = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0, 0};  // red, blue, row padding
  for (const bool fileHeader : {true, false}) {
    SCOPED_TRACE(fileHeader ? "with the file header" : "a bare DIB");
    const Bytes file = makeBmp(2, 1, 24, BI_RGB, {G, K}, pixels, fileHeader);
    expectPixels(decoded(file), {{R, B}});
    const auto dib = ReadDib(file);
    ASSERT_TRUE(dib.has_value());
    const auto palette = CreateDibPalette(*dib);
    ASSERT_TRUE(palette.has_value());
    EXPECT_EQ(palette->size(), 2) << "the file's table, not the colour cube";
    EXPECT_EQ(palette->entry(0), (PaletteEntry{0, 0xFF, 0, 0}));
  }
  // Without a table the cube stands in.
  const auto cube = CreateDibPalette(*ReadDib(makeBmp(2, 1, 24, BI_RGB, {}, pixels)));
  ASSERT_TRUE(cube.has_value());
  EXPECT_EQ(cube->size(), 256);
}

TEST(Dib, DrawsThroughTheSelectedPaletteWithIndexTables) {
  auto dib = *ReadDib(makeBmp(3, 1, 8, BI_RGB, {K, K, K}, {0, 1, 2, 0}));
  dib.useIndexColourTable();
  auto pal = std::make_shared<Palette>(std::vector<PaletteEntry>{{0xAA, 0, 0, 0}, {0, 0xAA, 0, 0}, {0, 0, 0xAA, 0}});
  Surface s(3, 1);
  DC dc(s);
  dc.selectPalette(pal);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 1, 0, 0, 3, 1, dib, DIB_PAL_COLORS, SRCCOPY), 1);
  expectPixels(s, {{0xAA0000, 0x00AA00, 0x0000AA}});
}

TEST(Png, EncodesChunksWithValidChecksumsAndThePixels) {
  const Surface s = testing::patternedSurface(23, 9);
  const Bytes png = encodePng(s);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  std::size_t at = 8;
  Bytes idat;
  std::vector<std::string> types;
  while (at + 12 <= png.size()) {
    const std::uint32_t len = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    const std::string type(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
    types.push_back(type);
    const std::size_t crcAt = at + 8 + len;
    const std::uint32_t crc = (png[crcAt] << 24) | (png[crcAt + 1] << 16) | (png[crcAt + 2] << 8) | png[crcAt + 3];
    EXPECT_EQ(crc, std::uint32_t(crc32(0, png.data() + at + 4, uInt(4 + len)))) << type;
    if (type == "IDAT") idat.insert(idat.end(), png.begin() + std::ptrdiff_t(at + 8), png.begin() + std::ptrdiff_t(crcAt));
    at = crcAt + 4;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  Bytes raw(9 * (1 + 23 * 3));
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 23; ++x) {
      const std::uint8_t* p = raw.data() + std::size_t(y) * 70 + 1 + std::size_t(x) * 3;
      EXPECT_EQ((std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2], s.pixel(x, y));
    }
}

}  // namespace
}  // namespace ui
