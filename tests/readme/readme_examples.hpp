#pragma once

// The README's command examples as data, and the way their shown answers are
// matched. The README's own conventions (it explains them to its reader):
//
// - Only fenced blocks with the info string `console` are examples; a block
//   with `sh` (or none) shows something not to be run as it stands (`make`,
//   file contents). A line of another block that looks like an example (a
//   `$ ` prompt, `curl `, `oscsend `, a bridge line) is an example nobody
//   runs, and the coverage test says so.
// - In a `console` block, `$ ` starts a command; lines that follow belong to
//   it while bash would still read them as part of it (a `\` at the end, a
//   here-document, an open parenthesis). The lines after it, up to the next
//   `$ `, are its standard output. A command ending in `&` runs in the
//   background until its section ends.
// - `$ ./build/glowmere --stdio` on its own (no pipe, no redirection) opens a
//   bridge session: the lines after it with "cmd" or "shell" are typed, the
//   others are what the program writes in answer, in that order. Events the
//   transcript leaves out may come in between; answers may not. The session
//   ends (end of input, Ctrl-D) at the next `$ ` of its block; at the end of
//   its block it stays open, as a terminal left running, until its section
//   ends.
// - `…` in a shown line stands for any text; a line that is only `…` for any
//   number of lines. `<name>` (lower-case words) in a shown line stands for a
//   value that varies and names it; the same `<name>` later in the section
//   (typed, in a command or shown) means that value. A value taken from
//   outside a JSON string and put inside one is escaped as JSON.
// - Each section (up to the next heading) runs on its own: a private network
//   namespace, a fresh HOME without XDG_DATA_HOME, a working directory in
//   which `./build/glowmere` is the program under test.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glowmere::test::readme {

enum class StepKind { Foreground, Background, Bridge };

struct Step {
    StepKind kind = StepKind::Foreground;
    std::string command;             // without the prompt (and without a trailing `&`)
    std::vector<std::string> shown;  // output lines; for a bridge, typed and shown lines in order
    int line = 0;                    // README line of the prompt
    bool ends_block = false;         // last step of its block
};

struct Section {
    std::string title;
    std::vector<Step> steps;
};

// A README line outside `console` blocks that looks like a command example.
struct StrayExample {
    int line = 0;
    std::string text;
};

struct Readme {
    std::vector<Section> sections;  // only sections with examples
    std::vector<StrayExample> strays;
};

// `complete` says whether a command text is whole (bash would run it).
Readme parse_readme(const std::string& text, bool (*complete)(const std::string& command));

// bash -n on the text: false while a here-document, quote or bracket is open.
bool bash_complete(const std::string& command);

std::string read_file(const std::filesystem::path& path);

// Typed bridge line (carries "cmd" or "shell").
bool is_typed_line(const std::string& line);

// Values named by `<name>` so far, with where they were taken from.
class Captures {
public:
    // `line` with each known `<name>` replaced by its value (escaped or
    // unescaped for where it lands).
    std::string substitute(const std::string& line) const;

    // Whether `actual` is what `shown` shows; new `<name>`s are taken from it.
    bool match(const std::string& shown, const std::string& actual);

private:
    struct Value {
        std::string text;
        bool in_string = false;
    };
    std::string placed(const Value& value, bool in_string) const;
    std::map<std::string, Value> values_;
};

// Whether `actual` lines are what `shown` lines show (`…` lines included).
bool match_lines(Captures& captures, const std::vector<std::string>& shown, const std::vector<std::string>& actual);

}  // namespace glowmere::test::readme
