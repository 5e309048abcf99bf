// The annotation block rewrite on real files: a block of the same size, a shorter and a longer one
// (the comment pool moved and every comment reference moved with it, the file's length, the samples
// untouched), also while another window holds the file, and a failed write or a killed process at
// every step, after which the file opens with either the old or the new annotations and every
// comment of its marks.
#include "playback/save/annotation_rewrite.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "common/recording_format.h"
#include "platform/syscalls.h"
#include "playback/file/data_file_open.h"
#include "playback/file/file_access.h"
#include "playback/file/side_files.h"
#include "playback/save/tests/support/save_test_support.h"

namespace kx::pb::test {
namespace {

constexpr std::uint32_t kOldBlock = 6;  // "T1", "T2"

std::int32_t PoolRef(std::uint32_t poolOffset) { return trailerCommentReference(kOldBlock, poolOffset); }

// Two channels, 500 scans; a stamped mark at 100 with "hi", a mark without stamp at 200, a stamped
// mark at 300 with "yo".
Fixture Marked() {
  Fixture f;
  f.samples.resize(2 * 500);
  for (std::size_t i = 0; i < f.samples.size(); ++i) f.samples[i] = static_cast<std::int16_t>(4 * (i % 4000));
  f.entries = {100, 5, PoolRef(0), -200, 300, 7, PoolRef(3)};
  f.annotations = {"T1", "T2"};
  f.pool = std::string("hi\0yo\0", 6);
  return f;
}

// What the file holds as the playback program reads it.
struct Seen {
  std::uint16_t annotationBytes = 0;
  std::uint64_t length = 0;
  std::vector<std::string> texts, comments;
  std::vector<std::int32_t> marks;  // the entries that are no references
  std::string samples;
};

Seen Read(const std::string& path) {
  Seen s;
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, path), 0);
  s.annotationBytes = state.annotationBytes();
  s.length = FileBytes(path).size();
  for (unsigned c = 0; c < state.N; ++c) s.texts.push_back(ChannelAnnotation(state, c));
  EXPECT_EQ(LoadEventMarks(state), 0);
  const std::int64_t bound = trailerCommentBound(static_cast<std::uint32_t>(state.totalScans()));
  for (std::int32_t e : state.markImage) {
    if (isCommentReference(e, bound)) {
      s.comments.push_back(CommentText(state, e).value_or("<none>"));
    } else {
      s.marks.push_back(e);
    }
  }
  s.samples = FileBytes(path).substr(state.dataStart, state.trailerStart - state.dataStart);
  return s;
}

class AnnotationRewrite : public SaveTest {
 protected:
  // The fixture opened with its handle writing, as the dialog's command opens it.
  std::string open(OpenFileState& state) {
    const std::string path = WriteFixture("run.KVR", Marked());
    OpenForTest(state, path);
    ReopenDataFile(state, kModeDenyWriteWrite);
    EXPECT_EQ(state.accessMode, kModeDenyWriteWrite);
    return path;
  }
};

struct BlockCase {
  const char* name;
  std::vector<std::string> texts;
};

