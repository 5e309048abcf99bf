// Names of the next data file: the counted decimal tail with its wrap at the number limit, the
// alternating pair, and names the step must not spoil.
#include "acquisition/data_file/next_file_name.h"

#include <gtest/gtest.h>

#include <set>

namespace kx::acq {
namespace {

struct Case {
  const char* name;
  std::uint32_t limit;
  const char* after;
  int result;
};

TEST(NextFileName, CountsTheTailBeforeTheExtension) {
  for (const Case& c : {
           Case{"C:\\DATA\\RUN009.KVR", 0, "C:\\DATA\\RUN010.KVR", 1},
           Case{"C:\\DATA\\RUN009.KVR", 10, "C:\\DATA\\RUN000.KVR", 0},
           Case{"RUN99.KVR", 0, "RUN00.KVR", 0},            // the carry runs into a letter
           Case{"99.KVR", 0, "00.KVR", 0},                  // the carry runs off the start
           Case{"/data/99.KVR", 0, "/data/00.KVR", 0},      // into the separator, unchanged
           Case{"RUN.KVR", 0, "RUN.KVR", 0},                // no digit before the extension
           Case{"RUN7", 0, "RUN8", 1},                      // no extension at all
           Case{"C:\\RUN.V2\\DATA", 0, "C:\\RUN.V2\\DATA", 0},  // a folder's '.' is no extension
           Case{"C:\\RUN.V2\\DATA5", 0, "C:\\RUN.V2\\DATA6", 1},
           Case{".KVR", 0, ".KVR", 0},                      // nothing before the extension
           Case{"", 0, "", 0},
           Case{"A0099", 100, "A0000", 0},
           Case{"A0099", 99, "A0100", 1},
           // A run longer than any 32-bit number never equals the limit and never overflows.
           Case{"R99999999999999999998.KVR", 0xFFFFFFFF, "R99999999999999999999.KVR", 1},
           Case{"R4294967294.KVR", 0xFFFFFFFF, "R0000000000.KVR", 0},
       }) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    FileNameNumbering n{false, false, c.limit, 1};
    EXPECT_EQ(NextFileName(name, n), c.result);
    EXPECT_EQ(name, c.after);
  }
}

TEST(NextFileName, BothOptionsOnCountTheTail) {
  std::string name = "DATA1.KVR";
  FileNameNumbering n{true, true, 0, 1};
  EXPECT_EQ(NextFileName(name, n), 1);
  EXPECT_EQ(name, "DATA2.KVR");
  EXPECT_EQ(n.alternateStep, 1);
}

TEST(NextFileName, RecordNextFileAloneAlternatesBetweenTwoNames) {
  FileNameNumbering n{false, true, 0, 1};
  std::string name = "C:\\REC\\DATA1.KVR";
  for (const char* expected : {"C:\\REC\\DATA2.KVR", "C:\\REC\\DATA1.KVR", "C:\\REC\\DATA2.KVR"}) {
    EXPECT_EQ(NextFileName(name, n), 1);
    EXPECT_EQ(name, expected);
  }
}

TEST(NextFileName, AlternatingNeverSpoilsTheName) {
  struct Alt {
    const char* name;
    const char* first;   // after one step
    int result;
  };
  for (const Alt& c : {
           Alt{".KVR", ".KVR", 0},                    // nothing before the name's start
           Alt{"C:\\REC\\.KVR", "C:\\REC\\.KVR", 0},  // a separator stays a separator
           Alt{"/rec/.KVR", "/rec/.KVR", 0},
           Alt{"C:", "C:", 0},
           Alt{"DATA9.KVR", "DATA;.KVR", 1},          // ':' is no file-name character
           Alt{"DATA..KVR", "DATA0.KVR", 1},          // neither is '/'
           Alt{"DATA)", "DATA+", 1},                  // nor '*'
           Alt{"DATA\xFF.KVR", "DATA\xFF.KVR", 0},    // no character after the last one
       }) {
    SCOPED_TRACE(c.name);
    FileNameNumbering n{false, true, 0, 1};
    std::string name = c.name;
    EXPECT_EQ(NextFileName(name, n), c.result);
    EXPECT_EQ(name, c.first);
    EXPECT_EQ(name.size(), std::string(c.name).size());
    for (unsigned char ch : name.substr(name.find_last_of("\\/:") + 1)) {
      if (ch != '.') {
        EXPECT_TRUE(IsFileNameCharacter(ch)) << int(ch);
      }
    }
    if (c.result == 1) {  // the step back gives the first name again
      EXPECT_EQ(NextFileName(name, n), 1);
      EXPECT_EQ(name, c.name);
    }
  }
}

// The next name that no file has: names with files are passed over, also across the wrap at the
// end of the number range; when every name the numbering gives has a file (or the name cannot
// step at all) nothing is changed and the answer says so.
TEST(NextFileName, SkipTakenNamesGoesOnToAFreeName) {
  struct Skip {
    const char* label;
    const char* name;
    std::uint32_t limit;
    std::set<std::string> taken;
    bool found;
    const char* after;
  };
  for (const Skip& c : {
           Skip{"free at once", "RUN2.KVR", 0, {"RUN1.KVR"}, true, "RUN2.KVR"},
           Skip{"passes over", "RUN2.KVR", 0, {"RUN2.KVR", "RUN3.KVR"}, true, "RUN4.KVR"},
           Skip{"across the carry", "RUN8.KVR", 0, {"RUN8.KVR", "RUN9.KVR"}, true, "RUN0.KVR"},
           Skip{"across the limit", "RUN2.KVR", 3, {"RUN2.KVR", "RUN0.KVR"}, true, "RUN1.KVR"},
           Skip{"every name taken", "RUN1.KVR", 3, {"RUN0.KVR", "RUN1.KVR", "RUN2.KVR"}, false, "RUN1.KVR"},
           Skip{"no number", "DATA.KVR", 0, {"DATA.KVR"}, false, "DATA.KVR"},
       }) {
    SCOPED_TRACE(c.label);
    std::string name = c.name;
    FileNameNumbering n{false, false, c.limit, 1};
    std::vector<std::string> asked;
    EXPECT_EQ(SkipTakenNames(name, n, [&](const std::string& x) {
                asked.push_back(x);
                return c.taken.count(x) != 0;
              }),
              c.found);
    EXPECT_EQ(name, c.after);
    EXPECT_LE(asked.size(), c.taken.size() + 1) << "each name is looked at once";
  }
}


// The name a start with "*" records after the last recording's: a new file only when the step
// leads away from the last recording (and, without Record Next File on Full, to a name no file
// has); the last recording itself, or a name with no free number, is a file named directly.
TEST(NextFileName, TheAutoRecordNameNeverComesBackToTheLastRecordingAsANewFile) {
  struct Auto {
    const char* label;
    const char* kept;
    bool openNew, recordNext;
    std::uint32_t limit;
    std::set<std::string> taken;
    bool newFile;
    const char* after;
  };
  for (const Auto& c : {
           Auto{"both options, no number", "DATA.KVR", true, true, 0, {"DATA.KVR"}, false, "DATA.KVR"},
           Auto{"both options, a ring of one name", "RUN0.KVR", true, true, 1, {"RUN0.KVR"}, false, "RUN0.KVR"},
           Auto{"both options, the ring goes on over a file", "RUN1.KVR", true, true, 0, {"RUN1.KVR", "RUN2.KVR"}, true,
                "RUN2.KVR"},
           Auto{"Record Next File alone alternates over a file", "DATA1.KVR", false, true, 0, {"DATA1.KVR", "DATA2.KVR"},
                true, "DATA2.KVR"},
           Auto{"neither option passes over taken names", "RUN1.KVR", false, false, 0, {"RUN1.KVR", "RUN2.KVR"}, true,
                "RUN3.KVR"},
           Auto{"neither option, no number", "DATA.KVR", false, false, 0, {"DATA.KVR"}, false, "DATA.KVR"},
           Auto{"no number and no file", "DATA.KVR", false, false, 0, {}, false, "DATA.KVR"},
       }) {
    SCOPED_TRACE(c.label);
    std::string name = c.kept;
    FileNameNumbering n{c.openNew, c.recordNext, c.limit, 1};
    EXPECT_EQ(NextAutoRecordName(name, n, [&](const std::string& x) { return c.taken.count(x) != 0; }), c.newFile);
    EXPECT_EQ(name, c.after);
  }
}

}  // namespace
}  // namespace kx::acq
