// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "dosiero.h"
#include "ioerror.h"
#include "plejdosiero.h"
#include "test_support.h"
#include "vortdosiero.h"

namespace literfal {
namespace {

using testing::DefaultResults;
using testing::IoErrorNumberOf;
using testing::ReadFile;
using testing::ResultEntry;
using testing::TempDir;
using testing::WriteFile;

// An entry given a new name and score: the bytes after the new name keep what the old
// entry held there, as the file keeps them.
std::string Renamed(const std::string& entry, const std::string& name, std::int32_t score) {
  std::string renamed = ResultEntry(name, score);
  return renamed.substr(0, 1 + name.size()) + entry.substr(1 + name.size(), 51 - name.size()) +
         renamed.substr(52);
}

std::string Bytes(const Plej& plej) { return {plej.bytes.begin(), plej.bytes.end()}; }

const std::string kDefaults = DefaultResults();

TEST(Plej, DefaultsByteForByte) {
  ASSERT_EQ(kDefaults.size(), 280u);
  EXPECT_EQ(Bytes(Plej::Defaults()), kDefaults);
  EXPECT_EQ(Plej::Defaults().ResultLine(1), "  5000 Profesoro Arbaro");
}

TEST(Plej, ResultLines) {
  EXPECT_EQ(ResultLine(0, ""), "     0 ");
  EXPECT_EQ(ResultLine(1234567, "Ana"), "1234567 Ana");
  EXPECT_EQ(ResultLine(-5, "x"), "    -5 x");
  EXPECT_EQ(ResultLine(8, std::string(50, 'n')).size(), 57u);
}

TEST(Plej, Insertion) {
  const std::string longName(60, 'L');
  struct Case {
    const char* what;
    std::string name;
    std::int32_t score;
    std::string expected;
  } cases[] = {
      {"above all", "Nova", 9000,
       Renamed(kDefaults.substr(0, 56), "Nova", 9000) + kDefaults.substr(0, 224)},
      {"equal to place 2 enters at 3", "Nova", 4000,
       kDefaults.substr(0, 112) + Renamed(kDefaults.substr(112, 56), "Nova", 4000) +
           kDefaults.substr(112, 112)},
      {"equal to place 5 changes nothing", "Nova", 1000, kDefaults},
      {"name cut to 50", longName, 1500,
       kDefaults.substr(0, 224) + ResultEntry(std::string(50, 'L'), 1500)},
      {"empty name", "", 2500,
       kDefaults.substr(0, 168) + Renamed(kDefaults.substr(168, 56), "", 2500) +
           kDefaults.substr(168, 56)},
  };
  for (const Case& c : cases) {
    Plej plej = Plej::Defaults();
    EXPECT_TRUE(plej.Qualifies(c.score)) << c.what;
    plej.ENMETUREZ(c.name, c.score);
    EXPECT_EQ(Bytes(plej), c.expected) << c.what;
  }
  EXPECT_FALSE(Plej::Defaults().Qualifies(999));
}

TEST(Plej, SpareBytesMoveWithTheirEntry) {
  Plej plej = Plej::Defaults();
  plej.bytes[51] = 0xAB;      // spare byte of place 1
  plej.bytes[1 + 20] = 0xCD;  // a byte after place 1's name
  plej.ENMETUREZ("Nova", 9000);
  EXPECT_EQ(plej.bytes[56 + 51], 0xAB);
  EXPECT_EQ(plej.bytes[56 + 21], 0xCD);
  EXPECT_EQ(plej.bytes[21], 0xCD);  // the new name keeps the bytes after it
}

TEST(Plej, StoredNameLengthAboveFiftyReadsAsFifty) {
  Plej plej;
  plej.bytes[0] = 255;
  std::fill(plej.bytes.begin() + 1, plej.bytes.begin() + 51, 'n');
  EXPECT_EQ(plej.Name(1), std::string(50, 'n'));
}

TEST(Plej, FromBytesTakesTheFirst280BytesOrNothing) {
  const std::string defaults = Bytes(Plej::Defaults());
  EXPECT_FALSE(Plej::FromBytes(defaults.substr(0, kPlejBajtoj - 1)).has_value());
  const std::optional<Plej> longer = Plej::FromBytes(defaults + "tail");
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(Bytes(*longer), defaults);
}

// ---- Loading ----

struct LoadResult {
  std::string outcome;  // "defaults", "bytes", "IO-Error N", "malbona"
  std::string bytes;
};

LoadResult LoadConsole(const std::string& path) {
  try {
    Plej plej = LoadPlejKonzola(path);
    return {Bytes(plej) == kDefaults ? "defaults" : "bytes", Bytes(plej)};
  } catch (const IoError& error) {
    return {"IO-Error " + std::to_string(error.Number()), ""};
  }
}

LoadResult LoadWindowed(const std::string& path) {
  try {
    Plej plej = LoadPlejFenestra(path);
    return {Bytes(plej) == kDefaults ? "defaults" : "bytes", Bytes(plej)};
  } catch (const RezultojMalbonaj& error) {
    EXPECT_STREQ(error.what(), "LITERFAL.REZ estas malbona");
    return {"malbona", ""};
  }
}

TEST(Plej, LoadingByBothPrograms) {
  const std::string table = ResultEntry("Ana", 7) + ResultEntry("Bo", 6) + ResultEntry("Ci", 5) +
                            ResultEntry("Do", 4) + ResultEntry("Eo", 3);
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nullopt: no file
    std::string console, windowed;
    std::string consoleBytes;  // for "bytes"
  } cases[] = {
      {"missing", std::nullopt, "defaults", "defaults", ""},
      {"empty", "", "IO-Error 100", "malbona", ""},
      {"one byte", "\x03", "bytes", "malbona", "\x03" + std::string(279, '\0')},
      {"one short", table.substr(0, 279), "bytes", "malbona", table.substr(0, 279) + '\0'},
      {"exact", table, "bytes", "bytes", table},
      {"longer", table + "tail", "bytes", "bytes", table},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "LITERFAL.REZ";
    if (c.file) WriteFile(path, *c.file);
    const LoadResult console = LoadConsole(path);
    EXPECT_EQ(console.outcome, c.console) << c.what;
    if (c.console == "bytes") {
      EXPECT_EQ(console.bytes, c.consoleBytes) << c.what;
    }
    const LoadResult windowed = LoadWindowed(path);
    EXPECT_EQ(windowed.outcome, c.windowed) << c.what;
    if (c.windowed == "bytes") {
      EXPECT_EQ(windowed.bytes, table) << c.what;
    }
  }
}

TEST(Plej, AFolderInPlaceOfTheFileIsNoFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "LITERFAL.REZ");
  EXPECT_EQ(LoadConsole(dir / "LITERFAL.REZ").outcome, "defaults");
  EXPECT_EQ(LoadWindowed(dir / "LITERFAL.REZ").outcome, "defaults");
}

