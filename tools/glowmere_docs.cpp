// Writes the command reference (docs/commands.md) from the program's own
// tables: `glowmere_docs FILE`, or to standard output without an argument.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/command_reference.hpp"

int main(int argc, char** argv) {
    const std::string text = glowmere::app::command_reference_markdown(glowmere::app::program_reference_tables());
    if (argc < 2) {
        std::cout << text;
        return std::cout ? 0 : 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "glowmere_docs: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