TEST_F(AnnotationRewrite, BlocksOfEverySizeKeepTheMarksAndTheirComments) {
  const BlockCase cases[] = {
      {"same size", {"AB", "CD"}},
      {"shorter", {"", ""}},
      {"longer", {"A text of thirty-nine characters . . .", "x"}},
  };
  const Seen before = Read(WriteFixture("run.KVR", Marked()));
  // Another playback window showing the same file does not share deletion: the file cannot be
  // replaced by a copy, and the new annotations are written into it in place.
  for (const bool held : {false, true})
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(held ? "held by another window" : "");
    const std::string block = AnnotationBlock(c.texts, kEditedAnnotationMaxChars);
    {
      OpenFileState state;
      const std::string path = open(state);
      OpenFileState other;
      if (held) OpenForTest(other, path);
      std::filesystem::permissions(path, std::filesystem::perms(0640));
      ASSERT_EQ(RewriteAnnotationBlock(state, block), 0) << LastBox();
      EXPECT_EQ(state.accessMode, kModeDenyWriteWrite) << "the handle still writes the file";
      EXPECT_EQ(state.annotationBytes(), block.size());
      EXPECT_EQ(ChannelAnnotation(state, 0), c.texts[0]) << "the text in memory follows";
      // The handle reads the new file.
      std::string head(20, '\0');
      ASSERT_EQ(ReadAt(state.fileHandle, 0, head.data(), head.size()), 20);
      EXPECT_EQ(static_cast<std::uint8_t>(head[16]) | static_cast<std::uint8_t>(head[17]) << 8, block.size());
    }
    const Seen after = Read("run.KVR");
    EXPECT_EQ(after.annotationBytes, block.size());
    EXPECT_EQ(after.length, before.length - kOldBlock + block.size());
    EXPECT_EQ(after.texts, c.texts);
    EXPECT_EQ(after.comments, (std::vector<std::string>{"hi", "yo"}));
    EXPECT_EQ(after.marks, before.marks);
    EXPECT_EQ(after.samples, before.samples);
    EXPECT_FALSE(Exists("run.KVR.new"));
    EXPECT_EQ(std::filesystem::status("run.KVR").permissions(), std::filesystem::perms(0640)) << "kept";
    std::remove("run.KVR");
  }
}

TEST_F(AnnotationRewrite, TheSameSizeIsWrittenInPlace) {
  OpenFileState state;
  const std::string path = open(state);
  std::string bytes = FileBytes(path);
  ASSERT_EQ(RewriteAnnotationBlock(state, std::string("AB\0CD\0", 6)), 0);
  const std::size_t blockAt = state.trailerStart + state.eventMarkBytes();
  bytes.replace(blockAt, 6, std::string("AB\0CD\0", 6));
  EXPECT_EQ(FileBytes(path), bytes) << "only the block changed";
}

TEST_F(AnnotationRewrite, AHandleThatCannotWriteIsReported) {
  OpenFileState state;
  OpenForTest(state, WriteFixture("run.KVR", Marked()));
  EXPECT_EQ(RewriteAnnotationBlock(state, std::string("AB\0CD\0", 6)), 1);
  EXPECT_NE(LastBox().find("Cannot write"), std::string::npos) << LastBox();
  EXPECT_EQ(Read("run.KVR").texts, (std::vector<std::string>{"T1", "T2"}));
}

// --- Failures and kills at every step ------------------------------------------------------------

long gStep = 0, gSeen = 0;
bool gKill = false;

// The Nth write, sync, truncation or rename of the rewrite fails, or ends the process there.
bool Stops() {
  if (++gSeen != gStep) return false;
  if (gKill) ::_exit(0);
  return true;
}

plat::Syscalls StoppingCalls() {
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t n) -> long {
    if (Stops()) return errno = ENOSPC, -1;
    return plat::realSyscalls().write(fd, b, n);
  };
  calls.pwrite = [](int fd, const void* b, size_t n, int64_t o) -> long {
    if (Stops()) return errno = ENOSPC, -1;
    return plat::realSyscalls().pwrite(fd, b, n, o);
  };
  calls.fsync = [](int fd) -> int {
    if (Stops()) return errno = EIO, -1;
    return plat::realSyscalls().fsync(fd);
  };
  calls.fdatasync = [](int fd) -> int {
    if (Stops()) return errno = EIO, -1;
    return plat::realSyscalls().fdatasync(fd);
  };
  calls.ftruncate = [](int fd, int64_t length) -> int {
    if (Stops()) return errno = ENOSPC, -1;
    return plat::realSyscalls().ftruncate(fd, length);
  };
  calls.rename = [](const char* from, const char* to) -> int {
    if (Stops()) return errno = EIO, -1;
    return plat::realSyscalls().rename(from, to);
  };
  return calls;
}

struct StopCase {
  const char* name;
  std::vector<std::string> texts;
  bool kill;
  bool held = false;  // another window holds the file: the rewrite writes into it in place
};