// Runs `body` in a child process as the unprivileged user "nobody" (permission bits do
// not stop root) and returns its exit status; skips when that is impossible.
int AsNobody(const std::function<int()>& body) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) {
      ::_exit(99);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A folder that "nobody" may enter; its files are made by the test.
struct SharedDir {
  SharedDir() { std::filesystem::permissions(dir.path(), std::filesystem::perms::all); }
  TempDir dir;
};

TEST(Plej, ReadOnlyFileLoadsAsDefaultsInTheConsoleAndIsBadForTheWindow) {
  SharedDir shared;
  const std::string path = shared.dir / "LITERFAL.REZ";
  WriteFile(path, kDefaults.substr(0, 100));
  ::chmod(path.c_str(), 0444);
  const int status = AsNobody([&] {
    if (LoadConsole(path).outcome != "defaults") return 1;
    if (LoadWindowed(path).outcome != "malbona") return 2;
    return 0;
  });
  if (status == -1) GTEST_SKIP() << "no user 'nobody' to drop privileges to";
  EXPECT_EQ(status, 0);
}

// The names in `dir`.
std::set<std::string> FolderNames(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A results file that may be written but not read (mode 0200) may hold results no game can
// see: neither way of saving replaces it, each says why, and the table in memory keeps the
// result. The folder may be written, so nothing else would stop a save.
TEST(Plej, AFileThatCannotBeReadIsNeverReplaced) {
  SharedDir shared;
  const std::string path = shared.dir / "LITERFAL.REZ";
  const std::string table = ResultEntry("Alia", 9000) + kDefaults.substr(0, 224);
  WriteFile(path, table);
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to drop privileges to";
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  const int status = AsNobody([&] {
    if (LoadConsole(path).outcome != "defaults") return 1;  // counts as missing
    if (LoadWindowed(path).outcome != "malbona") return 2;
    const std::string reason = "cannot be read (Permission denied), so it is kept as it is";
    Plej plej = Plej::Defaults();
    try {
      SavePlej(plej, path);
      return 3;
    } catch (const IoError& error) {
      if (error.Number() != kAliroRifuzita || error.Reason() != reason) return 4;
      if (error.Kialo() != "la dosiero ne estas legebla kaj restas la sama") return 5;
    }
    try {
      EnterResult(plej, "Nova", 4500, path);
      return 6;
    } catch (const IoError& error) {
      if (error.Number() != kAliroRifuzita || error.Reason() != reason) return 7;
    }
    return plej.Score(2) == 4500 ? 0 : 8;
  });
  EXPECT_EQ(status, 0);
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(ReadFile(path), table);
  EXPECT_EQ(FolderNames(shared.dir), std::set<std::string>{"LITERFAL.REZ"});
}

// ---- Saving ----

TEST(Plej, SaveWritesTheTableAndKeepsThePermissions) {
  TempDir dir;
  const std::string path = dir / "LITERFAL.REZ";
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0640);
  Plej plej = Plej::Defaults();
  plej.ENMETUREZ("Nova", 4500);
  SavePlej(plej, path);
  EXPECT_EQ(ReadFile(path), Bytes(plej));
  struct stat info {};
  ::stat(path.c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Every name under `dir`, links not followed.
std::set<std::string> TreeNames(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    names.insert(entry.path().lexically_relative(dir.path()).string());
  }
  return names;
}

// A symbolic link LITERFAL.REZ is never replaced: the save goes to the file its links lead
// to (made there when only that file is missing), or, where they lead nowhere a save could
// reach, fails naming the link and writes nothing. Both ways of saving.
TEST(Plej, ASymbolicLinkIsNeverReplaced) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name and what it holds
    std::vector<std::string> folders;
    bool fileThere;      // real/scores holds a table
    std::string reason;  // of the failure; empty: saved into real/scores
    std::string kialo;
  } cases[] = {
      {"to a file", {{"LITERFAL.REZ", "real/scores"}}, {"real"}, true, "", ""},
      {"to a missing file in a folder that is there",
       {{"LITERFAL.REZ", "real/scores"}},
       {"real"},
       false,
       "",
       ""},
      {"through a second link, relative to its own folder",
       {{"LITERFAL.REZ", "a/next"}, {"a/next", "../real/scores"}},
       {"a", "real"},
       false,
       "",
       ""},
      {"into a folder that is not there",
       {{"LITERFAL.REZ", "usb/scores"}},
       {},
       false,
       "symbolic link to %/usb/scores, whose folder is not there",
       "simbola ligilo al %/usb/scores, kies dosierujo mankas"},
      {"to itself",
       {{"LITERFAL.REZ", "LITERFAL.REZ"}},
       {},
       false,
       "symbolic links in a loop (Too many levels of symbolic links)",
       "la simbolaj ligiloj formas ciklon"},
      {"in a loop of two",
       {{"LITERFAL.REZ", "b"}, {"b", "LITERFAL.REZ"}},
       {},
       false,
       "symbolic links in a loop (Too many levels of symbolic links)",
       "la simbolaj ligiloj formas ciklon"},
  };
  Plej expected = Plej::Defaults();
  expected.ENMETUREZ("Nova", 9999);
  for (const Case& c : cases) {
    for (const bool entering : {false, true}) {
      const std::string what = std::string(c.what) + (entering ? ", entered" : ", saved");
      TempDir dir;
      for (const std::string& folder : c.folders) std::filesystem::create_directory(dir / folder);
      for (const auto& [name, to] : c.links) std::filesystem::create_symlink(to, dir / name);
      if (c.fileThere) WriteFile(dir / "real/scores", kDefaults);
      const std::set<std::string> before = TreeNames(dir);
      const std::string path = dir / "LITERFAL.REZ";
      Plej plej = Plej::Defaults();
      std::optional<IoError> failure;
      try {
        if (entering) {
          EnterResult(plej, "Nova", 9999, path);
        } else {
          plej.ENMETUREZ("Nova", 9999);
          SavePlej(plej, path);
        }
      } catch (const IoError& error) {
        failure = error;
      }
      EXPECT_TRUE(std::filesystem::is_symlink(path)) << what;
      EXPECT_EQ(Bytes(plej), Bytes(expected)) << what;  // the table in memory has the result
      std::set<std::string> after = before;
      if (c.reason.empty()) {
        EXPECT_FALSE(failure) << what << ": " << (failure ? failure->what() : "");
        EXPECT_EQ(ReadFile(dir / "real/scores"), Bytes(expected)) << what;
        after.insert("real/scores");
      } else {
        const auto withFolder = [&](std::string text) {
          if (const auto at = text.find('%'); at != std::string::npos)
            text.replace(at, 1, dir.path().string());
          return text;
        };
        ASSERT_TRUE(failure) << what;
        EXPECT_EQ(failure->Number(), kVojoNeTrovita) << what;
        EXPECT_EQ(failure->File(), path) << what;
        EXPECT_EQ(failure->Reason(), withFolder(c.reason)) << what;
        EXPECT_EQ(failure->Kialo(), withFolder(c.kialo)) << what;
      }
      EXPECT_EQ(TreeNames(dir), after) << what;  // no lock file or temporary file left
    }
  }
}

