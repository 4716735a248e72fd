#pragma once

// A jail for a fuzz target whose inputs can name paths: the process gets a
// private mount namespace whose root is a small, fresh tmpfs. Only what the
// fuzzer itself needs is mounted into it, at the same paths as outside:
// the corpus folder and the artifact folder (writable), the seed folders,
// /usr and a read-only /proc (read-only, for symbolising and the leak
// checker), /dev/null and /dev/urandom. Whatever the inputs write lands in
// the tmpfs and is gone with the process.

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace glowmere::fuzz {

namespace jail_detail {

namespace fs = std::filesystem;

inline bool write_file(const char* path, std::string_view text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Outside root: become root of a new user namespace first, mapped to us.
inline bool enter_namespaces() {
    if (::geteuid() == 0) return ::unshare(CLONE_NEWNS) == 0;
    const std::string uid = "0 " + std::to_string(::geteuid()) + " 1";
    const std::string gid = "0 " + std::to_string(::getegid()) + " 1";
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    write_file("/proc/self/setgroups", "deny");
    return write_file("/proc/self/uid_map", uid) && write_file("/proc/self/gid_map", gid);
}

// `source` appears at `root` + its own absolute path (as the caller spells
// it, so relative arguments still resolve from the same working folder).
inline bool bind_into(const fs::path& root, const fs::path& source, bool writable) {
    std::error_code error;
    const fs::path outside = fs::absolute(source, error).lexically_normal();
    if (error || !fs::exists(outside, error)) return false;
    const fs::path inside = root / outside.relative_path();
    if (fs::is_directory(outside, error)) {
        fs::create_directories(inside, error);
    } else {
        fs::create_directories(inside.parent_path(), error);
        const int fd = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    if (::mount(outside.c_str(), inside.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    if (writable) return true;
    return ::mount(nullptr, inside.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | MS_REC, nullptr) == 0;
}

inline bool mount_proc(const fs::path& root) {
    const fs::path inside = root / "proc";
    fs::create_directories(inside);
    const unsigned long flags = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
    if (::mount("proc", inside.c_str(), "proc", flags, nullptr) == 0) return true;
    return bind_into(root, "/proc", false);
}

// The folders libFuzzer reads and writes, from its arguments: the first
// corpus folder and the artifact prefix's folder are written to.
struct FuzzerPaths {
    std::vector<fs::path> writable;
    std::vector<fs::path> readable;
};

inline FuzzerPaths fuzzer_paths(int argc, char** argv) {
    FuzzerPaths paths;
    bool artifact_folder_given = false;
    bool first_corpus = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        constexpr std::string_view prefix_flag = "-artifact_prefix=";
        if (arg.starts_with(prefix_flag)) {
            const fs::path prefix{std::string(arg.substr(prefix_flag.size()))};
            paths.writable.push_back(prefix.has_filename() ? prefix.parent_path() : prefix);
            if (paths.writable.back().empty()) paths.writable.back() = ".";
            artifact_folder_given = true;
        } else if (!arg.starts_with("-")) {
            (first_corpus ? paths.writable : paths.readable).emplace_back(std::string(arg));
            first_corpus = false;
        }
    }
    if (!artifact_folder_given) paths.writable.emplace_back(".");
    return paths;
}

}  // namespace jail_detail

// False when the jail cannot be made; the root folder is then unchanged.
inline bool enter_jail(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace jail_detail;
    std::error_code error;
    const fs::path working_folder = fs::current_path(error);
    if (error) return false;
    const FuzzerPaths paths = fuzzer_paths(argc, argv);

    std::string root = (fs::temp_directory_path() / "glowmere-fuzz-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) return false;
    // The empty mount point is all that stays behind outside (the fuzz
    // runner removes it).
    const bool ok = [&] {
        if (!enter_namespaces()) return false;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        if (::mount("glowmere-fuzz", root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256m,mode=0700") != 0)
            return false;
        for (const fs::path& p : paths.writable)
            if (!bind_into(root, p, true)) return false;
        for (const fs::path& p : paths.readable)
            if (!bind_into(root, p, false)) return false;
        if (!bind_into(root, "/usr", false) || !mount_proc(root)) return false;
        for (const char* device : {"/dev/null", "/dev/urandom"})
            if (!bind_into(root, device, true)) return false;
        for (const char* link : {"bin", "lib", "lib64", "sbin"}) {
            const fs::path target = fs::read_symlink(fs::path("/") / link, error);
            if (!error) fs::create_symlink(target, fs::path(root) / link, error);
        }
        fs::create_directories(fs::path(root) / "data");
        fs::create_directories(fs::path(root) / "home");
        fs::create_directories(fs::path(root) / "tmp");
        fs::create_directories(fs::path(root) / working_folder.relative_path());
        return ::chroot(root.c_str()) == 0 && ::chdir(working_folder.c_str()) == 0;
    }();
    if (!ok) {
        ::umount2(root.c_str(), MNT_DETACH);
        ::rmdir(root.c_str());
        return false;
    }
    ::setenv("XDG_DATA_HOME", "/data", 1);
    ::setenv("HOME", "/home", 1);
    ::setenv("TMPDIR", "/tmp", 1);
    return true;
}

}  // namespace glowmere::fuzz
