#include "json/reader.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace glowmere::json {
namespace {

// Bytes that end the fast scan of a string body: quote, backslash, controls,
// and every non-ASCII byte (checked as UTF-8 on the slow path).
constexpr std::array<bool, 256> make_string_stops() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    for (int c = 0x80; c < 0x100; ++c) t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}
constexpr std::array<bool, 256> kStringStop = make_string_stops();

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the well-formed UTF-8 sequence at p (0 if ill-formed).
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

// Recursive descent over the text. Functions return false after recording
// the first fault in err_.
class Parser {
public:
    explicit Parser(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()), line_start_(text.data()) {}

    Result<Value> run() {
        Value root;
        if (!parse_value(root)) return util::Err(std::move(err_));
        skip_ws();
        if (p_ != end_) return fail("trailing characters", at(p_));
        return root;
    }

private:
    const char* p_;
    const char* end_;
    const char* line_start_;
    std::uint32_t line_ = 1;
    int depth_ = 0;
    Error err_;

    static std::uint32_t clamp32(std::ptrdiff_t n) {
        return n > static_cast<std::ptrdiff_t>(std::numeric_limits<std::uint32_t>::max())
                   ? std::numeric_limits<std::uint32_t>::max()
                   : static_cast<std::uint32_t>(n);
    }
    // The byte at q (1-based column); q lies on the current line.
    Position at(const char* q) const { return {line_, clamp32(q - line_start_ + 1)}; }
    Position eof_position() const { return {line_, clamp32(end_ - line_start_)}; }

    bool error(const char* message, Position where) {
        err_.message = message;
        err_.position = where;
        return false;
    }
    bool eof(const char* message) { return error(message, eof_position()); }