TEST(Plej, SaveFailuresLeaveTheOldFileAndNoTemporary) {
  SharedDir readOnlyFile;
  const std::string fileCase = readOnlyFile.dir / "LITERFAL.REZ";
  WriteFile(fileCase, kDefaults);
  ::chmod(fileCase.c_str(), 0444);

  SharedDir readOnlyFolder;  // the folder may not be written, the file may
  const std::string folderCase = readOnlyFolder.dir / "LITERFAL.REZ";
  WriteFile(folderCase, kDefaults);
  ::chmod(folderCase.c_str(), 0666);

  SharedDir noFile;  // read-only folder and no file: nothing can be saved
  const std::string noFileCase = noFile.dir / "LITERFAL.REZ";

  std::filesystem::permissions(readOnlyFolder.dir.path(), std::filesystem::perms::owner_all |
                                                              std::filesystem::perms::group_exec |
                                                              std::filesystem::perms::others_exec);
  std::filesystem::permissions(noFile.dir.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_exec);
  Plej plej = Plej::Defaults();
  plej.ENMETUREZ("Nova", 9999);
  const int status = AsNobody([&] {
    if (IoErrorNumberOf([&] { SavePlej(plej, fileCase); }) != kAliroRifuzita) return 1;
    // The folder case falls back to rewriting in place.
    if (IoErrorNumberOf([&] { SavePlej(plej, folderCase); }) != 0) return 2;
    if (IoErrorNumberOf([&] { SavePlej(plej, noFileCase); }) != kAliroRifuzita) return 3;
    return 0;
  });
  if (status == -1) GTEST_SKIP() << "no user 'nobody' to drop privileges to";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(fileCase), kDefaults);
  EXPECT_EQ(ReadFile(folderCase), Bytes(plej));
  EXPECT_FALSE(std::filesystem::exists(noFileCase));
  for (const auto* dir : {&readOnlyFile.dir, &readOnlyFolder.dir}) {
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir->path()), {}), 1);
  }
}

