#pragma once

// The README's command examples as data, and the way their shown answers are
// matched; the conventions are listed at the top of readme_examples_test.cpp.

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
