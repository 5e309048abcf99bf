// The card's volume kind, its layout values and the directory walk, over generated card images.
#include "devicemanager/card/card_directory.h"

#include <gtest/gtest.h>

#include "devicemanager/card/tests/support/image_reader.h"
#include "sim/card_image.h"

namespace kx::dm {
namespace {

// Builds card images in memory and checks three things over them: the boot block's volume values,
// the packed date and time words, and the directory walk that turns 32-byte entries into
// CardFileEntry values. cardWithFiles describes an image and blockAt cuts one block out of it for
// the volume checks. The walks read through an ImageReader, whose asked list records the requested
// addresses and whose failing set makes reads fail. Tests that need damaged entries edit the image
// bytes before the reader is made from them. This moment has an even second because the packed
// time stores seconds halved.
constexpr std::int64_t kFeb1st2009 = 1233501930;  // 2009-02-01 15:25:30 UTC

// Files differ in name, size and time so that a mixed-up entry shows: file 3 is LOG10003 with 103
// bytes, saved 6 seconds after the first. The step is 2 seconds because an odd second would be
// lost in packing.
sim::CardImageSpec cardWithFiles(int count, int kind = 1) {
  sim::CardImageSpec spec;
  spec.volumeKind = kind;
  for (int i = 0; i < count; ++i)
    spec.files.push_back({"LOG" + std::to_string(10000 + i), "KVD", kFeb1st2009 + 2 * i,
                          std::vector<std::uint8_t>(100 + i, 0x11)});
  return spec;
}

// The image must reach a full block past the address, since the copy checks no bounds.
CardBlock blockAt(const std::vector<std::uint8_t>& image, std::uint32_t address) {
  CardBlock block{};
  std::copy(image.begin() + address, image.begin() + address + kCardBlockBytes, block.begin());
  return block;
}

TEST(CardVolume, KindLayoutAndLabelFromTheBootBlock) {
  struct Case { int kind; int index; std::uint32_t dataOffset; };
  // An unknown kind such as 7 gives index -1, yet its layout values and label are still filled in,
  // with the data offset of kinds 0 and 1.
  for (const Case& c : {Case{0, 0, 64000}, Case{1, 1, 64000}, Case{2, 2, 0x1E800}, Case{7, -1, 64000}}) {
    SCOPED_TRACE(c.kind);
    sim::CardImageSpec spec = cardWithFiles(0, c.kind);
    // 4 sectors of 512 bytes make the 2048-byte cluster expected below.
    spec.sectorsPerCluster = 4;
    const CardBlock boot = blockAt(sim::BuildCardImage(spec), 0);
    EXPECT_EQ(CardVolumeIndex(boot), c.index);
    const CardVolume volume = CardVolumeOf(boot);
    EXPECT_EQ(volume.kind, c.index);
    EXPECT_EQ(volume.dataOffset, c.dataOffset);
    EXPECT_EQ(volume.clusterSize, 2048u);
    EXPECT_EQ(volume.label, "LOGGER CARD");
  }
}

TEST(CardVolume, FileAddressFromTheFirstCluster) {
  CardVolume volume;
  volume.dataOffset = 64000;
  volume.clusterSize = 4096;
  // Cluster numbers start at 2, just past the 16384-byte directory (512 entries of 32 bytes).
  // Cluster 5 lies 3 clusters further: 80384 + 12288 = 92672. Numbers 0 and 1 name no data, so
  // they have no address.
  EXPECT_EQ(CardFileAddress(volume, 2), 64000u + 16384u);
  EXPECT_EQ(CardFileAddress(volume, 5), 64000u + 16384u + 3 * 4096u);
  EXPECT_FALSE(CardFileAddress(volume, 0).has_value());
  EXPECT_FALSE(CardFileAddress(volume, 1).has_value());
  // 65533 clusters of 130560 bytes come to about 8.6 billion, more than a 32-bit address holds;
  // the result must be empty instead of wrapped.
  volume.clusterSize = 255 * 512;
  EXPECT_FALSE(CardFileAddress(volume, 0xFFFF).has_value());
}

TEST(CardFatTime, TimeTextsAndMoments) {
  struct Case { std::uint16_t date, time; const char* text; std::int64_t unix; };
  // Year since 1980 in the top 7 bits, then 4 bits of month and 5 of day; the time word has 5 bits
  // of hour, 6 of minute and 5 of half seconds.
  const auto date = [](int y, int m, int d) { return static_cast<std::uint16_t>((y - 1980) << 9 | m << 5 | d); };
  const auto time = [](int h, int m, int s) { return static_cast<std::uint16_t>(h << 11 | m << 5 | s / 2); };
  for (const Case& c : {Case{date(2009, 2, 1), time(15, 25, 30), "15:25:30 2/1/2009 UTC", kFeb1st2009},
                        Case{date(2010, 3, 12), time(9, 5, 2), "9:05:02 3/12/2010 UTC", 1268384702},
                        Case{date(1980, 1, 1), 0, "0:00:00 1/1/1980 UTC", 315532800}}) {
    SCOPED_TRACE(c.text);
    const FatDateTime t = DecodeFatDateTime(c.date, c.time);
    EXPECT_EQ(FatTimeText(t), c.text);
    const auto value = FatDateTimeValue(t);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(DayCountToUnix(*value), c.unix);
  }
  // The same moment given as raw words: 0x3A41 is 29 << 9 | 2 << 5 | 1. The value counts days from
  // 30 December 1899, with the time of day as the fraction.
  EXPECT_DOUBLE_EQ(*FatDateTimeValue(DecodeFatDateTime(0x3A41, 0x7B2F)), 39845.0 + (15 * 3600 + 25 * 60 + 30) / 86400.0);
  // These values all fit the packed bit fields (62 is the largest half-second count, 31, doubled),
  // so decoding can't rule them out and the conversion has to.
  for (const FatDateTime& bad : {FatDateTime{2009, 13, 1, 0, 0, 0}, FatDateTime{2009, 2, 30, 0, 0, 0},
                                 FatDateTime{2009, 2, 1, 24, 0, 0}, FatDateTime{2009, 2, 1, 0, 60, 0},
                                 FatDateTime{2009, 2, 1, 0, 0, 62}, FatDateTime{2009, 0, 1, 0, 0, 0}})
    EXPECT_FALSE(FatDateTimeValue(bad).has_value());
}

TEST(CardDirectory, FirstBlockSkipsTheVolumeEntryAndTheInstrumentFile) {
  test::ImageReader card{sim::BuildCardImage(cardWithFiles(1))};
  std::vector<CardFileEntry> list;
  EXPECT_EQ(ReadCardDirectory(card.reader(), 64000, list), 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "LOG10000.KVD");
  EXPECT_EQ(list[0].size, 100u);
  EXPECT_EQ(list[0].timeText, "15:25:30 2/1/2009 UTC");
  EXPECT_EQ(list[0].savedUtc, kFeb1st2009);
  EXPECT_EQ(card.asked, std::vector<std::uint32_t>{64000});  // the directory ended in block one
}

TEST(CardDirectory, ContinuesBlockByBlockUntilAnEntryEndsIt) {
  sim::CardImageSpec spec = cardWithFiles(20);
  spec.files[0].name = "SHORT";
  test::ImageReader card{sim::BuildCardImage(spec)};
  std::vector<CardFileEntry> list{CardFileEntry{}};  // the list is appended to
  // The return value counts the files added by this call, not the length of the list, which
  // already held one entry.
  EXPECT_EQ(ReadCardDirectory(card.reader(), 64000, list), 20);
  ASSERT_EQ(list.size(), 21u);
  // The 8-character name field keeps its padding spaces in the listed name.
  EXPECT_EQ(list[1].name, "SHORT   .KVD");
  EXPECT_EQ(list[20].name, "LOG10019.KVD");
  // Both divisions drop the same remainder, as files start whole clusters after 80384, so the
  // difference is the exact cluster distance.
  EXPECT_EQ(list[20].firstCluster, sim::CardImageFileAddress(spec, 19) / 4096 - (64000 + 16384) / 4096 + 2);
  // 20 files and the two skipped entries make 22; 16 fit a block, so the walk needs a second one
  // and stops at its seventh entry.
  EXPECT_EQ(card.asked, (std::vector<std::uint32_t>{64000, 64512}));
}

TEST(CardDirectory, UnreadableBlocksAreSkippedAndBounded) {
  struct Case { const char* what; int files; std::set<std::uint32_t> failing; int found;
                std::vector<std::uint32_t> asked; };
  // A failed first block ends the walk at once. With 40 files, the lost second block costs 16 of
  // them: 14 come from the first and 10 from the third. 14 files fill the first block exactly, so
  // no end entry is seen there, and the walk gives up after three failed later blocks without
  // asking for 66048.
  const std::vector<Case> cases = {
      {"first block unreadable", 20, {64000}, 0, {64000}},
      {"one block skipped", 40, {64512}, 14 + 10, {64000, 64512, 65024}},
      {"every later block unreadable", 14, {64512, 65024, 65536, 66048}, 14,
       {64000, 64512, 65024, 65536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ImageReader card{sim::BuildCardImage(cardWithFiles(c.files))};
    card.failing = c.failing;
    std::vector<CardFileEntry> list;
    EXPECT_EQ(ReadCardDirectory(card.reader(), 64000, list), c.found);
    EXPECT_EQ(card.asked, c.asked);
  }
}

// A card that was changed on a computer holds deleted entries and long-name parts beside the
// files: only the files are listed (a long-name part's date words are no date at all).
TEST(CardDirectory, DeletedEntriesAndLongNamePartsAreNoFiles) {
  std::vector<std::uint8_t> image = sim::BuildCardImage(cardWithFiles(4));
  const std::size_t entry3 = 64000 + 3 * 32, entry4 = 64000 + 4 * 32;
  image[entry3] = 0xE5;        // LOG10001 deleted
  // Byte 11 is the attribute byte. It has to be checked before the date is decoded, or the bad
  // date below would raise the error that the next test expects.
  image[entry4 + 11] = 0x0F;   // LOG10002's slot holds a long-name part
  image[entry4 + 24] = 0xFF;   // whose "date" is month 15
  image[entry4 + 25] = 0xFF;
  test::ImageReader card{image};
  std::vector<CardFileEntry> list;
  EXPECT_EQ(ReadCardDirectory(card.reader(), 64000, list), 2);
  std::vector<std::string> names;
  for (const CardFileEntry& e : list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"LOG10000.KVD", "LOG10003.KVD"}));
}

TEST(CardDirectory, AnImpossibleDateIsAnErrorNamingTheFile) {
  std::vector<std::uint8_t> image = sim::BuildCardImage(cardWithFiles(1));
  // With the next line the date word becomes 0x3BA0: the year stays 2009 and the month bits read
  // 13.
  image[64000 + 2 * 32 + 24] = 0xA0;  // month 13 (bits 5-8 of the date word)
  image[64000 + 2 * 32 + 25] |= 0x01;
  test::ImageReader card{image};
  std::vector<CardFileEntry> list;
  try {
    ReadCardDirectory(card.reader(), 64000, list);
    FAIL() << "no error";
  } catch (const CardDirectoryError& e) {
    EXPECT_NE(std::string(e.what()).find("LOG10000.KVD"), std::string::npos);
  }
}

}  // namespace
}  // namespace kx::dm
