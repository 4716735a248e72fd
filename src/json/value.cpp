/*
 * Carries out the life cycle, building and inspection of a JSON value that owns its data, is a
 * node in a document's arena, or is a counted reference to such a node. Readers of the payload go
 * through node() first, which turns a reference into the arena node, and then read either the
 * owned container or the arena block. Copying a node gives a counted reference, while changing a
 * container goes through make_built() first. Start and end positions are worked out from the node
 * and the document's text on request.
 */
#include "json/value.hpp"

#include <algorithm>
#include <limits>

#include "json/document.hpp"
#include "util/ascii.hpp"

namespace glowmere::json {

using detail::Block;
using detail::DecodedText;
using detail::Document;

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return "boolean";
        case Kind::Integer: return "integer";
        case Kind::Float: return "float";
        case Kind::String: return "string";
        case Kind::Array: return "array";
        case Kind::Object: return "object";
    }
    // Reached only by a Kind outside the named enumerators, such as one cast from a number.
    return "?";
}

// --- life cycle ---

void Value::release() noexcept {
    switch (form_) {
        case Form::Built:
            if (kind_ == Kind::String) delete p_.str;
            else if (kind_ == Kind::Array) delete p_.arr;
            else if (kind_ == Kind::Object) delete p_.obj;
            break;
        case Form::Shared: p_.doc->release(); break;
        case Form::Parsed: break;  // the arena owns it
    }
    // Back to a built null, so a second release, or the destructor after one, finds nothing to
    // free.
    kind_ = Kind::Null;
    form_ = Form::Built;
    flags_ = 0;
    a_ = 0;
    p_.u = 0;
}

// The target must own nothing yet, because its old payload is overwritten without being released.
// Both callers are constructors.
void Value::copy_from(const Value& other) {
    // Kind and flags are copied even for a shared value, so a kind test needs no trip to the node.
    kind_ = other.kind_;
    flags_ = other.flags_;
    spare_ = 0;
    switch (other.form_) {
        case Form::Built:
            form_ = Form::Built;
            a_ = 0;
            // A built container is copied element by element through the copy constructor: built
            // children are cloned, while parsed or shared ones only add a reference to their
            // document.
            if (kind_ == Kind::String) p_.str = new std::string(*other.p_.str);
            else if (kind_ == Kind::Array) p_.arr = new Array(*other.p_.arr);
            else if (kind_ == Kind::Object) p_.obj = new Object(*other.p_.obj);
            else p_ = other.p_;
            break;
        case Form::Shared:
            form_ = Form::Shared;
            a_ = other.a_;
            p_.doc = other.p_.doc;
            p_.doc->retain();
            break;
        case Form::Parsed: {
            // A node of a document: share the document.
            Document& doc = Document::owning(other);
            form_ = Form::Shared;
            // Here a_ changes meaning: in the node it is a byte offset or string length, in the
            // new value it is the place that node_at() looks up.
            a_ = doc.word_of(other);
            p_.doc = &doc;
            doc.retain();
            break;
        }
    }
}

Value::Value(const Value& other) { copy_from(other); }

Value::Value(Value&& other) noexcept {
    // A parsed node holds no reference of its own, so taking over its payload would leave a value
    // that does not keep the document alive. The source stays unchanged.
    if (other.form_ == Form::Parsed) {
        copy_from(other);  // arena nodes stay where they are
        return;
    }
    kind_ = other.kind_;
    form_ = other.form_;
    flags_ = other.flags_;
    spare_ = 0;
    a_ = other.a_;
    p_ = other.p_;
    // The payload, and with it any reference to a document, now belongs to this value. The source
    // must become a built null, or its destructor would release the same thing again.
    other.kind_ = Kind::Null;
    other.form_ = Form::Built;
    other.flags_ = 0;
    other.a_ = 0;
    other.p_.u = 0;
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy is made before this value is touched, so if an allocation throws, the old
        // contents remain.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        Value taken(std::move(other));  // other may lie inside this tree
        release();
        kind_ = taken.kind_;
        form_ = taken.form_;
        flags_ = taken.flags_;
        a_ = taken.a_;
        p_ = taken.p_;
        // What taken held is now held here, so it is emptied before its destructor runs.
        taken.form_ = Form::Built;
        taken.kind_ = Kind::Null;
        taken.p_.u = 0;
    }
    return *this;
}

Value::~Value() { release(); }

// A shared value's payload is the document pointer, so reading a number or text from p_ directly
// would be wrong. One step is enough, as references are made to parsed nodes.
const Value& Value::node() const noexcept { return form_ == Form::Shared ? p_.doc->node_at(a_) : *this; }

// --- building ---

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.p_.b = b;
    return v;
}