class AnnotationRewriteStops : public AnnotationRewrite, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AnnotationRewriteStops, EveryStepLeavesTheOldOrTheNewFileWhole) {
  const StopCase& c = GetParam();
  const std::string block = AnnotationBlock(c.texts, kEditedAnnotationMaxChars);
  const Seen before = Read(WriteFixture("run.KVR", Marked()));
  bool reachedTheEnd = false;
  std::vector<long> mixedBlocks;
  for (long n = 1; n < 100 && !reachedTheEnd; ++n) {
    SCOPED_TRACE(n);
    OpenFileState state;
    const std::string path = open(state);
    OpenFileState other;
    if (c.held) OpenForTest(other, path);
    gStep = n;
    gSeen = 0;
    gKill = c.kill;
    if (c.kill) {
      // The child takes the open file over: the parent's copy of the handle would hold the file
      // as a second program does, and a file held that way is not replaced.
      int go[2];
      ASSERT_EQ(::pipe(go), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        char byte = 0;
        ::close(go[1]);
        if (::read(go[0], &byte, 1) != 1) ::_exit(4);
        plat::ScopedSyscalls stops(StoppingCalls());
        RewriteAnnotationBlock(state, block);
        ::_exit(3);  // the whole rewrite ran: no step was left to stop at
      }
      state = OpenFileState{};
      ::close(go[0]);
      ASSERT_EQ(::write(go[1], "", 1), 1);
      ::close(go[1]);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      reachedTheEnd = WEXITSTATUS(status) == 3;
    } else {
      const std::size_t boxes = host.boxes().size();
      int result = 0;
      {
        plat::ScopedSyscalls stops(StoppingCalls());
        result = RewriteAnnotationBlock(state, block);
      }
      reachedTheEnd = gSeen < n;
      EXPECT_EQ(result, reachedTheEnd ? 0 : 1) << "a failed write is never reported as success";
      if (!reachedTheEnd) {
        EXPECT_GT(host.boxes().size(), boxes) << "and the user is told";
      }
    }
    state = OpenFileState{};
    other = OpenFileState{};
    const Seen after = Read("run.KVR");
    const bool rewritten = after.texts == c.texts;
    if (c.held) {
      // In place, the block and its count are two writes: between them the block reads in the
      // other count. The rest of the file reads right at every step.
      if (!rewritten && after.texts != before.texts) mixedBlocks.push_back(n);
      EXPECT_GE(after.length, before.length - kOldBlock + after.annotationBytes);
      if (reachedTheEnd) {
        EXPECT_EQ(after.length, before.length - kOldBlock + block.size());
      }
    } else {
      EXPECT_TRUE(rewritten || after.texts == before.texts);
      EXPECT_EQ(after.annotationBytes, rewritten ? block.size() : kOldBlock);
      EXPECT_EQ(after.length, before.length - kOldBlock + after.annotationBytes);
    }
    EXPECT_EQ(after.comments, (std::vector<std::string>{"hi", "yo"}));
    EXPECT_EQ(after.marks, before.marks);
    EXPECT_EQ(after.samples, before.samples);
    if (reachedTheEnd) {
      EXPECT_TRUE(rewritten);
    }
    std::remove("run.KVR");
    std::remove("run.KVR.new");
  }
  EXPECT_TRUE(reachedTheEnd);
  // The block's write and its sync, or the count's write and its sync.
  EXPECT_LE(mixedBlocks.size(), 2u);
  if (mixedBlocks.size() == 2) {
    EXPECT_EQ(mixedBlocks[1], mixedBlocks[0] + 1) << "one window only";
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, AnnotationRewriteStops,
                         ::testing::Values(StopCase{"shorter_failed", {"", ""}, false},
                                           StopCase{"longer_failed", {"Longer than before", "x"}, false},
                                           StopCase{"same_size_failed", {"AB", "CD"}, false},
                                           StopCase{"shorter_killed", {"", ""}, true},
                                           StopCase{"longer_killed", {"Longer than before", "x"}, true},
                                           StopCase{"same_size_killed", {"AB", "CD"}, true},
                                           StopCase{"shorter_held_failed", {"", ""}, false, true},
                                           StopCase{"longer_held_failed", {"Longer than before", "x"}, false, true},
                                           StopCase{"shorter_held_killed", {"", ""}, true, true},
                                           StopCase{"longer_held_killed", {"Longer than before", "x"}, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::pb::test