    void skip_ws() {
        while (p_ != end_) {
            const char c = *p_;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p_;
            } else if (c == '\n') {
                ++p_;
                ++line_;
                line_start_ = p_;
            } else {
                break;
            }
        }
    }

    bool parse_value(Value& v) {
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a value");
        switch (*p_) {
            case '{': return parse_object(v);
            case '[': return parse_array(v);
            case '"': {
                const Position begin = at(p_);
                v.kind_ = Kind::String;
                auto& s = v.heavy_.emplace<std::string>();
                if (!parse_string(s)) return false;
                v.set_span(begin, at(p_ - 1));
                return true;
            }
            case 't': return parse_literal(v, "true", Kind::Bool, true);
            case 'f': return parse_literal(v, "false", Kind::Bool, false);
            case 'n': return parse_literal(v, "null", Kind::Null, false);
            default:
                if (*p_ == '-' || is_digit(*p_)) return parse_number(v);
                return error("expected value", at(p_));
        }
    }

    bool parse_literal(Value& v, std::string_view word, Kind kind, bool b) {
        const Position begin = at(p_);
        for (char expected : word) {
            if (p_ == end_) return eof("EOF while parsing a value");
            if (*p_ != expected) return error("expected ident", at(p_));
            ++p_;
        }
        v.kind_ = kind;
        v.scalar_.b = b;
        v.set_span(begin, at(p_ - 1));
        return true;
    }

    bool need_digit() {
        if (p_ == end_) return eof("EOF while parsing a value");
        if (!is_digit(*p_)) return error("invalid number", at(p_));
        return true;
    }

    bool parse_number(Value& v) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (!need_digit()) return false;
        const char* int_start = p_;
        if (*p_ == '0') {
            ++p_;
            if (p_ != end_ && is_digit(*p_)) return error("invalid number", at(p_));
        } else {
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        const char* int_end = p_;
        bool is_float = false;
        if (p_ != end_ && *p_ == '.') {
            is_float = true;
            ++p_;
            if (!need_digit()) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            is_float = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!need_digit()) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        v.set_span(at(start), at(p_ - 1));
        v.heavy_.emplace<std::string>(start, static_cast<std::size_t>(p_ - start));

        if (!is_float) {
            std::uint64_t magnitude = 0;
            bool overflow = false;
            for (const char* q = int_start; q != int_end; ++q) {
                const auto digit = static_cast<std::uint64_t>(*q - '0');
                if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
                    __builtin_add_overflow(magnitude, digit, &magnitude)) {
                    overflow = true;
                    break;
                }
            }
            constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
            if (!overflow && (!negative || magnitude <= kMinMagnitude)) {
                v.kind_ = Kind::Integer;
                if (negative && magnitude != 0) {
                    v.negative_ = true;
                    v.scalar_.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                             : -static_cast<std::int64_t>(magnitude);
                } else {
                    v.scalar_.u = magnitude;  // -0 is the integer 0
                }
                return true;
            }
            // Beyond both integer ranges: read as a float.
        }
        double d = 0.0;
        const auto res = std::from_chars(start, p_, d);
        if (res.ec == std::errc::result_out_of_range) {
            // Tiny magnitudes become zero; huge ones are refused.
            if (exceeds_one(int_start, int_end)) return error("number out of range", at(p_ - 1));
            d = negative ? -0.0 : 0.0;
        } else if (res.ec != std::errc() || res.ptr != p_) {
            return error("invalid number", at(start));
        }
        v.kind_ = Kind::Float;
        v.scalar_.d = d;
        return true;
    }

    // For an out-of-range float: does the number lie above 1 in magnitude?
    // Decided from the decimal exponent (integer digits + exponent).
    bool exceeds_one(const char* int_start, const char* int_end) const {
        long long digits = 0;
        const char* q = int_start;
        while (q != int_end && *q == '0') ++q;
        digits = int_end - q;
        const char* r = int_end;
        if (digits == 0 && r != p_ && *r == '.') {
            ++r;
            while (r != p_ && *r == '0') {
                --digits;
                ++r;
            }
        }
        const char* e = int_end;
        while (e != p_ && *e != 'e' && *e != 'E') ++e;
        long long exponent = 0;
        if (e != p_) {
            ++e;
            bool neg = false;
            if (*e == '+' || *e == '-') neg = *e++ == '-';
            for (; e != p_; ++e) {
                if (exponent < 1000000000LL) exponent = exponent * 10 + (*e - '0');
            }
            if (neg) exponent = -exponent;
        }
        return digits + exponent > 0;
    }

    bool parse_hex4(std::uint32_t& out) {
        if (end_ - p_ < 4) {
            p_ = end_;
            return eof("EOF while parsing a string");
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex_value(p_[i]);
            if (h < 0) {
                p_ += i;
                return error("invalid escape", at(p_));
            }
            v = (v << 4) | static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        out = v;
        return true;
    }

    // p_ stands on the opening quote; on success it stands after the closing one.
    bool parse_string(std::string& out) {
        ++p_;
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return eof("EOF while parsing a string");
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (p_ == end_) return eof("EOF while parsing a string");
                const char e = *p_++;
                switch (e) {
                    case '"': out.push_back('"'); break;
                    case '\\': out.push_back('\\'); break;
                    case '/': out.push_back('/'); break;
                    case 'b': out.push_back('\b'); break;
                    case 'f': out.push_back('\f'); break;
                    case 'n': out.push_back('\n'); break;
                    case 'r': out.push_back('\r'); break;
                    case 't': out.push_back('\t'); break;
                    case 'u': {
                        std::uint32_t cp = 0;
                        if (!parse_hex4(cp)) return false;
                        if (cp >= 0xDC00 && cp <= 0xDFFF)
                            return error("lone leading surrogate in hex escape", at(p_ - 1));
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (p_ == end_) return eof("EOF while parsing a string");
                            if (*p_ != '\\') return error("unexpected end of hex escape", at(p_));
                            ++p_;
                            if (p_ == end_) return eof("EOF while parsing a string");
                            if (*p_ != 'u') return error("unexpected end of hex escape", at(p_));
                            ++p_;
                            std::uint32_t low = 0;
                            if (!parse_hex4(low)) return false;
                            if (low < 0xDC00 || low > 0xDFFF)
                                return error("lone leading surrogate in hex escape", at(p_ - 1));
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        }
                        append_utf8(out, cp);
                        break;
                    }
                    default: return error("invalid escape", at(p_ - 1));
                }
                continue;
            }
            if (c < 0x20) return error("control character (\\u0000-\\u001F) found while parsing a string", at(p_));
            const std::size_t n = utf8_sequence_length(reinterpret_cast<const unsigned char*>(p_),
                                                       reinterpret_cast<const unsigned char*>(end_));
            if (n == 0) return error("invalid unicode code point", at(p_));
            out.append(p_, n);
            p_ += n;
        }
    }

    bool enter(const char* bracket) {
        if (++depth_ > kMaxDepth) return error("recursion limit exceeded", at(bracket));
        return true;
    }

    bool parse_array(Value& v) {
        const Position begin = at(p_);
        if (!enter(p_)) return false;
        ++p_;
        v.kind_ = Kind::Array;
        auto& items = v.heavy_.emplace<Array>();
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a list");
        if (*p_ != ']') {
            for (;;) {
                items.emplace_back();
                if (!parse_value(items.back())) return false;
                skip_ws();
                if (p_ == end_) return eof("EOF while parsing a list");
                if (*p_ == ']') break;
                if (*p_ != ',') return error("expected `,` or `]`", at(p_));
                ++p_;
                skip_ws();
                if (p_ == end_) return eof("EOF while parsing a value");
                if (*p_ == ']') return error("trailing comma", at(p_));
            }
        }
        v.set_span(begin, at(p_));
        ++p_;
        --depth_;
        return true;
    }

    bool parse_object(Value& v) {
        const Position begin = at(p_);
        if (!enter(p_)) return false;
        ++p_;
        v.kind_ = Kind::Object;
        auto& members = v.heavy_.emplace<Object>();
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing an object");
        if (*p_ != '}') {
            for (;;) {
                if (*p_ != '"') return error("key must be a string", at(p_));
                members.emplace_back();
                Member& m = members.back();
                if (!parse_string(m.key)) return false;
                m.key_end = at(p_ - 1);
                skip_ws();
                if (p_ == end_) return eof("EOF while parsing an object");
                if (*p_ != ':') return error("expected `:`", at(p_));
                ++p_;
                if (!parse_value(m.value)) return false;
                skip_ws();
                if (p_ == end_) return eof("EOF while parsing an object");
                if (*p_ == '}') break;
                if (*p_ != ',') return error("expected `,` or `}`", at(p_));
                ++p_;
                skip_ws();
                if (p_ == end_) return eof("EOF while parsing a value");
                if (*p_ == '}') return error("trailing comma", at(p_));
            }
        }
        v.set_span(begin, at(p_));
        ++p_;
        --depth_;
        return true;
    }

    Result<Value> fail(const char* message, Position where) {
        return util::Err(Error{message, where});
    }
};

Result<Value> parse(std::string_view text) { return Parser(text).run(); }

}  // namespace glowmere::json
