#pragma once

// Starting helper programs of the desktop (the file manager) without a shell:
// the program is looked up in PATH and gets its arguments as an argv array,
// so no character of a path can change what runs. The child's standard input
// and output are /dev/null (standard output may be the stdio bridge); it is
// not waited for, and a background thread reaps it when it ends.

#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace glowmere::platform {

// argv[0] is the program name. Error: the system's text for why it could not
// be started ("No such file or directory" when it is not in PATH).
util::Status spawn_detached(const std::vector<std::string>& argv);

// The command that shows `file` in the file manager: xdg-open on its folder
// (xdg-open cannot select a file inside a folder).
std::vector<std::string> reveal_command(const std::filesystem::path& file);

util::Status reveal_in_file_manager(const std::filesystem::path& file);

}  // namespace glowmere::platform
