/*
 * Checks how Paths chooses the user and content directories from environment variables, and how it
 * tells whether a folder can be written. Each test gets a fresh temporary directory with HOME
 * pointing inside it, so what is created there goes away in TearDown. Environment variables and
 * the chosen content directory belong to the whole process, so the fixture puts the former back
 * and clears the latter after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/core/Paths.h"

namespace bs {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class PathsTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and the real
        // name can be read only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "bs-paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "BS_CONTENT_DIR"}) {
            const char* v = getenv(name);
            // nullopt records a variable that was unset, which differs from one set to an empty
            // string. The value is copied because a later setenv may invalidate the pointer from
            // getenv.
            saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        // Must follow the loop above, or the temporary HOME would be saved as the original.
        setenv("HOME", (dir / "home").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        Paths::SetContentDir({});
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// One row for the parameterised tests: a variable, the function that obeys it, and the folder
// below HOME used without it.
struct UserDirCase {
    const char* variable;
    std::filesystem::path (*get)();
    const char* underHome;
};

class PathsUserDirTest : public PathsTest, public testing::WithParamInterface<UserDirCase> {};

TEST_P(PathsUserDirTest, FollowsTheVariableAndCreatesTheDirectory) {
    const auto& c = GetParam();
    // Nothing exists at this path yet, so the directory check below proves that the missing
    // parents are created as well.
    setenv(c.variable, (dir / "xdg").c_str(), 1);
    EXPECT_EQ(c.get(), dir / "xdg" / "beatstage");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "xdg" / "beatstage"));
}

TEST_P(PathsUserDirTest, FallsBackUnderHomeWhenUnsetEmptyOrRelative) {
    const auto& c = GetParam();
    // For XDG_CONFIG_HOME this is home/.config/beatstage inside the temporary directory.
    const std::filesystem::path expected = dir / "home" / c.underHome / "beatstage";
    unsetenv(c.variable);
    EXPECT_EQ(c.get(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    setenv(c.variable, "", 1);
    EXPECT_EQ(c.get(), expected);
    // A relative value counts as unset; otherwise the result would depend on the working
    // directory.
    setenv(c.variable, "relative/dir", 1);
    EXPECT_EQ(c.get(), expected);
}

INSTANTIATE_TEST_SUITE_P(Dirs, PathsUserDirTest,
                         testing::Values(UserDirCase{"XDG_CONFIG_HOME", &Paths::ConfigDir, ".config"},
                                         UserDirCase{"XDG_STATE_HOME", &Paths::StateDir, ".local/state"},
                                         UserDirCase{"XDG_DATA_HOME", &Paths::DataDir, ".local/share"}));

TEST_F(PathsTest, CheckWritableMakesTheFolderAndNamesWhatStopsIt) {
    std::string why;
    EXPECT_TRUE(Paths::CheckWritable(dir / "a" / "b", why)) << why;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "a" / "b"));  // the check leaves nothing behind
    std::ofstream(dir / "file") << "x";
    // A regular file stands where a parent folder is needed, so the folder cannot be made and why
    // receives the system's error text.
    EXPECT_FALSE(Paths::CheckWritable(dir / "file" / "beatstage", why));
    EXPECT_EQ(why, "Not a directory");
    if (::geteuid() != 0) {  // permissions do not stop root
        std::filesystem::create_directories(dir / "locked");
        // Read and execute let the owner list and enter the folder but not create entries, so an
        // existing folder still fails the check.
        std::filesystem::permissions(dir / "locked",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(Paths::CheckWritable(dir / "locked", why));
        EXPECT_EQ(why, "Permission denied");
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
    }
}

TEST_F(PathsTest, ContentDirComesFromTheEnvironmentFirst) {
    setenv("BS_CONTENT_DIR", (dir / "content-env").c_str(), 1);
    // The folder was never created: the variable's value is returned without asking whether it
    // exists.
    EXPECT_EQ(Paths::DefaultContentDir(), dir / "content-env");
    EXPECT_EQ(Paths::ContentDir(), dir / "content-env");
}

TEST_F(PathsTest, ContentDirWithoutTheEnvironmentIsBesideTheExecutableOrTheBuildTree) {
    unsetenv("BS_CONTENT_DIR");
    const std::filesystem::path beside = Paths::ExecutableDir() / "content";
    // The expected value is worked out the same way as the lookup, so the test holds whether or
    // not a content folder lies beside the executable.
    const std::filesystem::path expected =
        std::filesystem::is_directory(beside) ? beside : std::filesystem::path(BS_DEFAULT_CONTENT_DIR);
    EXPECT_EQ(Paths::DefaultContentDir(), expected);
}

TEST_F(PathsTest, ExecutableDirHoldsThisTest) {
    const std::filesystem::path exeDir = Paths::ExecutableDir();
    ASSERT_FALSE(exeDir.empty());
    // Compares the directories themselves rather than their spelling, so two different paths to
    // the same place pass.
    EXPECT_TRUE(
        std::filesystem::equivalent(exeDir, std::filesystem::canonical("/proc/self/exe").parent_path()));
}

TEST_F(PathsTest, ASetContentDirWinsUntilCleared) {
    // The variable stays set throughout, so the chosen directory has to beat it, and clearing the
    // choice has to bring it back.
    setenv("BS_CONTENT_DIR", (dir / "content-env").c_str(), 1);
    Paths::SetContentDir(dir / "chosen");
    EXPECT_EQ(Paths::ContentDir(), dir / "chosen");
    EXPECT_EQ(Paths::ContentFile("tracks.json"), dir / "chosen" / "tracks.json");
    Paths::SetContentDir({});
    EXPECT_EQ(Paths::ContentDir(), dir / "content-env");
}

}  // namespace
}  // namespace bs
