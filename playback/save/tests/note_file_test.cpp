// The note file: its fields and lines (widths, the time marker off, the comment line cut at its
// quote column, exponents written with two digits and too small values as zero), the file the
// notes are appended to, its end-of-file byte at close, and a failed write.
#include "playback/save/note_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <sys/resource.h>

#include "platform/file.h"
#include "platform/syscalls.h"
#include "playback/save/tests/support/save_test_support.h"

namespace kx::pb::test {
namespace {

TEST(NoteFields, ExponentialFieldsHaveTheirOwnExponentDigits) {
  struct Case {
    double value;
    bool lower;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, false, " 1.2345E+03"},      {-0.000123, false, "-1.2300E-04"}, {0.0, false, " 0.0000E+00"},
      {1.5e-300, false, " 0.0000E+00"},    {-2.0e-100, true, " 0.0000e+00"},  {9.99996e9, false, " 1.0000E+10"},
      {5.0e-99, true, " 5.0000e-99"},      {1.0e100, false, " 1.0000E+100"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoteExponentialField(c.value, c.lower), c.text) << c.value;
}

TEST(NoteFields, FixedFieldsAreElevenCharactersOrExponential) {
  EXPECT_EQ(NoteFixedField(4, 2.5, false), "     2.5000");
  EXPECT_EQ(NoteFixedField(4, -2.5, false), "    -2.5000");
  EXPECT_EQ(NoteFixedField(10, 0.5, false), " 5.0000E-01") << "0.5000000000 needs twelve";
  EXPECT_EQ(NoteFixedField(4, 123456789.0, false), " 1.2346E+08");
  EXPECT_EQ(NoteTimeDecimals(0.1), 4);
  EXPECT_EQ(NoteTimeDecimals(0.001), 6);
  EXPECT_EQ(NoteTimeDecimals(2000.0), 0);
}

TEST(NoteFields, LinesOfOneFileHaveEqualWidths) {
  NoteOptions options;
  NoteValues a{2.5, 1.25, {1.0, -3.5e-7, 1.5e-300}, 4, std::nullopt};
  NoteValues b{123.4, std::nullopt, {-1e20, 0.0, 42.0}, 4, std::nullopt};
  const std::string first = NoteValueLine(a, options), second = NoteValueLine(b, options);
  EXPECT_EQ(first.size(), 12u * 5 - 1 + 2);
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(second.substr(12, 12), ".0000000000,") << "the time marker off";
  EXPECT_EQ(first.substr(48, 11), " 0.0000E+00");
  options.options = 0x02;
  options.delimiter = 1;
  const std::string delimited = NoteValueLine(a, options);
  EXPECT_EQ(delimited.substr(delimited.size() - 3), " \r\n") << "delimiter after the last value";
  EXPECT_EQ(NoteCommentLine("x", 3).size(), delimited.size()) << "the comment line has the width of a delimited line";
}

TEST(NoteFields, ALongCommentIsCutAtItsQuoteColumn) {
  const std::string line = NoteCommentLine(std::string(200, 'c'), 2);
  ASSERT_EQ(line.size(), 12u * 4 + 2);
  EXPECT_EQ(line[0], '"');
  EXPECT_EQ(line[12 * 4 - 1], '"');
  EXPECT_EQ(line.substr(1, 12 * 4 - 2), std::string(12 * 4 - 2, 'c'));
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_EQ(NoteCommentLine("hi", 2).substr(0, 4), "\"hi ");
}

TEST_F(SaveTest, NotesAreAppendedAndTheFileEndsWithByte26) {
  NoteFileState note;
  NoteOptions options;
  options.options = 0x01;
  EXPECT_NE(NotepadAnnotation(note, options, NoteValues{}, std::nullopt, 0), 0) << "no file chosen yet";
  WriteBytes("notes.txt", "earlier\r\n");
  ASSERT_EQ(ChooseNoteFile(note, "notes.txt", 0), 0);
  const NoteValues values{0.5, std::nullopt, {1.0}, 4, std::nullopt};
  ASSERT_EQ(NotepadAnnotation(note, options, values, std::nullopt, 0), 0);
  ASSERT_EQ(NotepadAnnotation(note, options, values, std::string("check"), 0), 0);
  CloseNoteFile(note, options, 0);
  EXPECT_FALSE(note.open);
  const std::string line = NoteValueLine(values, options);
  EXPECT_EQ(FileBytes("notes.txt"), "earlier\r\n" + line + NoteCommentLine("check", 1) + line + "\x1A");
  CloseNoteFile(note, options, 0);
  EXPECT_EQ(FileBytes("notes.txt").back(), '\x1A');
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SaveTest, AFailedNoteWriteClosesTheNoteFile) {
  NoteFileState note;
  ASSERT_EQ(ChooseNoteFile(note, "notes.txt", 0), 0);
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int, const void*, size_t) -> long { return errno = ENOSPC, -1; };
  calls.pwrite = [](int, const void*, size_t, int64_t) -> long { return errno = ENOSPC, -1; };
  {
    plat::ScopedSyscalls faults(calls);
    EXPECT_EQ(NotepadAnnotation(note, NoteOptions{}, NoteValues{1, 0.5, {2}, 3, std::nullopt}, std::nullopt, 0), 1);
  }
  EXPECT_FALSE(note.open);
  EXPECT_EQ(LastBox(), "Cannot write notes.txt.");
}

// A note that a full disk stops part-way leaves no part of itself: the notes written after the
// same file is chosen again follow the last whole line.
TEST_F(SaveTest, ANoteCutShortByAFullDiskLeavesOnlyWholeLines) {
  NoteFileState note;
  WriteBytes("notes.txt", "earlier\r\n");
  ASSERT_EQ(ChooseNoteFile(note, "notes.txt", 0), 0);
  const NoteValues values{0.5, std::nullopt, {1.0, 2.0}, 4, std::nullopt};
  const std::string line = NoteValueLine(values, NoteOptions{});
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  plat::TreatFileSizeLimitAsDiskFull();
  rlimit limited = saved;
  limited.rlim_cur = std::string("earlier\r\n").size() + 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int failed = NotepadAnnotation(note, NoteOptions{}, values, std::string("pump started"), 0);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(LastBox(), "Cannot write notes.txt.");
  EXPECT_EQ(FileBytes("notes.txt"), "earlier\r\n");
  ASSERT_EQ(ChooseNoteFile(note, "notes.txt", 0), 0);
  ASSERT_EQ(NotepadAnnotation(note, NoteOptions{}, values, std::nullopt, 0), 0);
  EXPECT_EQ(FileBytes("notes.txt"), "earlier\r\n" + line);
}

// Two windows take notes in one note file and close their data files in any order: the file holds
// every note once, whole, in the order they were taken, and one end byte, at its end (a reader
// that stops at the end byte reads every note). A window that chooses the file again for its next
// data file counts as a window of its own.
TEST_F(SaveTest, TwoWindowsSharingANoteFileLeaveOneEndByteAtItsEnd) {
  NoteOptions options;
  options.options = 0x01;
  const char* const orders[] = {"abAB", "abBA", "aAbB", "aAbBaA", "baAbB", "aAaAbB", "abBbAB"};
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    std::remove("shared.txt");
    NoteFileState windows[2];
    std::string expected;
    int taken = 0;
    for (const char* event = order; *event; ++event) {
      const bool note = std::islower(static_cast<unsigned char>(*event)) != 0;
      NoteFileState& w = windows[std::tolower(static_cast<unsigned char>(*event)) - 'a'];
      if (!note) {
        CloseNoteFile(w, options, 0);
        continue;
      }
      if (!w.open) { ASSERT_EQ(ChooseNoteFile(w, "shared.txt", 0), 0); }
      const NoteValues values{0.5 * ++taken, std::nullopt, {static_cast<double>(taken)}, 4, std::nullopt};
      const std::optional<std::string> comment =
          taken % 2 ? std::optional<std::string>("note " + std::to_string(taken)) : std::nullopt;
      ASSERT_EQ(NotepadAnnotation(w, options, values, comment, 0), 0);
      if (comment) expected += NoteCommentLine(*comment, 1);
      expected += NoteValueLine(values, options);
    }
    EXPECT_EQ(FileBytes("shared.txt"), expected + "\x1A");
  }
  EXPECT_TRUE(BoxTexts().empty()) << LastBox();
}

