/*
 * Parses JSON text into a document tree by walking it twice with the same grammar code. parse()
 * first runs check() with null nodes, which finds faults, records the element counts and adds up
 * the arena words. It then creates a Document of that size, and build() repeats the walk over the
 * document's own text, placing nodes by the recorded counts. Both walks must meet containers and
 * escaped strings in the same way, or the counts and words no longer fit the arena. The document
 * is published last, and the returned Value takes its first reference.
 */
#include "json/reader.hpp"

#include <new>
#include <vector>

#include "json/document.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace glowmere::json {
namespace {

// Bytes that end the fast scan of a string body: quote, backslash, controls,
// and every non-ASCII byte (checked as UTF-8 on the slow path).
constexpr std::array<bool, 256> make_string_stops() {
    // The table is indexed by unsigned byte. 0x7F is not a stop, since JSON lets it stand
    // unescaped in a string.
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    for (int c = 0x80; c < 0x100; ++c) t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}
constexpr std::array<bool, 256> kStringStop = make_string_stops();

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Not a hex digit; parse_hex4 turns this into an error.
    return -1;
}

// Where a string with escapes is decoded to: the arena (second pass), or
// nowhere, only counting its length (first pass).
struct TextSink {
    char* out = nullptr;
    std::size_t size = 0;
    void put(char c) {
        // Without a target the size still grows, so both passes arrive at the same length for the
        // same string.
        if (out) out[size] = c;
        ++size;
    }
    void put(const char* p, std::size_t n) {
        if (out && n) std::memcpy(out + size, p, n);
        size += n;
    }
    // Splits a code point into a lead byte and groups of 6 bits: U+20AC becomes E2 82 AC.
    // Surrogates would be encoded like other values here, so escape() joins or refuses them
    // beforehand.
    void put_utf8(std::uint32_t cp) {
        if (cp < 0x80) {
            put(static_cast<char>(cp));
        } else if (cp < 0x800) {
            put(static_cast<char>(0xC0 | (cp >> 6)));
            put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            put(static_cast<char>(0xE0 | (cp >> 12)));
            put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            put(static_cast<char>(0xF0 | (cp >> 18)));
            put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            put(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
};

// 8-byte words holding `bytes`.
constexpr std::size_t words_for(std::size_t bytes) { return (bytes + 7) / 8; }
// Counted in 8-byte words: with the node sizes given in json/document.hpp, a value takes 2 and a
// member 4.
constexpr std::size_t kValueWords = sizeof(Value) / 8;
constexpr std::size_t kMemberWords = sizeof(Member) / 8;
constexpr std::size_t kHeaderWords = 1;  // a Block or a DecodedText

// Elements and decoded bytes start right behind their header, so its size must agree with
// kHeaderWords.
static_assert(sizeof(detail::Block) == 8 && sizeof(detail::DecodedText) == 8);

}  // namespace

// Recursive descent over the text, twice. The first pass checks the whole
// text, reports the first fault with its position, and counts what the tree
// needs: the elements of every array and object (in the order they open) and
// the arena words. The second pass runs over the document's copy of the text
// and fills the arena, which therefore is allocated once at its final size.
// Functions return false after recording the first fault in err_.
class Parser {
public:
    // First pass.
    Parser(std::string_view text, std::vector<std::uint32_t>& counts)
        : base_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          line_start_(text.data()),
          counts_(counts) {}
    // Second pass, into `doc`.
    Parser(detail::Document& doc, std::vector<std::uint32_t>& counts)
        : base_(doc.text().data()),
          p_(base_),
          end_(base_ + doc.text().size()),
          line_start_(base_),
          counts_(counts),
          arena_(doc.arena()) {}

    // First pass: the arena words the document needs.
    Result<std::size_t> check() {
        // For the text [1,2] the sum is 2 for the root, 1 for the block and 2 for each element, 7
        // words in all.
        words_ = kValueWords;  // the root
        if (!parse_value(nullptr)) return util::Err(std::move(err_));
        skip_ws();
        // parse_value stops behind the first complete value, so a text such as "1 2" is caught by
        // this test.
        if (p_ != end_) return fail("trailing characters", at(p_));
        return words_;
    }

    // The document's root, taking the document's first reference.
    static Value root_of(detail::Document* doc) {
        // This handle lives outside the arena. It takes over the count of 1 that a Document starts
        // with, so there is no retain(); a second call for the same document would leave it one
        // reference short.
        Value root;
        root.kind_ = doc->root().kind_;
        root.form_ = Value::Form::Shared;
        root.a_ = 0;
        root.p_.doc = doc;
        return root;
    }

    // Second pass: fills the arena, root first.
    Status build() {
        // The root takes the first words of the arena, where Document::root() looks for it.
        // Starting words_ behind it keeps later blocks from overwriting it.
        words_ = kValueWords;
        Value* root = new (arena_) Value();
        if (!parse_value(root)) return util::Err(std::move(err_));
        return ok();
    }

private:
    const char* base_;
    const char* p_;
    const char* end_;
    // Moves together with line_ in skip_ws; columns are measured from here.
    const char* line_start_;
    std::uint32_t line_ = 1;
    // Number of arrays and objects open around p_. It is not wound back after a fault, because the
    // parse ends there.
    int depth_ = 0;
    Error err_;
    std::vector<std::uint32_t>& counts_;  // elements per array/object, in opening order
    std::size_t next_container_ = 0;      // second pass: index into counts_
    std::uint64_t* arena_ = nullptr;      // second pass only
    std::size_t words_ = 0;               // first pass: words needed; second: words used

    bool building() const { return arena_ != nullptr; }

    // Caps a column at the largest 32-bit number instead of letting it wrap around.
    static std::uint32_t clamp32(std::ptrdiff_t n) {
        return n > static_cast<std::ptrdiff_t>(std::numeric_limits<std::uint32_t>::max())
                   ? std::numeric_limits<std::uint32_t>::max()
                   : static_cast<std::uint32_t>(n);
    }
    // The byte at q (1-based column); q lies on the current line.
    Position at(const char* q) const { return {line_, clamp32(q - line_start_ + 1)}; }
    // One less than at(end_) would give, because at the end of input the column is the length of
    // the last line: 3 for "[1,".
    Position eof_position() const { return {line_, clamp32(end_ - line_start_)}; }
    // Fits 32 bits because parse() refuses longer texts.
    std::uint32_t offset(const char* q) const { return static_cast<std::uint32_t>(q - base_); }

    // Returns false so that callers can record a fault and leave in one statement.
    bool error(const char* message, Position where) {
        err_.message = message;
        err_.position = where;
        return false;
    }
    bool eof(const char* message) { return error(message, eof_position()); }

    // Second pass: a node of `kind` starting at `begin`.
    static void start_node(Value* v, Kind kind, std::uint32_t begin) {
        v->kind_ = kind;
        v->form_ = Value::Form::Parsed;
        v->flags_ = 0;
        v->a_ = begin;
        v->p_.u = 0;
    }
    // Second pass: `words` fresh words of the arena.
    std::uint64_t* take_words(std::size_t words) {
        // Relies on the first pass having counted the same requests. The words come uninitialised,
        // so callers construct their objects in them.
        std::uint64_t* taken = arena_ + words_;
        words_ += words;
        return taken;
    }

    void skip_ws() {
        while (p_ != end_) {
            const char c = *p_;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p_;
            } else if (c == '\n') {
                ++p_;
                ++line_;
                // Raw line feeds inside strings are refused as control characters, so lines
                // advance nowhere but here.
                line_start_ = p_;
            } else {
                break;
            }
        }
    }

    // A null v means the first pass: the same checks run, but no node is written.
    bool parse_value(Value* v) {
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a value");
        switch (*p_) {
            case '{': return parse_object(v);
            case '[': return parse_array(v);
            case '"': return parse_string(v);
            case 't': return parse_literal(v, "true", Kind::Bool, true);
            case 'f': return parse_literal(v, "false", Kind::Bool, false);
            case 'n': return parse_literal(v, "null", Kind::Null, false);
            default:
                if (*p_ == '-' || util::is_ascii_digit(*p_)) return parse_number(v);
                return error("expected value", at(p_));
        }
    }

    bool parse_literal(Value* v, std::string_view word, Kind kind, bool b) {
        const char* begin = p_;
        for (char expected : word) {
            if (p_ == end_) return eof("EOF while parsing a value");
            // Points at the first byte that differs: column 3 for "trve". Whatever follows a
            // complete word is left to the caller, so "truex" is refused there.
            if (*p_ != expected) return error("expected ident", at(p_));
            ++p_;
        }
        if (v) {
            start_node(v, kind, offset(begin));
            v->p_.b = b;
        }
        return true;
    }

    bool need_digit() {
        if (p_ == end_) return eof("EOF while parsing a value");
        if (!util::is_ascii_digit(*p_)) return error("invalid number", at(p_));
        return true;
    }

    bool parse_number(Value* v) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (!need_digit()) return false;
        const char* int_start = p_;
        if (*p_ == '0') {
            ++p_;
            // A leading zero must stand alone before the point or exponent: 012 is refused at
            // column 2, while 0, 0.5 and 0e1 go on.
            if (p_ != end_ && util::is_ascii_digit(*p_)) return error("invalid number", at(p_));
        } else {
            while (p_ != end_ && util::is_ascii_digit(*p_)) ++p_;
        }
        const char* int_end = p_;
        bool is_float = false;
        if (p_ != end_ && *p_ == '.') {
            is_float = true;
            ++p_;
            if (!need_digit()) return false;
            while (p_ != end_ && util::is_ascii_digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            is_float = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!need_digit()) return false;
            while (p_ != end_ && util::is_ascii_digit(*p_)) ++p_;
        }

        if (!is_float) {
            std::uint64_t magnitude = 0;
            bool overflow = false;
            for (const char* q = int_start; q != int_end; ++q) {
                const auto digit = static_cast<std::uint64_t>(*q - '0');
                // Stops at the first step that leaves 64 bits: 18446744073709551615 is still an
                // integer, 18446744073709551616 goes on to the float path.
                if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
                    __builtin_add_overflow(magnitude, digit, &magnitude)) {
                    overflow = true;
                    break;
                }
            }
            constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
            // Negative integers reach down to -2^63, so -9223372036854775809 is read as a float as
            // well.
            if (!overflow && (!negative || magnitude <= kMinMagnitude)) {
                if (v) {
                    start_node(v, Kind::Integer, offset(start));
                    if (negative && magnitude != 0) {
                        v->flags_ = Value::kNegative;
                        // 2^63 does not fit a signed 64-bit integer, so the lowest value cannot be
                        // made by negation.
                        v->p_.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                             : -static_cast<std::int64_t>(magnitude);
                    } else {
                        v->p_.u = magnitude;  // -0 is the integer 0
                    }
                }
                return true;
            }
            // Beyond both integer ranges: read as a float.
        }
        double d = 0.0;
        // The syntax was checked above, so from_chars should use up the text exactly to p_. An
        // out-of-range result leaves d unchanged and does not tell too large from too small, which
        // is why exceeds_one decides.
        const auto res = std::from_chars(start, p_, d);
        if (res.ec == std::errc::result_out_of_range) {
            // Tiny magnitudes become zero; huge ones are refused.
            if (exceeds_one(int_start, int_end)) return error("number out of range", at(p_ - 1));
            d = negative ? -0.0 : 0.0;
        } else if (res.ec != std::errc() || res.ptr != p_) {
            return error("invalid number", at(start));
        }
        if (v) {
            start_node(v, Kind::Float, offset(start));
            v->p_.d = d;
        }
        return true;
    }

    // For an out-of-range float: does the number lie above 1 in magnitude?
    // Decided from the decimal exponent (integer digits + exponent).
    bool exceeds_one(const char* int_start, const char* int_end) const {
        // For 1e400 the sum is 1 + 400, above 0, so the number is refused. For 0.001e-400 it is -2
        // - 400, so the number becomes zero.
        long long digits = 0;
        const char* q = int_start;
        while (q != int_end && *q == '0') ++q;
        digits = int_end - q;
        const char* r = int_end;
        // Without integer digits, each zero right after the point moves the first nonzero digit
        // one place further down.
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
                // Digits are ignored once the value has reached 1000000000, so a very long
                // exponent cannot overflow.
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
                // Moves to the wrong digit, so that the column names it and not the backslash.
                p_ += i;
                return error("invalid escape", at(p_));
            }
            v = (v << 4) | static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        out = v;
        return true;
    }

    // p_ stands on the opening quote; on success it stands after the closing
    // one. A string without escapes stays a view of the text; one with
    // escapes is decoded into the arena (first pass: its size is counted).
    bool parse_string(Value* v) {
        const char* open = p_++;
        // Plain part: bytes that stand for themselves.
        for (;;) {
            while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
            if (p_ == end_) return eof("EOF while parsing a string");
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                if (v) {
                    start_node(v, Kind::String, 0);
                    // The view points into the document's own text and lives as long as the
                    // document. For strings a_ holds the length, not the start: with the quotes at
                    // offsets 4 and 8 it is 3.
                    v->p_.text = open + 1;
                    v->a_ = offset(p_) - offset(open) - 1;
                }
                ++p_;
                return true;
            }
            if (c == '\\') break;
            // Well-formed non-ASCII text stays in the plain part, so it alone causes no decoded
            // copy.
            if (!utf8_char()) return false;
        }
        // An escape: from here on the text is decoded.
        TextSink sink;
        detail::DecodedText* header = nullptr;
        if (v) {
            // The header goes at the next free word without take_words, because the length is
            // known only at the closing quote. Nothing else takes words until then, and words_ is
            // moved on at the end.
            header = new (arena_ + words_) detail::DecodedText{0, 0};
            sink.out = reinterpret_cast<char*>(header + 1);
        }
        // The part before the first escape has been checked already and is taken over in one
        // piece, without the opening quote.
        sink.put(open + 1, static_cast<std::size_t>(p_ - open - 1));
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
            sink.put(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return eof("EOF while parsing a string");
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                break;
            }
            if (c == '\\') {
                if (!escape(sink)) return false;
                continue;
            }
            const char* ch = p_;
            if (!utf8_char()) return false;
            sink.put(ch, static_cast<std::size_t>(p_ - ch));
        }
        // Both passes must get the same number here. The string "a\nb" decodes to 3 bytes, which
        // gives 1 + 1 words.
        const std::size_t words = kHeaderWords + words_for(sink.size);
        if (v) {
            // The node's text pointer now leads into the arena, so the header keeps the string's
            // place in the source.
            header->begin = offset(open);
            header->length = static_cast<std::uint32_t>(sink.size);
            start_node(v, Kind::String, 0);
            v->flags_ = Value::kDecoded;
            v->p_.text = sink.out;
            v->a_ = header->length;
        }
        words_ += words;
        return true;
    }

    // A control character or a non-ASCII byte inside a string: refused, or
    // passed over as one well-formed UTF-8 sequence.
    bool utf8_char() {
        if (static_cast<unsigned char>(*p_) < 0x20)
            return error("control character (\\u0000-\\u001F) found while parsing a string", at(p_));
        // A length of 0 means a malformed sequence; otherwise the whole sequence is stepped over
        // at once.
        const std::size_t n = util::utf8_sequence_length(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
        if (n == 0) return error("invalid unicode code point", at(p_));
        p_ += n;
        return true;
    }

    // p_ stands on a backslash.
    bool escape(TextSink& sink) {
        ++p_;
        if (p_ == end_) return eof("EOF while parsing a string");
        const char e = *p_++;
        switch (e) {
            case '"': sink.put('"'); break;
            case '\\': sink.put('\\'); break;
            case '/': sink.put('/'); break;
            case 'b': sink.put('\b'); break;
            case 'f': sink.put('\f'); break;
            case 'n': sink.put('\n'); break;
            case 'r': sink.put('\r'); break;
            case 't': sink.put('\t'); break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!parse_hex4(cp)) return false;
                // The second half of a surrogate pair cannot come first. The fault is placed at
                // the last hex digit.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone leading surrogate in hex escape", at(p_ - 1));
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (p_ == end_) return eof("EOF while parsing a string");
                    if (*p_ != '\\') return error("unexpected end of hex escape", at(p_));
                    ++p_;
                    if (p_ == end_) return eof("EOF while parsing a string");
                    if (*p_ != 'u') return error("unexpected end of hex escape", at(p_));
                    ++p_;
                    std::uint32_t low = 0;
                    if (!parse_hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape", at(p_ - 1));
                    // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                sink.put_utf8(cp);
                break;
            }
            // p_ has already moved past the letter, so the fault lies one byte back.
            default: return error("invalid escape", at(p_ - 1));
        }
        return true;
    }

    bool enter(const char* bracket) {
        // The depth is raised before the test, so a nesting of exactly kMaxDepth still passes. The
        // limit also bounds the recursion, and with it the stack this parser uses.
        if (++depth_ > kMaxDepth) return error("recursion limit exceeded", at(bracket));
        return true;
    }

    // Opens an array or object of `element_words` per element: first pass,
    // a count slot to fill at its end; second pass, its block in the arena.
    detail::Block* open_container(Value* v, Kind kind, std::size_t element_words, std::size_t& slot) {
        if (!v) {
            // The slot is reserved at the opening bracket although its count is known only at the
            // closing one. [[1],2] thus gives the counts 2 and 1, outer array first, which is the
            // order in which the second pass asks for them.
            slot = counts_.size();
            counts_.push_back(0);
            return nullptr;
        }
        const std::uint32_t count = counts_[next_container_++];
        // Room for the whole container is taken before its first element is parsed, so the
        // elements lie side by side and nested blocks come behind them.
        auto* block = new (take_words(kHeaderWords + count * element_words)) detail::Block{count, 0};
        start_node(v, kind, offset(p_));
        v->p_.block = block;
        return block;
    }
    void close_container(detail::Block* block, std::size_t slot, std::uint32_t count, std::size_t element_words) {
        if (block) {
            // p_ must still stand on the closing bracket here; callers step over it afterwards.
            block->end = offset(p_);
            return;
        }
        counts_[slot] = count;
        words_ += kHeaderWords + count * element_words;
    }

    bool parse_array(Value* v) {
        if (!enter(p_)) return false;
        std::size_t slot = 0;
        detail::Block* block = open_container(v, Kind::Array, kValueWords, slot);
        Value* items = block ? reinterpret_cast<Value*>(block + 1) : nullptr;
        ++p_;
        std::uint32_t count = 0;
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a list");
        if (*p_ != ']') {
            for (;;) {
                // The element is constructed in the raw arena words before parse_value fills it
                // in.
                Value* item = items ? new (items + count) Value() : nullptr;
                ++count;
                if (!parse_value(item)) return false;
                skip_ws();
                if (p_ == end_) return eof("EOF while parsing a list");
                if (*p_ == ']') break;
                if (*p_ != ',') return error("expected `,` or `]`", at(p_));
                ++p_;
                skip_ws();
                // After a comma a value is due, so the end of input is reported as a missing value
                // and not as an unfinished list.
                if (p_ == end_) return eof("EOF while parsing a value");
                if (*p_ == ']') return error("trailing comma", at(p_));
            }
        }
        close_container(block, slot, count, kValueWords);
        ++p_;
        --depth_;
        return true;
    }

    bool parse_object(Value* v) {
        if (!enter(p_)) return false;
        std::size_t slot = 0;
        detail::Block* block = open_container(v, Kind::Object, kMemberWords, slot);
        Member* members = block ? reinterpret_cast<Member*>(block + 1) : nullptr;
        ++p_;
        std::uint32_t count = 0;
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing an object");
        if (*p_ != '}') {
            for (;;) {
                // This test also ensures that parse_string starts on a quote, as it requires.
                if (*p_ != '"') return error("key must be a string", at(p_));
                Member* m = members ? new (members + count) Member() : nullptr;
                ++count;
                // Keys go through the same string code as values, escapes included. Repeated keys
                // are not looked for: each gets a member of its own, in text order.
                if (!parse_string(m ? &m->key.text_ : nullptr)) return false;
                skip_ws();
                if (p_ == end_) return eof("EOF while parsing an object");
                if (*p_ != ':') return error("expected `:`", at(p_));
                ++p_;
                if (!parse_value(m ? &m->value : nullptr)) return false;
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
        close_container(block, slot, count, kMemberWords);
        ++p_;
        --depth_;
        return true;
    }

    // The counterpart of error() for check(), which returns a Result and not a bool.
    Result<std::size_t> fail(const char* message, Position where) { return util::Err(Error{message, where}); }
};

Result<Value> parse(std::string_view text) {
    // Offsets are 32-bit; every file the program reads is capped far below.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        return util::Err(Error{"document larger than 4 GiB", Position{1, 0}});
    std::vector<std::uint32_t> counts;
    auto words = Parser(text, counts).check();
    if (!words) return util::Err(std::move(words).error());
    // The second pass has to read the document's copy of the text, because string nodes point into
    // it and the caller's text may be gone later.
    auto* doc = new detail::Document(text, *words);
    if (auto built = Parser(*doc, counts).build(); !built) {  // cannot happen: the text was checked
        // No Value refers to the document yet, so it is deleted directly; being unpublished, it
        // has no table entry to remove.
        delete doc;
        return util::Err(std::move(built).error());
    }
    counts = {};
    // The arena is registered before a Value leaves this function, since nodes reached from that
    // Value find their document through the table.
    doc->publish();
    return Parser::root_of(doc);
}

}  // namespace glowmere::json
