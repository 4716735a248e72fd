/*
 * Recovers an id from request text that did not parse as a whole. A single cursor, `pos_`, moves
 * forward through the top-level object; the skip functions step over keys and values without
 * building them, and of the values only the id's is parsed. In `{"n":1e999,"id":7}` the scan
 * passes `1e999` as plain characters and returns `7`. Nothing after the id is looked at.
 */
#include "platform/request_id.hpp"

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace glowmere::platform {
namespace {

// A forward-only scan over the members of one object. Values are only
// delimited here; the one that matters is read by the real JSON reader.
class MemberScanner {
public:
    explicit MemberScanner(std::string_view text) : text_(text) {}

    std::optional<std::string> find_id() {
        skip_space();
        if (!take('{')) return std::nullopt;
        skip_space();
        if (take('}')) return std::nullopt;
        for (;;) {
            skip_space();
            const std::size_t key_begin = pos_;
            if (!skip_string()) return std::nullopt;
            // Both quotes are part of `key_text`, so it can be compared raw or handed to the
            // reader as a JSON string.
            const std::string_view key_text = text_.substr(key_begin, pos_ - key_begin);
            skip_space();
            if (!take(':')) return std::nullopt;
            skip_space();
            const std::size_t value_begin = pos_;
            if (!skip_value(0)) return std::nullopt;
            if (is_id(key_text)) {
                auto value = json::parse(text_.substr(value_begin, pos_ - value_begin));
                // A first id that does not parse ends the search; a later duplicate is not tried.
                if (!value) return std::nullopt;
                return json::to_text(*value, json::Layout::Compact);
            }
            skip_space();
            // Anything but a comma, the closing brace included, means there is no further member
            // to look at.
            if (!take(',')) return std::nullopt;
        }
    }

private:
    static bool is_id(std::string_view key_text) {
        if (key_text == "\"id\"") return true;
        if (key_text.find('\\') == std::string_view::npos) return false;
        auto key = json::parse(key_text);  // an escaped spelling of "id"
        return key && key->is_string() && key->as_string() == "id";
    }

    bool at_end() const { return pos_ >= text_.size(); }
    // Callers check `at_end()` first; there is no bounds check here.
    char peek() const { return text_[pos_]; }
    bool take(char c) {
        if (at_end() || peek() != c) return false;
        ++pos_;
        return true;
    }
    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }
    bool skip_string() {
        if (!take('"')) return false;
        while (!at_end()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (at_end()) return false;
                // The escaped character is passed over unseen, so the quote in `\"` does not end
                // the string.
                ++pos_;
            }
        }
        return false;
    }
    bool skip_value(int depth) {
        if (at_end()) return false;
        const char c = peek();
        if (c == '"') return skip_string();
        if (c == '{' || c == '[') {
            // Bounds the recursion, so deeply nested input cannot exhaust the stack.
            if (depth >= json::kMaxDepth) return false;
            const char close = c == '{' ? '}' : ']';
            ++pos_;
            skip_space();
            if (take(close)) return true;
            for (;;) {
                skip_space();
                if (c == '{') {
                    if (!skip_string()) return false;
                    skip_space();
                    if (!take(':')) return false;
                    skip_space();
                }
                if (!skip_value(depth + 1)) return false;
                skip_space();
                if (take(close)) return true;
                if (!take(',')) return false;
            }
        }
        // A scalar runs to the next delimiter; the reader judges it.
        const std::size_t begin = pos_;
        while (!at_end()) {
            const char d = peek();
            if (d == ',' || d == '}' || d == ']' || d == ' ' || d == '\t' || d == '\n' || d == '\r') break;
            ++pos_;
        }
        // `{"id":12` could be the start of 123, so it yields no id.
        return pos_ > begin && !at_end();  // a scalar cut by the end is not whole
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> salvage_request_id(std::string_view text) { return MemberScanner(text).find_id(); }

}  // namespace glowmere::platform
