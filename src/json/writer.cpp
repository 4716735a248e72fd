/*
 * Appends JSON text to a string, compact or indented. Calls that write a key or value first pass
 * through before_value(), which decides from the stack of open levels and the after-key flag
 * whether a comma and line break are due. close() pops a level and writes its bracket. Whole trees
 * are written by recursion through the same calls, so both uses share one set of separators.
 * Callers must pair each begin with its end and, inside an object, call key() before each value.
 */
#include "json/writer.hpp"

#include <algorithm>

#include "json/number_format.hpp"

namespace glowmere::json {

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the pending unescaped run
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up also pass unchanged, so UTF-8 sequences are copied as they are,
        // without being checked.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Flushes the plain bytes before the escape and restarts the run after it. For a, newline,
        // b this writes a, then the escape, and b is left for the append after the loop.
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                out.append("\\u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// A negative depth counts as 0. The depth shifts only lines begun by newline(), so the opening
// bracket is not indented: with depth 1, members stand at 4 spaces and the closing bracket at 2.
Writer::Writer(std::string& out, Layout layout, int depth)
    : out_(out), layout_(layout), base_depth_(depth > 0 ? static_cast<std::size_t>(depth) : 0) {}

void Writer::newline(std::size_t depth) {
    out_.push_back('\n');
    out_.append(2 * depth, ' ');
}

// Separator and line break before a value (or before a key in an object).
void Writer::before_value() {
    // key() has already written the comma and line break for this member, so its value follows on
    // the same line.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    level.empty = false;
    if (layout_ == Layout::Indented) newline(base_depth_ + levels_.size());
}

void Writer::close(char bracket) {
    if (levels_.empty()) return;  // unbalanced end_*: nothing open to close
    // Read before the pop removes the level. An empty container closes on its own line as [] or
    // {}; otherwise the bracket goes on a new line at the parent's depth.
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty && layout_ == Layout::Indented) newline(base_depth_ + levels_.size());
    out_.push_back(bracket);
}

Writer& Writer::begin_object() {
    // Must run before the new level is pushed, because the comma belongs to the enclosing level.
    before_value();
    out_.push_back('{');
    levels_.push_back({});
    return *this;
}

Writer& Writer::end_object() {
    close('}');
    return *this;
}

Writer& Writer::begin_array() {
    before_value();
    out_.push_back('[');
    levels_.push_back({});
    return *this;
}

Writer& Writer::end_array() {
    close(']');
    return *this;
}

Writer& Writer::key(std::string_view k) {
    before_value();
    append_quoted(out_, k);
    out_.append(layout_ == Layout::Indented ? ": " : ":");
    after_key_ = true;
    return *this;
}

Writer& Writer::null() {
    before_value();
    out_.append("null");
    return *this;
}

Writer& Writer::boolean(bool b) {
    before_value();
    out_.append(b ? "true" : "false");
    return *this;
}

Writer& Writer::integer(std::int64_t i) {
    before_value();
    append_i64(out_, i);
    return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t u) {
    before_value();
    append_u64(out_, u);
    return *this;
}

Writer& Writer::f64(double d) {
    before_value();
    append_f64(out_, d);
    return *this;
}

Writer& Writer::f32(float f) {
    before_value();
    append_f32(out_, f);
    return *this;
}

Writer& Writer::string(std::string_view s) {
    before_value();
    append_quoted(out_, s);
    return *this;
}

Writer& Writer::value(const Value& v) {
    switch (v.kind()) {
        case Kind::Null: return null();
        case Kind::Bool: return boolean(v.as_bool());
        case Kind::Integer:
            // The sign picks the accessor that is sure to hold a value: a negative fits i64, and
            // any other integer fits u64, up to 2^64-1. Numbers are written from their value, not
            // from number_text().
            if (v.is_negative_integer()) return integer(*v.as_i64());
            return unsigned_integer(*v.as_u64());
        case Kind::Float: return f64(v.as_f64());
        case Kind::String: return string(v.as_string());
        case Kind::Array:
            begin_array();
            for (const Value& item : v.items()) value(item);
            return end_array();
        case Kind::Object: {
            // Generic values list their keys in byte order, each key once: a
            // key repeated in a parsed tree keeps its last value, as a map
            // read from that text would. Members lie in one vector, so their
            // addresses give the text order among equal keys.
            std::vector<const Member*> sorted;
            sorted.reserve(v.members().size());
            for (const Member& m : v.members()) sorted.push_back(&m);
            std::sort(sorted.begin(), sorted.end(), [](const Member* a, const Member* b) {
                const int c = a->key.compare(b->key);
                return c != 0 ? c < 0 : a < b;
            });
            begin_object();
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                // Skips all but the last of equal keys. {"b":1,"a":2,"b":3} sorts to a, b with 1,
                // b with 3, and is written as {"a":2,"b":3}.
                if (i + 1 < sorted.size() && sorted[i + 1]->key == sorted[i]->key) continue;
                key(sorted[i]->key);
                value(sorted[i]->value);
            }
            return end_object();
        }
    }
    return *this;
}

std::string to_text(const Value& v, Layout layout) {
    std::string out;
    // The writer appends straight to out, so the text is complete once value() returns.
    Writer(out, layout).value(v);
    return out;
}

}  // namespace glowmere::json
