// Files written whole: whatever goes wrong during a write (the writer gives up, the disk is full, the
// process is killed midway), the file holds the old text or the new one and no temporary is left.
#include "core/whole_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/unit/web_root.h"

namespace {

using nebtest::FileExists;
using nebtest::ReadFile;
using nebtest::WriteFile;

constexpr const char* OLD = "old settings\n";

class WholeFileTest : public WebRoot {
 protected:
  void SetUp() override {
    WebRoot::SetUp();
    ASSERT_EQ(mkdir("var", 0755), 0);
    ASSERT_TRUE(WriteFile("var/general", OLD));
  }
  // Runs one write in a child that may be limited or killed; returns its exit status or -signal.
  static int InChild(void (*prepare)(), const char* path, WholeFileWriter writer) {
    pid_t child = fork();
    if (child == 0) {
      if (prepare != nullptr) prepare();
      _exit(FileWriteWhole(path, writer, nullptr));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
};

int WriteNew(FILE* f, void*) { return fputs("new settings\n", f) >= 0 ? 1 : 0; }

// 64 KB of lines: past the stream's buffer, so part of it reaches the temporary before the end.
int WriteLong(FILE* f, void*) {
  for (int i = 0; i < 2048; ++i)
    if (fprintf(f, "%030d\n", i) < 0) return 0;
  return 1;
}

int WriteThenGiveUp(FILE* f, void* context) {
  WriteLong(f, context);
  return 0;
}

int WriteThenDie(FILE* f, void* context) {
  WriteLong(f, context);
  fflush(f);
  kill(getpid(), SIGKILL);
  return 1;
}

// A full disk: the file system takes no more than so many bytes of the temporary.
void DiskFullAt(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}
void DiskFullAt1Kb() { DiskFullAt(1024); }
void DiskFullAt0() { DiskFullAt(0); }

TEST_F(WholeFileTest, ANewFileTakesTheNameAndNoTemporaryStays) {
  EXPECT_EQ(FileWriteWhole("var/general", WriteNew, nullptr), 1);
  EXPECT_EQ(ReadFile("var/general"), "new settings\n");
  EXPECT_FALSE(FileExists("var/general.tmp"));
  // A board path lies below the unit root; a file that did not exist is made.
  EXPECT_EQ(FileWriteWhole("/var/tmp/identity", WriteNew, nullptr), 1);
  EXPECT_EQ(ReadFile(Tmp("identity")), "new settings\n");
  EXPECT_FALSE(FileExists(Tmp("identity.tmp")));
}

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* what;
    void (*prepare)();
    WholeFileWriter writer;
  };
  const Case cases[] = {
      {"the writer gives up", nullptr, WriteThenGiveUp},
      {"the disk is full", DiskFullAt1Kb, WriteLong},
      {"the disk is full before the first byte", DiskFullAt0, WriteNew},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InChild(c.prepare, "var/general", c.writer), 0) << c.what;
    EXPECT_EQ(ReadFile("var/general"), OLD) << c.what;
    EXPECT_FALSE(FileExists("var/general.tmp")) << c.what;
  }
  // A temporary that cannot be made, a name too long for the temporary, no writer: refused, nothing made.
  ASSERT_EQ(mkdir("var/general.tmp", 0755), 0);
  EXPECT_EQ(FileWriteWhole("var/general", WriteNew, nullptr), 0);
  ASSERT_EQ(rmdir("var/general.tmp"), 0);
  EXPECT_EQ(FileWriteWhole(std::string(WHOLE_FILE_PATH - 3, 'a').c_str(), WriteNew, nullptr), 0);
  EXPECT_EQ(FileWriteWhole("var/general", nullptr, nullptr), 0);
  EXPECT_EQ(ReadFile("var/general"), OLD);
  EXPECT_FALSE(FileExists("var/general.tmp"));
}

TEST_F(WholeFileTest, AProcessKilledMidwayLeavesTheOldFileAndTheNextWriteClearsItsTemporary) {
  EXPECT_EQ(InChild(nullptr, "var/general", WriteThenDie), -SIGKILL);
  EXPECT_EQ(ReadFile("var/general"), OLD);
  EXPECT_TRUE(FileExists("var/general.tmp"));  // the half-written temporary is never read
  EXPECT_EQ(FileWriteWhole("var/general", WriteNew, nullptr), 1);
  EXPECT_EQ(ReadFile("var/general"), "new settings\n");
  EXPECT_FALSE(FileExists("var/general.tmp"));
}

TEST_F(WholeFileTest, AFileWrittenPieceByPieceUnderItsOwnTemporary) {
  ASSERT_TRUE(WriteFile(Tmp("vestra.send"), "old screen\n"));
  ASSERT_TRUE(WriteFile(Tmp("vestra.ctrltmp"), "stale half screen\n"));
  WholeFile screen{};
  ASSERT_EQ(WholeFileOpen(&screen, "/var/tmp/vestra.send", "/var/tmp/vestra.ctrltmp"), 1);
  fputs("e\n", screen.stream);
  EXPECT_EQ(ReadFile(Tmp("vestra.send")), "old screen\n");
  WholeFileDrop(&screen);
  EXPECT_EQ(screen.stream, nullptr);
  EXPECT_FALSE(FileExists(Tmp("vestra.ctrltmp")));
  EXPECT_EQ(WholeFileCommit(&screen), 0);  // nothing open: nothing renamed
  EXPECT_EQ(ReadFile(Tmp("vestra.send")), "old screen\n");

  ASSERT_EQ(WholeFileOpen(&screen, "/var/tmp/vestra.send", "/var/tmp/vestra.ctrltmp"), 1);
  EXPECT_EQ(screen.flush, 0);  // the RAM disk's files are not flushed to a disk; the settings are
  WholeFile settings{};
  ASSERT_EQ(WholeFileOpen(&settings, "var/general"), 1);
  EXPECT_EQ(settings.flush, 1);
  WholeFileDrop(&settings);
  fputs("e\nf\n", screen.stream);
  EXPECT_EQ(WholeFileCommit(&screen), 1);
  EXPECT_EQ(ReadFile(Tmp("vestra.send")), "e\nf\n");
  EXPECT_FALSE(FileExists(Tmp("vestra.ctrltmp")));
  EXPECT_EQ(screen.stream, nullptr);
}

}  // namespace
