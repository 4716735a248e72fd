/*
 * Turns README text into sections of runnable steps and compares shown output with real output.
 * parse_readme walks the fenced blocks and asks its callback how far a command reaches;
 * bash_complete is the callback that consults bash. Captures then carries named values through a
 * section: substitute puts them into later commands, and match takes new ones from actual lines.
 * match_lines lifts this to whole outputs. Order matters, since a name is known only after a line
 * showing it has matched.
 */
#include "readme/readme_examples.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/run_program.hpp"

namespace glowmere::test::readme {
namespace {

const std::string kEllipsis = "…";

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A final newline adds no empty last line, and empty text gives no lines. A `\r` before the
// newline stays, which is why callers trim.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// `./build/glowmere --stdio` with nothing that feeds or takes its streams.
bool opens_bridge(const std::string& command) {
    static const std::regex bridge(R"(^\./build/glowmere --stdio( [^|<>&;]*)?$)");
    return std::regex_match(command, bridge);
}

// Strips spaces and carriage returns only; a trailing tab stays.
std::string trim_right(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// Lines outside `console` blocks that a reader would paste (`make` targets
// build and test; no test runs them).
bool looks_like_example(const std::string& line) {
    // The lookahead exempts `$ make ` with its trailing space; other `$ ` prompts count as
    // examples.
    static const std::regex example(
        R"(^\s*(\$ (?!make )|curl |oscsend |\./build/glowmere|\{"id":|\{"shell":|\{"cmd":))");
    return std::regex_search(line, example);
}

// Where in `line` a `<name>` placeholder starts at `at`: its name and length.
std::optional<std::pair<std::string, std::size_t>> placeholder_at(const std::string& line, std::size_t at) {
    // `<device id>` gives the name `device id` and length 11. Empty names, a space next to a
    // bracket, other characters or a missing `>` make it plain text. `at` must lie inside the
    // line.
    if (line[at] != '<') return std::nullopt;
    std::size_t end = at + 1;
    while (end < line.size() && ((line[end] >= 'a' && line[end] <= 'z') || line[end] == ' ')) ++end;
    if (end == at + 1 || end >= line.size() || line[end] != '>' || line[end - 1] == ' ' || line[at + 1] == ' ')
        return std::nullopt;
    return std::make_pair(line.substr(at + 1, end - at - 1), end - at + 1);
}

// Follows JSON string quoting through a line, one character at a time.
struct QuoteTracker {
    bool in_string = false;
    bool escaped = false;
    // The character after a backslash inside a string is skipped, so `\"` does not end the string.
    // A backslash outside a string has no effect.
    void step(char c) {
        if (escaped) escaped = false;
        else if (in_string && c == '\\') escaped = true;
        else if (c == '"') in_string = !in_string;
    }
};

// A shown line cut into literal text, wildcards and placeholders.
struct Piece {
    enum class Kind { Literal, Any, Capture } kind = Kind::Literal;
    std::string text;  // literal text, or the capture's name
    bool in_string = false;
};

// Matches pieces[i..] against actual[pos..]; fills `taken` with new captures.
bool match_from(const std::vector<Piece>& pieces, std::size_t i, const std::string& actual, std::size_t pos,
                std::map<std::string, std::string>& taken) {
    // Both sides must end together; leftover actual text is a mismatch.
    if (i == pieces.size()) return pos == actual.size();
    const Piece& piece = pieces[i];
    if (piece.kind == Piece::Kind::Literal) {
        if (actual.compare(pos, piece.text.size(), piece.text) != 0) return false;
        return match_from(pieces, i + 1, actual, pos + piece.text.size(), taken);
    }
    // Tries the shortest stretch first and lengthens it when the rest fails. For `a…c` against
    // `abcbc`, the first `c` leaves `bc` over, so the search goes on to the last `c` and matches.
    for (std::size_t end = pos; end <= actual.size(); ++end) {
        // A wildcard before a literal can only end where that literal starts.
        if (i + 1 < pieces.size() && pieces[i + 1].kind == Piece::Kind::Literal) {
            end = actual.find(pieces[i + 1].text, end);
            if (end == std::string::npos) return false;
        }
        // Written before the rest is tried; a longer attempt overwrites it, and match() ignores
        // the map when the whole line fails.
        if (piece.kind == Piece::Kind::Capture) taken[piece.text] = actual.substr(pos, end - pos);
        if (match_from(pieces, i + 1, actual, end, taken)) return true;
    }
    return false;
}

}  // namespace

// A file that cannot be opened yields an empty string, not an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool bash_complete(const std::string& command) {
    // bash -n takes a `\` at the end of its text as nothing and only warns
    // about a here-document its text never closes.
    if (!command.empty() && command.back() == '\\') return false;
    static const std::regex here_document(R"(<<-?\s*['"]?(\w+)['"]?)");
    const auto lines = split_lines(command);
    // Looks for the delimiter as a whole line after the first: `cat <<'EOF'` plus `hello` stays
    // incomplete until a line `EOF` joins it. A match implies non-empty text, so begin() + 1 is
    // valid.
    for (std::sregex_iterator it(command.begin(), command.end(), here_document), end; it != end; ++it)
        if (std::find(lines.begin() + 1, lines.end(), (*it)[1].str()) == lines.end()) return false;
    // -n makes bash parse the text without running it.
    return testing::run_program({"bash", "-n", "-c", command}, std::chrono::seconds(20)).status == 0;
}

bool is_typed_line(const std::string& line) {
    // The key must come first or directly after "id", so an answer such as `{"id":1,"ok":null}` is
    // not taken for typed input.
    static const std::regex typed(R"re(^\{("id":[^,]*,)?"(cmd|shell)":)re");
    return std::regex_search(line, typed);
}

Readme parse_readme(const std::string& text, bool (*complete)(const std::string& command)) {
    Readme readme;
    const auto lines = split_lines(text);
    Section section;
    // Drops sections that have no steps and starts a fresh one, since the old one may have been
    // moved from.
    const auto close_section = [&] {
        if (!section.steps.empty()) readme.sections.push_back(std::move(section));
        section = Section{};
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Block contents are skipped by setting `i` to the closing fence, so a shell comment
        // inside a block is never taken for a heading.
        if (starts_with(line, "#")) {
            close_section();
            section.title = line.substr(line.find_first_not_of("# "));
            continue;
        }
        if (!starts_with(line, "```")) continue;
        const bool console = trim_right(line.substr(3)) == "console";
        std::size_t end = i + 1;
        while (end < lines.size() && !starts_with(lines[end], "```")) ++end;
        if (!console) {
            // Indexes start at 0 but README lines at 1, hence j + 1 in the reported numbers.
            for (std::size_t j = i + 1; j < end; ++j)
                if (looks_like_example(lines[j])) readme.strays.push_back({static_cast<int>(j + 1), lines[j]});
            i = end;
            continue;
        }
        for (std::size_t j = i + 1; j < end;) {
            if (!starts_with(lines[j], "$ ")) {
                readme.strays.push_back({static_cast<int>(j + 1), lines[j]});  // output of no command
                ++j;
                continue;
            }
            Step step;
            step.line = static_cast<int>(j + 1);
            step.command = lines[j].substr(2);
            // Completeness is asked before another line is added, so a one-line command takes
            // nothing from its output. A command that never completes stops at the end of the
            // block.
            for (++j; !complete(step.command) && j < end; ++j) step.command += "\n" + lines[j];
            step.command = trim_right(step.command);
            // A single trailing `&` marks a background step and is removed, while `&&` is left
            // alone. The size check protects the look at the second-last character.
            if (step.command.size() > 1 && step.command.back() == '&' && step.command[step.command.size() - 2] != '&') {
                step.kind = StepKind::Background;
                step.command = trim_right(step.command.substr(0, step.command.size() - 1));
            } else if (opens_bridge(step.command)) {
                step.kind = StepKind::Bridge;
            }
            for (; j < end && !starts_with(lines[j], "$ "); ++j) step.shown.push_back(lines[j]);
            while (!step.shown.empty() && trim_right(step.shown.back()).empty()) step.shown.pop_back();
            step.ends_block = j == end;
            section.steps.push_back(std::move(step));
        }
        i = end;
    }
    close_section();
    return readme;
}

// Text taken inside a JSON string is still in escaped form, so it is copied unchanged into another
// string. Going in, `[{"id":"d-9"}]` becomes `[{\"id\":\"d-9\"}]`, with dump()'s outer quotes cut
// off; going out, the escapes are parsed away.
std::string Captures::placed(const Value& value, bool in_string) const {
    if (in_string && !value.in_string) {
        const std::string quoted = nlohmann::json(value.text).dump();
        return quoted.substr(1, quoted.size() - 2);
    }
    if (!in_string && value.in_string) return nlohmann::json::parse("\"" + value.text + "\"").get<std::string>();
    return value.text;
}

std::string Captures::substitute(const std::string& line) const {
    std::string out;
    QuoteTracker quotes;
    for (std::size_t i = 0; i < line.size();) {
        // Unknown names stay as typed. An inserted value bypasses the tracker, so its quotes
        // cannot change how the rest of the line is read.
        if (auto found = placeholder_at(line, i); found && values_.count(found->first)) {
            out += placed(values_.at(found->first), quotes.in_string);
            i += found->second;
            continue;
        }
        quotes.step(line[i]);
        out += line[i++];
    }
    return out;
}

bool Captures::match(const std::string& shown, const std::string& actual) {
    std::vector<Piece> pieces;
    QuoteTracker quotes;
    // Joins neighbouring characters into one piece, so that match_from can search for a whole run
    // of text after a wildcard.
    const auto literal = [&](const std::string& text) {
        if (pieces.empty() || pieces.back().kind != Piece::Kind::Literal) pieces.push_back({});
        pieces.back().text += text;
    };
    for (std::size_t i = 0; i < shown.size();) {
        if (shown.compare(i, kEllipsis.size(), kEllipsis) == 0) {
            if (pieces.empty() || pieces.back().kind != Piece::Kind::Any)
                pieces.push_back({Piece::Kind::Any, {}, false});
            i += kEllipsis.size();
            continue;
        }
        if (auto found = placeholder_at(shown, i)) {
            // A name already known must match its earlier value, placed for this position; a new
            // name becomes a capture.
            if (values_.count(found->first)) literal(placed(values_.at(found->first), quotes.in_string));
            else pieces.push_back({Piece::Kind::Capture, found->first, quotes.in_string});
            i += found->second;
            continue;
        }
        quotes.step(shown[i]);
        literal(std::string(1, shown[i++]));
    }
    std::map<std::string, std::string> taken;
    // Values are stored only after the whole line fits, so a failed match leaves the known names
    // untouched.
    if (!match_from(pieces, 0, actual, 0, taken)) return false;
    for (const Piece& piece : pieces)
        if (piece.kind == Piece::Kind::Capture) values_[piece.text] = {taken[piece.text], piece.in_string};
    return true;
}

bool match_lines(Captures& captures, const std::vector<std::string>& shown, const std::vector<std::string>& actual) {
    // Lines are few: plain backtracking over the `…` lines.
    std::function<bool(std::size_t, std::size_t, Captures)> from = [&](std::size_t s, std::size_t a, Captures c) {
        if (s == shown.size()) {
            if (a != actual.size()) return false;
            captures = std::move(c);
            return true;
        }
        if (trim_right(shown[s]) == kEllipsis) {
            // Starts with zero skipped lines: for `a`, `…`, `d` against `a`, `b`, `c`, `d` it
            // tries `d` at b and c before it fits at the last line.
            for (std::size_t next = a; next <= actual.size(); ++next)
                if (from(s + 1, next, c)) return true;
            return false;
        }
        if (a == actual.size() || !c.match(trim_right(shown[s]), trim_right(actual[a]))) return false;
        return from(s + 1, a + 1, std::move(c));
    };
    return from(0, 0, captures);
}

}  // namespace glowmere::test::readme
