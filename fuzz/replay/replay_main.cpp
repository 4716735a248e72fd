// Replays inputs through a fuzz target without libFuzzer: each file named on
// the command line, or found under a folder named there, is handed to the
// target once, in name order. An ordinary compiler builds the targets this
// way, so the tests run every target over its seed files and a finding can
// be replayed in a debugger. The target aborts on a failed check; the last
// name printed is the input that did it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> input_files(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path named = argv[i];
        if (fs::is_directory(named)) {
            for (const auto& entry : fs::recursive_directory_iterator(named))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(named);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void run_one(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// The target's set-up sees libFuzzer's arguments for a fresh scratch folder
// as corpus and artifact folder: a target that jails itself then lets the
// inputs write nowhere else.
void initialise_target(const char* program) {
    if (!LLVMFuzzerInitialize) return;
    std::string scratch = (fs::temp_directory_path() / "glowmere-replay-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) scratch = "/nonexistent";
    std::string artifacts = "-artifact_prefix=" + scratch + "/";
    std::vector<char*> arguments = {const_cast<char*>(program), artifacts.data(), scratch.data(), nullptr};
    int count = 3;
    char** pointer = arguments.data();
    LLVMFuzzerInitialize(&count, &pointer);
}

}  // namespace

int main(int argc, char** argv) {
    // Read before the target's set-up, which may move the process into a jail.
    std::vector<std::pair<fs::path, std::string>> inputs;
    for (const fs::path& file : input_files(argc, argv)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 1;
        }
        inputs.emplace_back(file, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    initialise_target(argv[0]);
    run_one({});  // every target also meets the empty input
    for (const auto& [file, input] : inputs) {
        std::printf("%s\n", file.c_str());
        std::fflush(stdout);
        run_one(input);
    }
    std::printf("replay: %zu inputs\n", inputs.size() + 1);
    return 0;
}