TEST(Plej, AKilledSaveLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir / "LITERFAL.REZ";
  WriteFile(path, kDefaults);
  const pid_t child = ::fork();
  if (child == 0) {
    Plej plej = Plej::Defaults();
    plej.ENMETUREZ("Nova", 9999);
    SavePlej(plej, path, [] { ::raise(SIGKILL); });
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(path), kDefaults);
  EXPECT_EQ(LoadWindowed(path).outcome, "defaults");
}

TEST(Plej, AFailedSaveRemovesItsTemporaryFile) {
  TempDir dir;
  const std::string path = dir / "LITERFAL.REZ";
  WriteFile(path, kDefaults);
  EXPECT_THROW(
      SavePlej(Plej::Defaults(), path, [] { throw IoError(kSkribEraro, "x", "injected"); }),
      IoError);
  EXPECT_EQ(ReadFile(path), kDefaults);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// ---- Entering a result: merged with the file under a lock ----

TEST(Plej, EnterResultMergesWithTheFileAsItIsNow) {
  // The table another game saved while this one ran.
  const std::string other = ResultEntry("Alia", 9000) + kDefaults.substr(0, 224);
  struct Case {
    const char* what;
    std::optional<std::string> file;  // at the moment of the save; nullopt: no file
    std::int32_t score;
    std::string expected;  // the file afterwards, and the table in memory
  } cases[] = {
      {"another game saved meanwhile", other, 4500,
       other.substr(0, 112) + Renamed(other.substr(112, 56), "Nova", 4500) +
           other.substr(112, 112)},
      {"no longer qualifies in the file's table", other, 1500, other},
      {"no file: the table in memory", std::nullopt, 4500,
       kDefaults.substr(0, 56) + Renamed(kDefaults.substr(56, 56), "Nova", 4500) +
           kDefaults.substr(56, 168)},
      {"a short file is not read", kDefaults.substr(0, 100), 1500,
       kDefaults.substr(0, 224) + Renamed(kDefaults.substr(224, 56), "Nova", 1500)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "LITERFAL.REZ";
    if (c.file) WriteFile(path, *c.file);
    Plej plej = Plej::Defaults();  // as loaded at start-up
    EnterResult(plej, "Nova", c.score, path);
    EXPECT_EQ(ReadFile(path), c.expected) << c.what;
    EXPECT_EQ(Bytes(plej), c.expected) << c.what;
    EXPECT_EQ(FolderNames(dir), std::set<std::string>{"LITERFAL.REZ"}) << c.what;
  }
}

// Forks `count` processes that enter a result each at the same moment, every one with the
// table it loaded before the others saved. Returns once all have ended.
void EnterAtOnce(const std::string& path, int count) {
  std::vector<pid_t> children;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  for (int i = 0; i < count; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(go[1]);
      Plej plej = std::filesystem::exists(path) ? LoadPlejKonzola(path) : Plej::Defaults();
      char byte;
      if (::read(go[0], &byte, 1) != 0) ::_exit(3);  // wait until the pipe closes
      try {
        EnterResult(plej, "Ludanto " + std::to_string(i), 6000 + i, path);
      } catch (const IoError&) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);  // all start together
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(Plej, GamesSavingAtOnceKeepEveryResult) {
  for (const bool fileAtStart : {true, false}) {
    for (int round = 0; round < 10; ++round) {
      TempDir dir;
      const std::string path = dir / "LITERFAL.REZ";
      if (fileAtStart) WriteFile(path, kDefaults);
      EnterAtOnce(path, kLokoj);
      const Plej saved = LoadPlejFenestra(path);
      std::set<std::string> names;
      for (int place = 1; place <= kLokoj; ++place) {
        names.insert(saved.Name(place));
        EXPECT_EQ(saved.Score(place), 6000 + kLokoj - place) << round;
      }
      EXPECT_EQ(names.size(), 5u) << round;
      // Neither a lock file nor a temporary file is left.
      EXPECT_EQ(FolderNames(dir), std::set<std::string>{"LITERFAL.REZ"}) << round;
    }
  }
}

TEST(Plej, TheLockIsWaitedForAsLongAsItIsHeld) {
  TempDir dir;
  const std::string path = dir / "LITERFAL.REZ";
  WriteFile(path, kDefaults);
  const std::string other = ResultEntry("Alia", 9000) + kDefaults.substr(0, 224);

  // A holder that saves its own table and then lets go: this save waits and merges.
  int locked[2];
  ASSERT_EQ(::pipe(locked), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(locked[1], "x", 1) != 1) ::_exit(1);
    ::usleep(300 * 1000);
    if (::pwrite(fd, other.data(), other.size(), 0) != static_cast<ssize_t>(other.size()))
      ::_exit(1);
    ::_exit(0);  // the lock goes with the process
  }
  char byte;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  Plej plej = Plej::Defaults();
  EnterResult(plej, "Nova", 8000, path);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string merged =
      other.substr(0, 56) + Renamed(other.substr(56, 56), "Nova", 8000) + other.substr(56, 168);
  EXPECT_EQ(ReadFile(path), merged);

  // A holder that keeps the lock for seconds, as a save on slow storage does: the save
  // waits as long as it takes, telling its waiter how long, and then enters its result
  // into the table the holder saved meanwhile.
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  const pid_t saver = ::fork();
  if (saver == 0) {
    ::close(fd);  // the lock is the parent's alone
    Plej table = Plej::Defaults();
    std::chrono::milliseconds longest{0};
    EnterResult(table, "Tria", 8500, path, [&](std::chrono::milliseconds waited) {
      if (longest < kAtenduPost && waited >= kAtenduPost && ::write(told[1], "x", 1) != 1) {
        ::_exit(4);
      }
      longest = waited;
      std::this_thread::sleep_for(kAtendoPasho);
    });
    ::_exit(longest >= std::chrono::milliseconds(2500) ? 0 : 3);
  }
  ASSERT_EQ(::read(told[0], &byte, 1), 1);  // a second has passed
  ::usleep(1700 * 1000);
  const std::string third = ResultEntry("Kvara", 9500) + merged.substr(0, 224);
  ASSERT_EQ(::pwrite(fd, third.data(), third.size(), 0), static_cast<ssize_t>(third.size()));
  ::close(fd);
  ::waitpid(saver, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(path), third.substr(0, 112) + Renamed(third.substr(112, 56), "Tria", 8500) +
                                third.substr(112, 112));
}

// Runs `body` in a child process that SIGALRM ends after `seconds`; returns what `body`
// returned (empty: all went well), or what became of the child.
std::string InChild(unsigned seconds, const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ::alarm(seconds);
    const std::string failure = body();
    if (::write(report[1], failure.data(), failure.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(report[1]);
  std::string failure;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    failure.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return failure + " ended by signal " + std::to_string(WTERMSIG(status));
  return failure;
}

// A FIFO, a socket or a device made at `path`; false when this one cannot be made here
// (a device needs root).
bool MakeOddFile(const std::string& kind, const std::string& path) {
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0666) == 0;
  if (kind == "device") return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

// The kind of file `path` names, the name itself not followed.
mode_t KindOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// A FIFO, a socket or a device as the results file or the word list, named or behind a
// symbolic link: every load and save refuses it at once as access denied, never waits on
// it, and leaves it as it was; a result still enters the table in memory.
TEST(Plej, OddFilesAreRefusedAtOnceAndNeverReplaced) {
  for (const std::string kind : {"fifo", "socket", "device"}) {
    for (const bool linked : {false, true}) {
      const std::string what = kind + (linked ? " behind a link" : "");
      TempDir dir;
      const std::string path = dir / "LITERFAL.REZ";
      const std::string odd = linked ? dir / "odd" : path;
      if (!MakeOddFile(kind, odd)) {
        EXPECT_EQ(kind, "device") << what;  // only a device needs rights
        continue;
      }
      if (linked) std::filesystem::create_symlink("odd", path);
      const std::set<std::string> names = FolderNames(dir);
      const mode_t before = KindOf(odd);
      const std::string failure = InChild(10, [&]() -> std::string {
        if (FILEEXISTS(path)) return "FILEEXISTS";
        if (LoadConsole(path).outcome != "IO-Error 5") return "console load";
        if (LoadWindowed(path).outcome != "malbona") return "windowed load";
        if (IoErrorNumberOf([&] { SavePlej(Plej::Defaults(), path); }) != 5) return "save";
        Plej plej = Plej::Defaults();
        if (IoErrorNumberOf([&] { EnterResult(plej, "Nova", 4500, path); }) != 5) return "enter";
        if (plej.Score(2) != 4500) return "the table in memory";
        if (IoErrorNumberOf([&] { INITVORT(path); }) != 5) return "word list";
        try {
          LoadVortaroFenestra(path);
          return "windowed word list";
        } catch (const EFOpenError&) {
        }
        return "";
      });
      EXPECT_EQ(failure, "") << what;
      EXPECT_EQ(KindOf(odd), before) << what;
      EXPECT_EQ(FolderNames(dir), names) << what;
      if (linked) {
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << what;
      }
    }
  }
}

TEST(Plej, SavesOfDeadProcessesLeaveNoDebris) {
  TempDir dir;
  const std::string path = dir / "LITERFAL.REZ";
  WriteFile(path, kDefaults);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = ".LITERFAL.REZ." + std::to_string(gone) + ".0badf00d.tmp";
  const std::string alive = ".LITERFAL.REZ." + std::to_string(::getppid()) + ".12345678.tmp";
  const std::string notOurs = ".LITERFAL.REZ." + std::to_string(gone) + ".notahex.tmp";
  for (const std::string& name : {dead, alive, notOurs, std::string("LITERFAL.REZ.lock")}) {
    WriteFile(dir / name, "half");
  }
  Plej plej = Plej::Defaults();
  EnterResult(plej, "Nova", 4500, path);
  EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"LITERFAL.REZ", alive, notOurs}));

  // A lock file that a live save holds is left to it.
  std::filesystem::remove(dir / alive);
  std::filesystem::remove(dir / notOurs);
  const int held = ::open((dir / "LITERFAL.REZ.lock").c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EnterResult(plej, "Nova", 4500, path);
  EXPECT_EQ(FolderNames(dir), (std::set<std::string>{"LITERFAL.REZ", "LITERFAL.REZ.lock"}));
  ::close(held);
}

TEST(Plej, EnteringAResultInAFolderThatMayNotBeWritten) {
  SharedDir withFile;  // the usual shared layout: the file may be written, the folder not
  const std::string fileCase = withFile.dir / "LITERFAL.REZ";
  WriteFile(fileCase, kDefaults + "tail of a longer file");
  ::chmod(fileCase.c_str(), 0666);
  SharedDir noFile;
  const std::string noFileCase = noFile.dir / "LITERFAL.REZ";
  for (const auto* dir : {&withFile.dir, &noFile.dir}) {
    std::filesystem::permissions(dir->path(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_exec);
  }
  const int status = AsNobody([&] {
    Plej plej = Plej::Defaults();
    // Rewritten in place, under the lock.
    if (IoErrorNumberOf([&] { EnterResult(plej, "Nova", 9999, fileCase); }) != 0) return 1;
    // No lock file can be made: no wait.
    if (IoErrorNumberOf([&] { EnterResult(plej, "Nova", 9999, noFileCase); }) != kAliroRifuzita) {
      return 2;
    }
    return 0;
  });
  if (status == -1) GTEST_SKIP() << "no user 'nobody' to drop privileges to";
  EXPECT_EQ(status, 0);
  Plej expected = Plej::Defaults();
  expected.ENMETUREZ("Nova", 9999);
  EXPECT_EQ(ReadFile(fileCase), Bytes(expected));  // cut to the table's size
  EXPECT_EQ(FolderNames(withFile.dir), std::set<std::string>{"LITERFAL.REZ"});
  EXPECT_TRUE(FolderNames(noFile.dir).empty());
}

}  // namespace
}  // namespace literfal