Value Value::integer(std::int64_t i) {
    Value v;
    v.kind_ = Kind::Integer;
    // Only negatives use the signed member and the flag. integer(5) is therefore stored just like
    // unsigned_integer(5), and the two compare equal.
    if (i < 0) {
        v.flags_ = kNegative;
        v.p_.i = i;
    } else {
        v.p_.u = static_cast<std::uint64_t>(i);
    }
    return v;
}

Value Value::unsigned_integer(std::uint64_t u) {
    Value v;
    v.kind_ = Kind::Integer;
    v.p_.u = u;
    return v;
}

Value Value::floating(double d) {
    Value v;
    v.kind_ = Kind::Float;
    v.p_.d = d;
    return v;
}

Value Value::string(std::string s) {
    Value v;
    // The kind is set after the allocation, so if new throws, v is still a null that owns nothing.
    v.p_.str = new std::string(std::move(s));
    v.kind_ = Kind::String;
    return v;
}

Value Value::array() { return array(Array{}); }

Value Value::array(Array items) {
    Value v;
    v.p_.arr = new Array(std::move(items));
    v.kind_ = Kind::Array;
    return v;
}

Value Value::object() {
    Value v;
    v.p_.obj = new Object();
    v.kind_ = Kind::Object;
    return v;
}

void Value::make_built() {
    if (form_ == Form::Built) return;
    Value built;
    // The node and the spans taken from it lie in the document, so the built value is completed
    // before the final assignment drops this value's reference. Copied children hold references of
    // their own.
    const Value& n = node();
    switch (n.kind_) {
        case Kind::String: built = string(std::string(n.as_string())); break;
        case Kind::Array: {
            const Items items = n.items();
            built = array(Array(items.begin(), items.end()));
            break;
        }
        case Kind::Object: {
            const Members members = n.members();
            built = object();
            built.p_.obj->assign(members.begin(), members.end());
            break;
        }
        default:
            built.kind_ = n.kind_;
            built.flags_ = n.flags_;
            built.p_ = n.p_;
    }
    *this = std::move(built);
}

// The kind is not checked, so the caller must know that this is an array; mutable_members()
// likewise needs an object.
Array& Value::mutable_items() {
    make_built();
    return *p_.arr;
}

Object& Value::mutable_members() {
    make_built();
    return *p_.obj;
}

void Value::push_back(Value v) { mutable_items().push_back(std::move(v)); }

Value& Value::set(std::string key, Value v) {
    Object& m = mutable_members();
    // The binary search needs members in key order, which an object filled only by set() has;
    // make_built() keeps text order instead. Adding "b" and then "a" finds the first place for "a"
    // and inserts it there. The returned reference points into the vector, so a later insertion
    // can invalidate it.
    auto it = std::lower_bound(m.begin(), m.end(), key,
                               [](const Member& a, const std::string& k) { return a.key.view() < k; });
    if (it != m.end() && it->key == key) {
        it->value = std::move(v);
        return it->value;
    }
    it = m.insert(it, Member{Key(std::move(key)), std::move(v)});
    return it->value;
}

// --- inspecting ---

std::string_view Value::as_string() const noexcept {
    const Value& n = node();
    if (n.kind_ != Kind::String) return {};
    if (n.form_ == Form::Built) return *n.p_.str;
    // In a parsed string a_ is the length of the text, not an offset.
    return {n.p_.text, n.a_};
}

Items Value::items() const noexcept {
    const Value& n = node();
    if (n.kind_ != Kind::Array) return {};
    if (n.form_ == Form::Built) return *n.p_.arr;
    // In the arena the elements follow their Block header directly, so block + 1 is the address of
    // the first one. Members are laid out the same way.
    const auto* block = static_cast<const Block*>(n.p_.block);
    return {reinterpret_cast<const Value*>(block + 1), block->count};
}

Members Value::members() const noexcept {
    const Value& n = node();
    if (n.kind_ != Kind::Object) return {};
    if (n.form_ == Form::Built) return *n.p_.obj;
    const auto* block = static_cast<const Block*>(n.p_.block);
    return {reinterpret_cast<const Member*>(block + 1), block->count};
}

std::optional<std::uint64_t> Value::as_u64() const noexcept {
    const Value& n = node();
    if (kind_ != Kind::Integer || (n.flags_ & kNegative)) return std::nullopt;
    return n.p_.u;
}

std::optional<std::int64_t> Value::as_i64() const noexcept {
    const Value& n = node();
    if (kind_ != Kind::Integer) return std::nullopt;
    if (n.flags_ & kNegative) return n.p_.i;
    // 9223372036854775808 is one above the largest i64, so it gives nothing here, while as_u64()
    // returns it.
    if (n.p_.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n.p_.u);
}

