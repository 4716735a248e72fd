#pragma once

// Points the application data directory ($XDG_DATA_HOME/<bundle identifier>)
// at a fresh folder for as long as the object lives, and restores the
// variable afterwards.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/data_directory.hpp"
#include "support/temp_dir.hpp"

namespace glowmere::testing {

class DataHome {
public:
    DataHome() : folder_("data-home") {
        if (const char* old = ::getenv("XDG_DATA_HOME")) old_ = old;
        ::setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
        std::filesystem::create_directories(dir());
    }
    ~DataHome() {
        if (old_) ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    // The application data directory.
    std::filesystem::path dir() const { return folder_.path() / platform::kBundleIdentifier; }

private:
    TempDir folder_;
    std::optional<std::string> old_;
};

}  // namespace glowmere::testing
