// Writes the references from the program's own tables: `glowmere_docs DIR`
// writes DIR/commands.md (every command, tool, route and address) and
// DIR/records.md (the records the JSON text arguments hold); without an
// argument both go to standard output, one after the other.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "docs/command_reference.hpp"
#include "docs/record_reference.hpp"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) std::fprintf(stderr, "glowmere_docs: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glowmere::docs;
    const std::string commands = command_reference_markdown(program_reference_tables());
    const std::string records = record_reference_markdown(program_record_entries());
    if (argc < 2) {
        std::cout << commands << records;
        return std::cout ? 0 : 1;
    }
    const std::string dir = argv[1];
    const bool written = write_file(dir + "/commands.md", commands);
    return written && write_file(dir + "/records.md", records) ? 0 : 1;
}
