#pragma once

// Test helpers for the stores: a temporary application data directory
// (XDG_DATA_HOME pointed at a fresh folder), a simulated full disk, file
// reading and writing, the golden files and a Result's error text.

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/temp_dir.hpp"
#include "util/result.hpp"

namespace glowmere::test {

class TempDataHome {
public:
    TempDataHome() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    ~TempDataHome() {
        if (old_) ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path app_dir() const { return root_ / "com.harlo.glowmerestudio"; }
    std::filesystem::path file(const std::string& name) const { return app_dir() / name; }

private:
    testing::TempDir temp_{"glowmere-data"};
    const std::filesystem::path& root_ = temp_.path();
    std::optional<std::string> old_;
};

// While alive, every write that would grow a file fails with EFBIG, as on a
// full disk (a file-size limit of 0; SIGXFSZ ignored so write() just fails).
class SimulatedFullDisk {
public:
    SimulatedFullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_limit_;
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SimulatedFullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_limit_{};
    void (*old_handler_)(int) = nullptr;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A golden file from tests/fixtures/project, byte for byte.
inline std::string golden(const std::string& name) {
    return read_file(std::string(GLOWMERE_FIXTURES_DIR) + "/project/" + name);
}

// The error text of a result, or "<ok>" when it holds a value.
template <class T>
std::string error_of(const util::Result<T>& r) {
    return r.ok() ? std::string("<ok>") : r.error();
}

}  // namespace glowmere::test
