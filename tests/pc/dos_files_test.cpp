// Files by DOS name in a scratch directory: name lookup, open modes, sharing
// locks seen from another process, lock files and whole-file replacement.
#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testbed/temp_dir.h"

namespace {

// Sets up files in a scratch directory with plain Linux calls, acts on them through the pc
// functions under DOS spellings, then checks bytes, modes and directory listings with plain calls
// again. Locks are probed from a forked child, or set against a lock of an open file description,
// because a process's own fcntl locks never conflict with each other. Errors that a real disk
// seldom gives come from a fault hook, and each test that sets one puts an empty one back before
// it ends.
class DosFilesTest : public ::testing::Test {
 protected:
  // Only joins the two parts, so backslashes and letter case in the name reach the pc functions as
  // given. For the plain calls below the name must be spelled as it is on disk.
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void makeDir(const std::string& name) { ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0); }
  void writeFile(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes can be read by
    // the time the helper returns.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so an empty result does not prove that the file is
  // there.
  std::string readFile(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The set makes comparisons independent of the order in which readdir hands out names. A
  // directory that cannot be opened gives an empty set, the same as an empty one.
  std::set<std::string> entries(const std::string& name = ".") const {
    std::set<std::string> names;
    if (DIR* d = opendir(path(name).c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
      }
      closedir(d);
    }
    return names;
  }

  qvxtest::TempDir scratch{"pc_dos_files"};
  // Must stay below scratch: members are initialized in the order they are declared, and this one
  // reads the other.
  std::string dir = scratch.path();
};

// Runs fn in a child process (fcntl locks only keep other processes out) and
// returns its exit status.
int inChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  // _exit ends the child on the spot. A normal return would go on with the parent's tests in a
  // second process and run the fixture's destructor there too. Only the low 8 bits of the result
  // get through.
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which no caller takes for a yes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether another process could open the file with the given sharing.
bool otherProcessCanOpen(const std::string& name, pc::OpenMode mode, pc::Sharing sharing) {
  // The file opened in the child is closed again before the child ends, so a probe leaves no lock
  // behind. With the create mode a probe that succeeds does make or empty the file.
  return inChild([&] { return pc::DosFile::open(name, mode, sharing) ? 1 : 0; }) == 1;
}

TEST_F(DosFilesTest, NamesMatchIgnoringCase) {
  writeFile("qvx.usr", "");
  makeDir("dir");
  writeFile("dir/DOOR.SYS", "");
  makeDir("Mixed");
  makeDir("Mixed/Sub");
  writeFile("Mixed/Sub/File.Txt", "");
  // Each part of the path takes the spelling found on disk, and a part that matches nothing keeps
  // the caller's letters: DIR\New.Dat becomes dir/New.Dat. Two separators in a row count as one,
  // while . and .. stay in the result.
  struct Case {
    const char* dosName;
    const char* linuxName;
  } cases[] = {
      {"QVX.USR", "qvx.usr"},
      {"qvx.usr", "qvx.usr"},
      {"DIR\\door.sys", "dir/DOOR.SYS"},
      {"dir/DOOR.SYS", "dir/DOOR.SYS"},
      {"MIXED\\sub\\FILE.TXT", "Mixed/Sub/File.Txt"},
      {"mixed\\\\SUB/file.txt", "Mixed/Sub/File.Txt"},
      {"NEW.DAT", "NEW.DAT"},
      {"DIR\\New.Dat", "dir/New.Dat"},
      {"NODIR\\File.x", "NODIR/File.x"},
      {"DIR\\..\\QVX.USR", "dir/../qvx.usr"},
      {".\\QVX.USR", "./qvx.usr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::resolveDosPath(dir + "\\" + c.dosName), path(c.linuxName)) << c.dosName;
  }
}

TEST_F(DosFilesTest, AnExactMatchWinsOverOneIgnoringCase) {
  writeFile("a.txt", "lower");
  writeFile("A.TXT", "upper");
  EXPECT_EQ(pc::resolveDosPath(path("a.txt")), path("a.txt"));
  EXPECT_EQ(pc::resolveDosPath(path("A.TXT")), path("A.TXT"));
  // Neither file is spelled this way, so 'A' (0x41) wins over 'a' (0x61), and the answer does not
  // hang on the order of the directory.
  EXPECT_EQ(pc::resolveDosPath(path("a.TXT")), path("A.TXT"));  // first in byte order
}

TEST_F(DosFilesTest, BackslashesMakeAnAbsolutePath) {
  writeFile("qvx.usr", "");
  std::string dosDir = dir;
  std::replace(dosDir.begin(), dosDir.end(), '/', '\\');
  EXPECT_EQ(pc::resolveDosPath(dosDir + "\\QVX.USR"), path("qvx.usr"));
}

TEST_F(DosFilesTest, RelativeNamesStartInTheCurrentDirectory) {
  writeFile("qvx.usr", "");
  makeDir("dir");
  writeFile("dir/DOOR.SYS", "");
  // With a null buffer getcwd allocates the string, which is freed below. The current directory
  // belongs to the whole process, so it has to be put back for the tests that follow.
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(pc::resolveDosPath("QVX.USR"), "qvx.usr");
  EXPECT_EQ(pc::resolveDosPath("Dir\\door.sys"), "dir/DOOR.SYS");
  EXPECT_TRUE(pc::dosFileExists("DIR\\DOOR.SYS"));
  ASSERT_EQ(chdir(old), 0);
  free(old);
}

TEST_F(DosFilesTest, OnlyFilesExist) {
  writeFile("qvx.usr", "");
  makeDir("dir");
  EXPECT_TRUE(pc::dosFileExists(path("QVX.USR")));
  EXPECT_FALSE(pc::dosFileExists(path("DIR")));
  EXPECT_FALSE(pc::dosFileExists(path("MISSING.DAT")));
}

TEST_F(DosFilesTest, CreateWriteAndReadBack) {
  {
    auto file = pc::DosFile::open(path("SCORES.DAT"), pc::OpenMode::create);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->write("\x01\x02\x03", 3), 3);
  }
  EXPECT_EQ(readFile("SCORES.DAT"), "\x01\x02\x03");
  auto file = pc::DosFile::open(path("scores.dat"), pc::OpenMode::read);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->length(), 3);
  char buffer[8] = {};
  EXPECT_EQ(file->read(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "\x01\x02\x03");
  // At the end of the file a read gives 0 and not the -1 of a failure.
  EXPECT_EQ(file->read(buffer, sizeof buffer), 0);
}

TEST_F(DosFilesTest, CreateTruncatesTheFileOfAnyCase) {
  writeFile("scores.dat", "a long old content");
  auto file = pc::DosFile::open(path("SCORES.DAT"), pc::OpenMode::create);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->length(), 0);
  file->write("new", 3);
  file->close();
  EXPECT_FALSE(file->isOpen());
  EXPECT_EQ(readFile("scores.dat"), "new");
  // A single entry shows that create took over scores.dat instead of making a SCORES.DAT beside
  // it.
  EXPECT_EQ(entries(), std::set<std::string>{"scores.dat"});
}

TEST_F(DosFilesTest, AppendAddsAtTheEnd) {
  for (const char* piece : {"one,", "two"}) {
    auto file = pc::DosFile::open(path("QVX.USR"), pc::OpenMode::append);
    ASSERT_TRUE(file);
    // Four bytes each time: "one," fills them, and "two" brings its closing NUL along. That is why
    // the expected string is built with an explicit length of 8.
    file->write(piece, 4);
  }
  EXPECT_EQ(readFile("QVX.USR"), std::string("one,two\0", 8));
}

TEST_F(DosFilesTest, ReadAndReadWriteNeedAnExistingFile) {
  EXPECT_FALSE(pc::DosFile::open(path("MISSING"), pc::OpenMode::read));
  EXPECT_FALSE(pc::DosFile::open(path("MISSING"), pc::OpenMode::readWrite));
  // The failed opens must not have made the file on the way.
  EXPECT_TRUE(entries().empty());
}

TEST_F(DosFilesTest, ADirectoryDoesNotOpenAsAFile) {
  makeDir("qvx.usr");
  // Linux itself lets a directory be opened for reading, so the read mode is the one where a plain
  // open would not fail.
  for (pc::OpenMode mode :
       {pc::OpenMode::read, pc::OpenMode::readWrite, pc::OpenMode::create, pc::OpenMode::append}) {
    EXPECT_FALSE(pc::DosFile::open(path("QVX.USR"), mode)) << int(mode);
  }
}

TEST_F(DosFilesTest, SeekThenReadOrOverwrite) {
  writeFile("rec.dat", "AAAABBBBCCCC");
  auto file = pc::DosFile::open(path("REC.DAT"), pc::OpenMode::readWrite);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->seek(4));
  char buffer[4];
  EXPECT_EQ(file->read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "BBBB");
  ASSERT_TRUE(file->seek(8));
  // Overwrites in place: CCCC at offset 8 becomes xyCC, and the length stays 12.
  EXPECT_EQ(file->write("xy", 2), 2);
  EXPECT_FALSE(file->seek(-1));
  file->close();
  EXPECT_EQ(readFile("rec.dat"), "AAAABBBBxyCC");
}

