// The spectrum's settings in the header's display words: the view codes, the bits of words 100,
// 102 and 104 with the other settings' bits kept, the words of files that show no spectrum, and
// the settings taken at close when the span no longer gives the spectrum's point count.
#include "playback/spectrum/spectrum_settings.h"

#include <gtest/gtest.h>

namespace kx::pb::test {
namespace {

TEST(SpectrumSettings, ViewCodesMapToZoomAndCompression) {
  struct Case {
    int code, zoom, compression;
  };
  // Codes 0 to 3 count the zoom down from 4 to 1 at compression 1; from code 3 on the zoom stays 1
  // and the compression is the code minus 2, so code 9 gives 7.
  const Case cases[] = {{0, 4, 1}, {1, 3, 1}, {2, 2, 1},  {3, 1, 1},   {4, 1, 2},   {5, 1, 3},   {6, 1, 4},  {7, 1, 5},
                        {8, 1, 6}, {9, 1, 7}, {10, 1, 8}, {11, 1, 9}, {12, 1, 10}, {13, 1, 11}, {14, 1, 12}, {15, 1, 13}};
  for (const Case& c : cases) {
    const FrequencyView v = ViewOfCode(c.code);
    EXPECT_EQ(v.zoom, c.zoom) << c.code;
    EXPECT_EQ(v.compression, c.compression) << c.code;
    EXPECT_EQ(SpectrumViewCode(c.zoom, c.compression), c.code) << c.code;
  }
  // Code 15 is the last that fits the four bits kept for it, so compressions beyond 13 share it;
  // the way back from code 15 yields 13, not the original value.
  EXPECT_EQ(SpectrumViewCode(1, 14), 15) << "capped";
  EXPECT_EQ(SpectrumViewCode(1, 400), 15);
}

TEST(SpectrumSettings, PackedIntoTheirBitsKeepingTheOthers) {
  struct Case {
    const char* what;
    SpectrumSettings settings;
    SpectrumHeaderWords before, after;
  };
  SpectrumSettings none;
  none.magnitudeReadout = true;
  none.windowType = kBlackman;
  SpectrumSettings windowed;
  windowed.windowType = kHamming;
  windowed.shown = true;
  windowed.windowed = true;
  windowed.zoom = 3;
  windowed.smoothingIndex = 12;
  windowed.scrollBin = 1234;
  // Copied from the windowed case, so it stays shown; each field changed here lands in a different
  // bit group.
  SpectrumSettings dft = windowed;
  dft.magnitudeReadout = true;
  dft.windowed = false;
  dft.zoom = 1;
  dft.compression = 7;
  dft.windowType = kBartlett;
  dft.smoothingIndex = 15;
  dft.scrollBin = 9000;  // beyond 13 bits
  SpectrumSettings capped = dft;
  capped.compression = 40;
  capped.scrollBin = 300;
  // Word 100 with packed-file and channel-number bits, word 104 with trigger bits (Erase Bar,
  // the display mode bit, falling slope, the trigger channel) beside an old spectrum's bits.
  const SpectrumHeaderWords words{0x4202, 0x3FFF, 0xD5A7};
  // Word 102 holds the window type minus 1 in bits 14 and 15, the windowed flag in bit 13 and the
  // first bin below it; word 104 holds the smoothing index in bits 4 to 7 and the view code in
  // bits 0 to 3. Index 12 at zoom 3 thus gives 0xC0 | 1. Bin 9000 is clamped to 8191, where
  // masking would leave 808. The high byte 0xD5 survives in every case.
  const Case cases[] = {
      {"no spectrum: readout and window type, 102 bits 0-13 kept", none, words, {0xC202, 0xFFFF, 0xD500}},
      {"windowed FFT at zoom 3", windowed, words, {0x4202, 0x8000 | 0x2000 | 1234, 0xD500 | 0xC0 | 1}},
      {"DFT at compression 7, the bin at its 13 bits", dft, words, {0xC202, 0x0000 | 0x1FFF, 0xD500 | 0xF0 | 9}},
      {"compression above 13: code 15 from bin 0", capped, words, {0xC202, 0x0000, 0xD500 | 0xF0 | 15}},
  };
  for (const Case& c : cases) {
    // Packing changes the words in place, so each case works on its own copy of the starting
    // words.
    SpectrumHeaderWords w = c.before;
    PackSpectrumSettings(c.settings, w);
    EXPECT_EQ(w.word100, c.after.word100) << c.what;
    EXPECT_EQ(w.word102, c.after.word102) << c.what;
    EXPECT_EQ(w.word104, c.after.word104) << c.what;
  }
}

TEST(SpectrumSettings, UnpackedFromTheWordsAsTheyWerePacked) {
  SpectrumSettings s;
  s.magnitudeReadout = true;
  s.windowType = kBlackman;
  s.shown = true;
  s.windowed = true;
  s.zoom = 2;
  s.smoothingIndex = 3;
  s.scrollBin = 517;
  // Bits that belong to other settings are set beforehand, so unpacking must ignore them.
  SpectrumHeaderWords w{0x0C00, 0, 0x4000};
  PackSpectrumSettings(s, w);
  const SpectrumSettings back = UnpackSpectrumSettings(w);
  EXPECT_TRUE(back.magnitudeReadout);
  EXPECT_EQ(back.windowType, kBlackman);
  EXPECT_TRUE(back.shown);
  EXPECT_TRUE(back.windowed);
  EXPECT_EQ(back.zoom, 2);
  // Never set above: view code 2 stands for zoom 2 and implies compression 1.
  EXPECT_EQ(back.compression, 1);
  EXPECT_EQ(back.smoothingIndex, 3);
  EXPECT_EQ(back.scrollBin, 517);
}

TEST(SpectrumSettings, WordsWithoutASmoothingIndexShowNoSpectrum) {
  struct Case {
    const char* what;
    SpectrumHeaderWords words;
  };
  // A smoothing index of 0 in bits 4 to 7 of word 104 marks "no spectrum", whatever the other bits
  // hold.
  const Case cases[] = {
      {"all zero", {0, 0, 0}},
      {"trigger bits of an acquisition recording", {0x01F0, 0, 0xFF00}},
      {"a view code and a bin, no smoothing index", {0, 0x3FFF, 0x000F}},
  };
  for (const Case& c : cases) {
    const SpectrumSettings s = UnpackSpectrumSettings(c.words);
    EXPECT_FALSE(s.shown) << c.what;
    // The window type is read even when no spectrum is shown: top bits 0 give type 1, and 0xC000
    // gives 3 + 1, Blackman.
    EXPECT_EQ(s.windowType, ((c.words.word102 >> 14) & 3) + 1) << c.what;
  }
  EXPECT_EQ(UnpackSpectrumSettings({0, 0xC000, 0}).windowType, kBlackman);
  EXPECT_FALSE(UnpackSpectrumSettings({0, 0, 0}).magnitudeReadout) << "bit 15 clear: dB readout";
}

TEST(SpectrumSettings, AtCloseTheViewFollowsThePointCountTheSpanGivesNow) {
  SpectrumState s;
  s.spectrumShown = 1;
  s.points = 1024;
  s.windowed = true;
  s.windowType = kHamming;
  s.view.zoomFactor = 1;
  s.view.frequencyCompression = 2;
  s.view.scrollBin = 40;
  s.view.smoothingIndex = 5;
  s.view.dbReadout = true;
  // The point count still matches the state's 1024, so zoom, compression and first bin are kept.
  const SpectrumSettings same = SpectrumSettingsAtClose(s, 1024, 300);
  EXPECT_TRUE(same.shown);
  EXPECT_FALSE(same.magnitudeReadout);
  EXPECT_EQ(same.compression, 2);
  EXPECT_EQ(same.scrollBin, 40);
  EXPECT_EQ(same.smoothingIndex, 5);
  // With another point count the old bin numbers no longer fit: the view restarts at bin 0 with
  // compression 2048 / 300 + 1 = 7, while window and smoothing carry over.
  const SpectrumSettings moved = SpectrumSettingsAtClose(s, 4096, 300);
  EXPECT_TRUE(moved.shown);
  EXPECT_TRUE(moved.windowed);
  EXPECT_EQ(moved.zoom, 1);
  EXPECT_EQ(moved.compression, 2048 / 300 + 1) << "the widest view of 4096 points on 300 columns";
  EXPECT_EQ(moved.scrollBin, 0);
  EXPECT_EQ(moved.smoothingIndex, 5);
  // A hidden spectrum stays hidden even though the point count differs.
  s.spectrumShown = 0;
  EXPECT_FALSE(SpectrumSettingsAtClose(s, 4096, 300).shown);
}

}  // namespace
}  // namespace kx::pb::test
