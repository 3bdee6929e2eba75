// The program's folders (BasePath, PrefPath) and the debug log's place
// (ZORVO_LOG).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

// False for a missing path as well as for a plain file. A symbolic link to a folder counts as a
// folder, since stat follows links.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Here() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

class FoldersTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // Each test gets a folder of its own under the working directory.
    root = Here() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removing leftovers of an earlier run matters because some tests check that a folder is made
    // or is absent. The quotes keep a path with spaces in one piece. A failure here makes
    // GoogleTest skip the test body.
    ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + root + "'").c_str()), 0);
    // Tests start with only HOME set, pointing into their own folder, so the user's real data
    // folder stays out of play.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", root.c_str(), 1);
  }
  std::string root;
};

TEST_F(FoldersTest, BasePathIsTheProgramsFolder) {
  const std::string base = Zorvo.BasePath();
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.front(), '/');
  EXPECT_EQ(base.back(), '/');
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // The link text has no terminating zero, hence the explicit length. Finding base at position 0
  // means the program's path starts with it.
  EXPECT_EQ(std::string(exe, static_cast<size_t>(n)).rfind(base, 0), 0u);
}

TEST_F(FoldersTest, PrefPathIsMadeUnderTheDataHomeAndCanBeWritten) {
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);  // not there yet
  const std::string path = Zorvo.PrefPath("Small Games", "Shooter");
  EXPECT_EQ(path, root + "/data/Small Games/Shooter/");
  EXPECT_TRUE(IsFolder(path));
  std::ofstream(path + "save.txt") << "level 3\n";
  std::string line;
  std::getline(std::ifstream(path + "save.txt"), line);
  EXPECT_EQ(line, "level 3");
  EXPECT_EQ(Zorvo.PrefPath("Small Games", "Shooter"), path);  // there already: the same
  // An empty organisation drops its level without leaving a double slash.
  EXPECT_EQ(Zorvo.PrefPath("", "Solo"), root + "/data/Solo/");
}

TEST_F(FoldersTest, WithoutAnAbsoluteDataHomeTheHomeFolderIsUsed) {
  setenv("XDG_DATA_HOME", "relative/data", 1);  // to be ignored
  EXPECT_EQ(Zorvo.PrefPath("Org", "App"), root + "/.local/share/Org/App/");
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  // With neither variable set there is nothing to build on, so the result is an empty string plus
  // a log line.
  EXPECT_EQ(Zorvo.PrefPath("Org", "App"), "");
  EXPECT_NE(Log().find("PrefPath: no folder for user data"), std::string::npos) << Log();
}

TEST_F(FoldersTest, NamesThatLeaveTheirFolderAndUnmakableFoldersAreRefused) {
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  // One character more than the 255 bytes Linux file systems usually allow for a name.
  const std::string tooLong(256, 'n');
  struct Case {
    const char* organisation;
    const char* application;
  };
  for (const Case& c : {Case{"Org", ""}, Case{"Org", nullptr}, Case{"..", "App"},
                        Case{"Org", "."}, Case{"a/b", "App"}, Case{"Org", "../../etc"},
                        Case{"Org", "tab\there"}, Case{"Org", tooLong.c_str()},
                        Case{"back\\slash", "App"}}) {
    EXPECT_EQ(Zorvo.PrefPath(c.organisation, c.application), "")
        << (c.organisation ? c.organisation : "null") << " / "
        << (c.application ? c.application : "null");
  }
  // Names are checked before any folder is made, so even the data folder itself must be absent.
  EXPECT_FALSE(IsFolder(root + "/data"));  // nothing was made for them
  // A file where a folder has to go.
  std::ofstream(root + "/data") << "not a folder";
  // The names are valid this time; the plain file called data blocks the path.
  EXPECT_EQ(Zorvo.PrefPath("Org", "App"), "");
  EXPECT_NE(Log().find("PrefPath: cannot make the folder"), std::string::npos) << Log();
}

TEST_F(FoldersTest, TheLogGoesWhereZorvoLogSays) {
  const std::string file = root + "/game.log";
  setenv("ZORVO_LOG", file.c_str(), 1);
  Start(0, 320, 200);
  std::string first;
  std::getline(std::ifstream(file), first);
  EXPECT_EQ(first, "WindowsDX: Initialization started.");
  // A folder gets debug.txt inside it.
  ASSERT_EQ(mkdir((root + "/logs").c_str(), 0700), 0);
  // An existing folder is recognised without a trailing slash.
  setenv("ZORVO_LOG", (root + "/logs").c_str(), 1);
  EXPECT_EQ(DebugLog::DefaultPath(), root + "/logs/debug.txt");
  // This folder does not exist, so the trailing slash alone marks it as one.
  setenv("ZORVO_LOG", (root + "/new/").c_str(), 1);
  EXPECT_EQ(DebugLog::DefaultPath(), root + "/new/debug.txt");
  setenv("ZORVO_LOG", "", 1);
  EXPECT_EQ(DebugLog::DefaultPath(), "debug.txt");
  unsetenv("ZORVO_LOG");
  EXPECT_EQ(DebugLog::DefaultPath(), "debug.txt");
}

}  // namespace
}  // namespace display_test