TEST_F(DosFilesTest, WritingAFileOpenedForReadingFails) {
  writeFile("ro.dat", "keep");
  auto file = pc::DosFile::open(path("ro.dat"), pc::OpenMode::read);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->write("x", 1), -1);
  EXPECT_EQ(readFile("ro.dat"), "keep");
}

TEST_F(DosFilesTest, MovingAFileMovesItsDescriptor) {
  writeFile("f.dat", "abc");
  auto file = pc::DosFile::open(path("f.dat"), pc::OpenMode::read);
  ASSERT_TRUE(file);
  pc::DosFile moved = std::move(*file);
  // The moved-from object must no longer own the descriptor, or its destructor would close the
  // file under the new owner.
  EXPECT_FALSE(file->isOpen());
  EXPECT_TRUE(moved.isOpen());
  EXPECT_EQ(moved.length(), 3);
  auto other = pc::DosFile::open(path("f.dat"), pc::OpenMode::read);
  // This one already holds a descriptor of its own, so the assignment below is a move onto an open
  // file, not onto an empty object.
  ASSERT_TRUE(other);
  *other = std::move(moved);
  EXPECT_FALSE(moved.isOpen());
  EXPECT_EQ(other->length(), 3);
}

TEST_F(DosFilesTest, DenyAllKeepsOtherProcessesOut) {
  writeFile("pcboard.sys", "image");
  // The holder's denyAll decides: it keeps out an opener that asks for denyNone, and a holder that
  // only reads keeps out other readers too.
  struct Case {
    const char* name;
    pc::OpenMode heldWith, otherMode;
    pc::Sharing otherSharing;
  } cases[] = {
      {"writer, other writer", pc::OpenMode::readWrite, pc::OpenMode::readWrite,
       pc::Sharing::denyAll},
      {"writer, other reader", pc::OpenMode::readWrite, pc::OpenMode::read, pc::Sharing::denyAll},
      {"writer, other sharing reader", pc::OpenMode::readWrite, pc::OpenMode::read,
       pc::Sharing::denyNone},
      {"reader, other reader", pc::OpenMode::read, pc::OpenMode::read, pc::Sharing::denyAll},
      {"reader, other writer", pc::OpenMode::read, pc::OpenMode::readWrite, pc::Sharing::denyAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto held = pc::DosFile::open(path("PCBOARD.SYS"), c.heldWith, pc::Sharing::denyAll);
    ASSERT_TRUE(held);
    EXPECT_FALSE(otherProcessCanOpen(path("PCBOARD.SYS"), c.otherMode, c.otherSharing));
    held->close();
    // The same open succeeds once the holder has closed, which shows that the lock refused it
    // before, and not the name or the mode.
    EXPECT_TRUE(otherProcessCanOpen(path("PCBOARD.SYS"), c.otherMode, c.otherSharing));
  }
}

TEST_F(DosFilesTest, DenyNoneLetsOthersShare) {
  writeFile("qvx.scr", "");
  // No sharing is given here, so this also pins the default as one that lets others in.
  auto held = pc::DosFile::open(path("QVX.SCR"), pc::OpenMode::readWrite);
  ASSERT_TRUE(held);
  EXPECT_TRUE(otherProcessCanOpen(path("QVX.SCR"), pc::OpenMode::read, pc::Sharing::denyNone));
}

TEST_F(DosFilesTest, DenyAllCreateLeavesAHeldFileUntouched) {
  writeFile("held.dat", "precious");
  auto held = pc::DosFile::open(path("held.dat"), pc::OpenMode::readWrite, pc::Sharing::denyAll);
  ASSERT_TRUE(held);
  // The file may be cut to nothing only after the lock is won. An open that truncates at once
  // would empty it before the refusal.
  EXPECT_FALSE(otherProcessCanOpen(path("HELD.DAT"), pc::OpenMode::create, pc::Sharing::denyAll));
  EXPECT_EQ(readFile("held.dat"), "precious");
}

// Whether another process finds the lock file free, without waiting.
bool lockFileFree(const std::string& lockPath) {
  return inChild([&] {
           int fd = open(lockPath.c_str(), O_RDWR);
           if (fd < 0) return 2;
           // Zeroed start and length mean the whole file, however long it grows.
           flock lock{};
           lock.l_type = F_WRLCK;
           lock.l_whence = SEEK_SET;
           return fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
         }) == 1;
}

TEST_F(DosFilesTest, FileLockHoldsALockFileBesideTheFile) {
  writeFile("qvx.scr", "");
  {
    auto lock = pc::FileLock::acquire(path("QVX.SCR"));
    ASSERT_TRUE(lock);
    // The lock file takes its name from the spelling on disk, so every spelling of the file leads
    // to the same lock.
    EXPECT_EQ(entries(), (std::set<std::string>{"qvx.scr", "qvx.scr.lck"}));
    EXPECT_FALSE(lockFileFree(path("qvx.scr.lck")));
    pc::FileLock moved = std::move(*lock);
    // Destroying the moved-from lock must not let go of what the new owner holds.
    lock.reset();
    EXPECT_FALSE(lockFileFree(path("qvx.scr.lck")));
  }
  // The probe says no for a missing lock file, so a yes also shows that the file stays behind
  // after the release.
  EXPECT_TRUE(lockFileFree(path("qvx.scr.lck")));
}

TEST_F(DosFilesTest, TryAcquireNeverWaitsAndSaysWhyNot) {
  writeFile("qvx.scr", "");
  // Another holder: a lock of an open file description, which keeps out
  // this process's own fcntl locks.
  int other = open(path("qvx.scr.lck").c_str(), O_RDWR | O_CREAT, 0644);
  // The zeroes matter beyond the range: a lock of an open file description is refused unless l_pid
  // is 0.
  flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &whole), 0);
  struct Case {
    const char* what;
    std::string name;
    bool othersHold;
    pc::LockTry outcome;
  };
  const Case cases[] = {
      {"held by another", "QVX.SCR", true, pc::LockTry::busy},
      {"let go", "QVX.SCR", false, pc::LockTry::held},
      {"no directory for the lock file", "NODIR\\QVX.SCR", false, pc::LockTry::failed},
  };
  // The order of the cases counts. The other holder is there for the first one only, and closing
  // its descriptor before the second drops the lock for good.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.othersHold && other >= 0) {
      close(other);
      other = -1;
    }
    // Starts as held, so a call that forgot to set it would fail the busy and failed cases.
    pc::LockTry outcome = pc::LockTry::held;
    auto lock = pc::FileLock::tryAcquire(path(c.name), &outcome);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(lock.has_value(), c.outcome == pc::LockTry::held);
  }
}

