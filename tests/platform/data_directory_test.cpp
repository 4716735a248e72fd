/*
 * Checks where the application's data directory is placed: under XDG_DATA_HOME if that is an
 * absolute path, else under HOME, else under the home directory from the user database. The
 * environment belongs to the whole process, so each test changes it through a guard that restores
 * the old values when it leaves scope.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/data_directory.hpp"

namespace gp = glowmere::platform;

namespace {

// Sets (or unsets) an environment variable for one test and restores it after.
class EnvOverride {
public:
    EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied at once, since the setenv below may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvOverride() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    // Empty if the variable was not set, which differs from being set to "".
    std::optional<std::string> old_;
};

}  // namespace

TEST(DataDirectory, XdgDataHomeWins) {
    EnvOverride xdg("XDG_DATA_HOME", "/tmp/xdg-data");
    EnvOverride home("HOME", "/home/someone");
    auto dir = gp::app_data_dir();
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir->string(), "/tmp/xdg-data/com.harlo.glowmerestudio");
}

TEST(DataDirectory, FallsBackToHomeWhenXdgUnsetEmptyOrRelative) {
    EnvOverride home("HOME", "/home/someone");
    for (std::optional<std::string> xdg :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"relative/dir"}}) {
        EnvOverride x("XDG_DATA_HOME", xdg);
        auto dir = gp::app_data_dir();
        ASSERT_TRUE(dir.ok());
        EXPECT_EQ(dir->string(), "/home/someone/.local/share/com.harlo.glowmerestudio");
    }
}

TEST(DataDirectory, EmptyHomeUsesTheUserDatabase) {
    EnvOverride xdg("XDG_DATA_HOME", std::nullopt);
    EnvOverride home("HOME", "");
    // The expected path comes from the same database, so the test works under whichever account
    // runs it.
    passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    auto dir = gp::app_data_dir();
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir->string(), std::string(pw->pw_dir) + "/.local/share/com.harlo.glowmerestudio");
}