// A note file whose last line has no end (a killed run, another program) keeps that text, and the
// next note starts a line of its own; an end byte at the end is written over, as above.
TEST_F(SaveTest, ANoteAfterALineWithoutItsEndStartsALineOfItsOwn) {
  NoteOptions options;
  options.options = 0x01;
  const NoteValues values{0.5, 0.25, {1.0, 2.0}, 4, std::nullopt};
  const std::string line = NoteValueLine(values, options);
  const struct {
    const char* found;
    const char* kept;
  } cases[] = {
      {"", ""},
      {"\x1A", ""},
      {"earlier", "earlier\r\n"},
      {"earlier\r", "earlier\r\n"},
      {"earlier\r\n", "earlier\r\n"},
      {"earlier\n", "earlier\n"},
      {"earlier\r\n\x1A", "earlier\r\n"},
      {"earlier\x1A", "earlier\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.found)));
    WriteBytes("notes.txt", c.found);
    NoteFileState note;
    ASSERT_EQ(ChooseNoteFile(note, "notes.txt", 0), 0);
    ASSERT_EQ(NotepadAnnotation(note, options, values, std::string("pump"), 0), 0);
    ASSERT_EQ(NotepadAnnotation(note, options, values, std::nullopt, 0), 0);
    CloseNoteFile(note, options, 0);
    EXPECT_EQ(FileBytes("notes.txt"), std::string(c.kept) + NoteCommentLine("pump", 2) + line + line + "\x1A");
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// A note file the user agreed to replace keeps what it held until a note is taken, and then holds
// that note alone: choosing it and closing the data file (or being stopped) without a note loses
// nothing, and a note the disk refuses leaves the file as it was.
TEST_F(SaveTest, AReplacedNoteFileLosesNothingUntilANoteTakesItsPlace) {
  NoteOptions options;
  options.options = 0x01;
  const NoteValues values{0.5, std::nullopt, {1.0}, 4, std::nullopt};
  const std::string earlier = "earlier notes\r\n\x1A";
  const std::string line = NoteValueLine(values, options);
  enum class Then { closed, noteTaken, noteRefused, keptOpen };
  const struct {
    Then then;
    std::string after;
  } cases[] = {
      {Then::closed, earlier},
      {Then::keptOpen, earlier},  // the program stopped before any note
      {Then::noteTaken, NoteCommentLine("first", 1) + line + line + "\x1A"},
      {Then::noteRefused, earlier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.then));
    WriteBytes("notes.txt", earlier);
    NoteFileState note;
    ASSERT_EQ(ChooseNoteFile(note, "notes.txt", 0, true), 0);
    EXPECT_EQ(FileBytes("notes.txt"), earlier) << "emptied when chosen";
    if (c.then == Then::noteTaken) {
      ASSERT_EQ(NotepadAnnotation(note, options, values, std::string("first"), 0), 0);
      ASSERT_EQ(NotepadAnnotation(note, options, values, std::nullopt, 0), 0);
    } else if (c.then == Then::noteRefused) {
      plat::Syscalls calls = plat::realSyscalls();
      calls.write = [](int, const void*, size_t) -> long { return errno = ENOSPC, -1; };
      calls.pwrite = [](int, const void*, size_t, int64_t) -> long { return errno = ENOSPC, -1; };
      plat::ScopedSyscalls faults(calls);
      EXPECT_EQ(NotepadAnnotation(note, options, values, std::nullopt, 0), 1);
      EXPECT_FALSE(note.open);
      EXPECT_EQ(LastBox(), "Cannot write notes.txt.");
    }
    if (c.then != Then::keptOpen) CloseNoteFile(note, options, 0);
    EXPECT_EQ(FileBytes("notes.txt"), c.after);
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_FALSE(entry.path().filename().string().starts_with("notes.txt.")) << entry.path() << " left beside the file";
  }
}

}  // namespace
}  // namespace kx::pb::test