// Two hosts that make a lock file at the same moment on a network file
// system: one of them may be told EEXIST, though the file is there then.
// That is another holder at work, not a lock file that cannot be had.
TEST_F(DosFilesTest, ALockFileMadeAtTheSameMomentElsewhereIsContention) {
  writeFile("qvx.scr", "");
  int refusals = 0;  // the lock file's opens still to refuse
  // The hook's result is the errno to fail with, and 0 lets the operation go ahead. Only opens of
  // the lock file use up a refusal.
  pc::setFileFaultHook([&](pc::FileOp op, const std::string& p, size_t&) {
    if (op != pc::FileOp::open || !p.ends_with("qvx.scr.lck") || refusals == 0) return 0;
    --refusals;
    return EEXIST;
  });
  refusals = 1;
  pc::LockTry outcome = pc::LockTry::held;
  // The single refusal is spent here, so the next try gets through and reports held.
  EXPECT_FALSE(pc::FileLock::tryAcquire(path("QVX.SCR"), &outcome));
  EXPECT_EQ(outcome, pc::LockTry::busy);
  EXPECT_TRUE(pc::FileLock::tryAcquire(path("QVX.SCR"), &outcome));
  EXPECT_EQ(outcome, pc::LockTry::held);
  // acquire waits where tryAcquire gives up: it has to open again after each of the three
  // refusals, and the count of 0 below shows that it did.
  refusals = 3;
  EXPECT_TRUE(pc::FileLock::acquire(path("QVX.SCR")));
  EXPECT_EQ(refusals, 0);
  // The hook refers to a local variable, so it must be gone before the test returns.
  pc::setFileFaultHook({});
}