double Value::as_f64() const noexcept {
    const Value& n = node();
    switch (kind_) {
        case Kind::Float: return n.p_.d;
        // Integers beyond 2^53 may be rounded to the nearest double.
        case Kind::Integer: return (n.flags_ & kNegative) ? static_cast<double>(n.p_.i) : static_cast<double>(n.p_.u);
        default: return 0.0;
    }
}

std::string_view Value::number_text() const {
    if (!is_number() || form_ == Form::Built) return {};
    const Value& n = node();
    const Document& doc = form_ == Form::Shared ? *p_.doc : Document::owning(n);
    const std::uint32_t begin = n.text_begin(doc.text());
    // text_end() is the offset of the last byte, hence the + 1. For -12.5 starting at offset 4,
    // the end is 8 and the length 5.
    return std::string_view(doc.text()).substr(begin, n.text_end(doc.text()) - begin + 1);
}

const Value* Value::find(std::string_view key) const noexcept {
    if (kind_ != Kind::Object) return nullptr;
    // Scans from the front, as parsed members stand in text order. For {"a":1,"a":2} this finds 1,
    // whereas Writer::value writes 2.
    for (const Member& m : members())
        if (m.key == key) return &m.value;
    return nullptr;
}

Position Value::begin() const {
    if (form_ == Form::Built) return {};
    const Value& n = node();
    const Document& doc = form_ == Form::Shared ? *p_.doc : Document::owning(n);
    return doc.position_at(n.text_begin(doc.text()));
}

Position Value::end() const {
    if (form_ == Form::Built) return {};
    const Value& n = node();
    const Document& doc = form_ == Form::Shared ? *p_.doc : Document::owning(n);
    return doc.position_at(n.text_end(doc.text()));
}

// Must be called on the node itself with its own document's text. Strings use a_ for their length,
// so their start comes from the record before the decoded text or from the text pointer. In ["ab"]
// the pointer is at offset 2, so the opening quote is at 1.
std::uint32_t Value::text_begin(std::string_view text) const {
    if (kind_ != Kind::String) return a_;
    if (flags_ & kDecoded) return (reinterpret_cast<const DecodedText*>(p_.text) - 1)->begin;
    return static_cast<std::uint32_t>(p_.text - text.data()) - 1;
}

std::uint32_t Value::text_end(std::string_view doc_text) const {
    const std::uint32_t begin = text_begin(doc_text);
    const char* text = doc_text.data();
    switch (kind_) {
        case Kind::Null: return begin + 3;
        case Kind::Bool: return begin + (p_.b ? 3 : 4);
        case Kind::Integer:
        case Kind::Float: {
            // The text was checked: sign, digits, fraction, exponent.
            std::uint32_t q = begin;
            const auto size = static_cast<std::uint32_t>(doc_text.size());
            if (text[q] == '-') ++q;
            while (q < size && util::is_ascii_digit(text[q])) ++q;
            if (q < size && text[q] == '.') {
                ++q;
                while (q < size && util::is_ascii_digit(text[q])) ++q;
            }
            if (q < size && (text[q] == 'e' || text[q] == 'E')) {
                ++q;
                if (text[q] == '+' || text[q] == '-') ++q;
                while (q < size && util::is_ascii_digit(text[q])) ++q;
            }
            // q is one past the number: for -1.5e+3 at offset 0 it stops at 7, and the last digit
            // is at 6.
            return q - 1;
        }
        case Kind::String: {
            if (!(flags_ & kDecoded)) return begin + 1 + a_;
            // With escapes a_ is the decoded length, so the raw text is walked instead. Stepping
            // two bytes at a backslash keeps an escaped quote from ending the string.
            std::uint32_t q = begin + 1;
            while (text[q] != '"') q += text[q] == '\\' ? 2 : 1;
            return q;
        }
        case Kind::Array:
        case Kind::Object: return static_cast<const Block*>(p_.block)->end;
    }
    return begin;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::Null: return true;
        case Kind::Bool: return a.as_bool() == b.as_bool();
        case Kind::Integer:
            // Two integers above the i64 range both give an empty as_i64(), so as_u64() tells them
            // apart; for negatives it is the other way round.
            return a.is_negative_integer() == b.is_negative_integer() && a.as_i64() == b.as_i64() &&
                   a.as_u64() == b.as_u64();
        case Kind::Float: return a.as_f64() == b.as_f64();
        case Kind::String: return a.as_string() == b.as_string();
        case Kind::Array: {
            const Items x = a.items();
            const Items y = b.items();
            // This form of std::equal also compares the lengths, so a shorter array never equals a
            // longer one that starts with it.
            return std::equal(x.begin(), x.end(), y.begin(), y.end());
        }
        case Kind::Object: {
            const Members x = a.members();
            const Members y = b.members();
            return std::equal(x.begin(), x.end(), y.begin(), y.end());
        }
    }
    return false;
}

}  // namespace glowmere::json