TEST_F(DosFilesTest, FileLockFailsWhereNoLockFileCanBeMade) {
  EXPECT_FALSE(pc::FileLock::acquire(path("NODIR\\QVX.SCR")));
}

TEST_F(DosFilesTest, ReplaceFileWritesAWholeNewFile) {
  const uint8_t bytes[] = {0x51, 0x00, 0xFF, 0x0D, 0x0A};
  // Under this mask a file asked for with 0644 would end up as 0600. The check below thus shows
  // that the mode of a new file does not depend on the caller's mask.
  mode_t oldMask = umask(077);
  EXPECT_TRUE(pc::replaceFile(path("BULLETIN.TXT"), bytes));
  umask(oldMask);
  EXPECT_EQ(readFile("BULLETIN.TXT"), std::string("\x51\x00\xFF\r\n", 5));
  struct stat st;
  ASSERT_EQ(stat(path("BULLETIN.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(entries(), std::set<std::string>{"BULLETIN.TXT"});
}

TEST_F(DosFilesTest, ReplaceFileKeepsTheOldNameAndMode) {
  writeFile("qvx.scr", "old old old");
  // Differs from the 0644 a new file gets, so the check below can tell a mode carried over from a
  // default one.
  ASSERT_EQ(chmod(path("qvx.scr").c_str(), 0640), 0);
  const uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_TRUE(pc::replaceFile(path("QVX.SCR"), bytes));
  EXPECT_EQ(readFile("qvx.scr"), "new");
  struct stat st;
  ASSERT_EQ(stat(path("qvx.scr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), std::set<std::string>{"qvx.scr"});
}

TEST_F(DosFilesTest, ReplaceFileFailsWithoutADirectory) {
  const uint8_t bytes[] = {'x'};
  EXPECT_FALSE(pc::replaceFile(path("NODIR\\QVX.SCR"), bytes));
  EXPECT_TRUE(entries().empty());
}

TEST_F(DosFilesTest, ReplaceFileFailsOverADirectoryAndLeavesNoTemporary) {
  makeDir("target");
  writeFile("target/inside", "kept");
  const uint8_t bytes[] = {'x'};
  EXPECT_FALSE(pc::replaceFile(path("TARGET"), bytes));
  // The replacement can fail as late as the final rename, when the temporary file has already been
  // written, and it must be removed then too.
  EXPECT_EQ(entries(), std::set<std::string>{"target"});
  EXPECT_EQ(readFile("target/inside"), "kept");
}

TEST_F(DosFilesTest, ReplaceFileThatCannotBeWrittenKeepsTheOldContent) {
  writeFile("qvx.scr", "old content");
  std::vector<uint8_t> bytes(4096, 'n');
  // The limit is set in a child because it holds for the whole process, and a lowered hard limit
  // cannot be raised again without privilege.
  int result = inChild([&] {
    // Writes beyond 100 bytes fail with EFBIG instead of a signal.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    return pc::replaceFile(path("QVX.SCR"), bytes) ? 1 : 0;
  });
  // 0 is an orderly refusal. A child killed by a signal would give -1 and fail here.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile("qvx.scr"), "old content");
  EXPECT_EQ(entries(), std::set<std::string>{"qvx.scr"});
}

TEST_F(DosFilesTest, ReplaceFileWritesATemporaryNamedAfterItsTarget) {
  std::vector<std::string> written;
  pc::setFileFaultHook([&](pc::FileOp op, const std::string& p, size_t&) {
    if (op == pc::FileOp::write) written.push_back(p.substr(p.rfind('/') + 1));
    return 0;
  });
  const uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_TRUE(pc::replaceFile(path("QVX.SCR"), bytes));
  pc::setFileFaultHook({});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written[0].starts_with("~QVX.SCR.") && written[0].ends_with(".tmp")) << written[0];
  // Fixes six characters between the target's name and .tmp, the shape by which a later save knows
  // its leftovers.
  EXPECT_EQ(written[0].size(), std::string("~QVX.SCR.XXXXXX.tmp").size()) << written[0];
}

// A save killed between writing its temporary file and the rename leaves
// the temporary file, as big as the file itself; the next save of the same
// file, under the same lock, takes it away, and nothing else.
TEST_F(DosFilesTest, ReplaceFileRemovesWhatAKilledSaveOfTheSameFileLeft) {
  writeFile("qvx.scr", "old");
  const std::set<std::string> leftovers = {"~qvx.scr.Ab12Cd.tmp", "~qvx.scr.zzzzzz.tmp"};
  // Near misses that must survive: "toolong" has seven characters where six belong, another has
  // none, and .keep follows the .tmp of a third.
  const std::set<std::string> others = {
      "~qvx.usr.Ab12Cd.tmp",  // another file's
      "qvx.scr.backup",       // the sysop's
      "~qvx.scr.toolong.tmp", "~qvx.scr.Ab12Cd.tmp.keep", "~qvx.scr..tmp", "qvx.scr.lck",
  };
  for (const std::string& name : leftovers) writeFile(name, "half a save");
  for (const std::string& name : others) writeFile(name, "kept");
  const uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_TRUE(pc::replaceFile(path("QVX.SCR"), bytes));
  std::set<std::string> expected = others;
  expected.insert("qvx.scr");
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(readFile("qvx.scr"), "new");
}

// The look a setup program takes before it opens its menu: it says whether
// a save could go there, and leaves the file and its directory as they were.
TEST_F(DosFilesTest, CanReplaceFileLooksWithoutTouchingTheFile) {
  writeFile("qvx.cfg", "the sysop's");
  makeDir("adir");
  struct Case {
    const char* name;
    bool can;
    int error;
  };
  const Case cases[] = {
      {"QVX.CFG", true, 0},          {"NEW.CFG", true, 0},
      {"ADIR", false, EISDIR},       {"NODIR\\QVX.CFG", false, ENOENT},
      {"LINKED.CFG", false, ENOENT},  // a link that leads nowhere
  };
  // A relative link is followed from its own directory, where there is no nodir.
  ASSERT_EQ(symlink("nodir/qvx.cfg", path("linked.cfg").c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_EQ(pc::canReplaceFile(path(c.name)), c.can);
    // errno means something only after a failure, so it is not looked at when the call succeeds.
    EXPECT_EQ(c.can ? 0 : errno, c.error);
    EXPECT_EQ(entries(), (std::set<std::string>{"adir", "linked.cfg", "qvx.cfg"}));
    EXPECT_EQ(readFile("qvx.cfg"), "the sysop's");
  }
}

}  // namespace

// A file the sysop keeps elsewhere (a share mounted in another place) and
// links into the door's directory: each save replaces the file the link
// names, beside it, and the link stays a link.
TEST_F(DosFilesTest, ReplaceFileWritesThroughALink) {
  makeDir("share");
  writeFile("share/scores", "old");
  ASSERT_EQ(chmod(path("share/scores").c_str(), 0640), 0);
  struct Case {
    const char* what;
    std::string link;    // the name the door uses
    std::string target;  // what the link holds
  };
  const Case cases[] = {
      {"relative link", "qvx.scr", "share/scores"},
      {"absolute link", "qvx.usr", path("share/scores")},
      {"a link to a link", "qvx.blt", "qvx.scr"},
  };
  // All the links are made before the first save, since the third one leads through the first.
  for (const Case& c : cases) ASSERT_EQ(symlink(c.target.c_str(), path(c.link).c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text differs in each round, so a save that never reached the shared file would show the
    // words of the round before.
    const std::string text = std::string("new by ") + c.link;
    EXPECT_TRUE(pc::replaceFile(path(c.link), std::vector<uint8_t>(text.begin(), text.end())));
    EXPECT_EQ(readFile("share/scores"), text);
    // readlink adds no closing NUL. The zeroed buffer and the byte held back supply it.
    char held[256] = {};
    ASSERT_GT(readlink(path(c.link).c_str(), held, sizeof held - 1), 0) << "no longer a link";
    EXPECT_EQ(std::string(held), c.target);
    struct stat st;
    ASSERT_EQ(stat(path("share/scores").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The temporary file is made beside the real file, so this is where one left behind would
    // show.
    EXPECT_EQ(entries("share"), std::set<std::string>{"scores"});
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"share", "qvx.scr", "qvx.usr", "qvx.blt"}));
}

// A link whose file is not there (a share that is not mounted) is no
// missing file, and no place to start one afresh: opening it fails, and
// nothing is written through it, by any road.
TEST_F(DosFilesTest, NothingIsCreatedThroughADanglingLink) {
  makeDir("share");
  ASSERT_EQ(symlink("share/scores", path("qvx.scr").c_str()), 0);
  const uint8_t bytes[] = {'x'};
  errno = 0;
  EXPECT_FALSE(pc::replaceFile(path("QVX.SCR"), bytes));
  EXPECT_EQ(errno, ENOENT);
  for (pc::OpenMode mode : {pc::OpenMode::read, pc::OpenMode::create, pc::OpenMode::append}) {
    pc::OpenError why = pc::OpenError::none;
    EXPECT_FALSE(pc::DosFile::open(path("QVX.SCR"), mode, pc::Sharing::denyNone, &why));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(why, pc::OpenError::failed);
  }
  EXPECT_TRUE(entries("share").empty());
  // Gives what the link holds, not a full path, and gives nothing for a plain file or a name that
  // is not there.
  EXPECT_EQ(pc::danglingLink(path("QVX.SCR")), std::optional<std::string>("share/scores"));
  writeFile("plain", "");
  for (const char* name : {"PLAIN", "MISSING"}) {
    EXPECT_EQ(pc::danglingLink(path(name)), std::nullopt) << name;
  }
}

// Doors in two directories that link to one file take turns on one lock.
TEST_F(DosFilesTest, TheLockOfALinkedFileIsBesideTheFileItself) {
  makeDir("share");
  makeDir("node1");
  writeFile("share/qvx.scr", "");
  // The link's text is read from node1, so it climbs one level before it goes down into share.
  ASSERT_EQ(symlink("../share/qvx.scr", path("node1/qvx.scr").c_str()), 0);
  auto lock = pc::FileLock::tryAcquire(path("node1/QVX.SCR"));
  ASSERT_TRUE(lock);
  EXPECT_EQ(entries("share"), (std::set<std::string>{"qvx.scr", "qvx.scr.lck"}));
  EXPECT_EQ(entries("node1"), std::set<std::string>{"qvx.scr"});
  EXPECT_FALSE(lockFileFree(path("share/qvx.scr.lck")));
}

// A copy that must never take the place of another file.
TEST_F(DosFilesTest, CreateNewFileNeverOverwrites) {
  const uint8_t bytes[] = {'a', 0x00, 'b'};
  EXPECT_TRUE(pc::createNewFile(path("kept"), bytes));
  EXPECT_EQ(readFile("kept"), std::string("a\0b", 3));
  const uint8_t other[] = {'z'};
  errno = 0;
  EXPECT_FALSE(pc::createNewFile(path("kept"), other));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(readFile("kept"), std::string("a\0b", 3));
  // A disk that fills up takes the half-written copy away again.
  pc::setFileFaultHook([](pc::FileOp op, const std::string&, size_t& room) {
    if (op != pc::FileOp::write) return 0;
    // One of the three bytes still goes to disk before the error, so there really is a partial
    // file to take away.
    room = 1;
    return ENOSPC;
  });
  errno = 0;
  EXPECT_FALSE(pc::createNewFile(path("half"), bytes));
  pc::setFileFaultHook({});
  // The reason must outlast the removal of the partial file, which makes system calls of its own.
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(entries(), std::set<std::string>{"kept"});
}
