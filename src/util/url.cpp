/*
 * Parses absolute URL text into a Url and writes a Url back as text. parse_url cleans the input
 * and hands it to UrlStateMachine, which feeds it byte by byte to the handler of the current
 * state. Handlers gather bytes in buffer_ and store finished parts in url_ when a delimiter
 * arrives. The end of input is fed as kEof, so the last part is finished the same way. A failure
 * stops the parse with a text that begins "invalid URL: ".
 */
#include "util/url.hpp"

#include "util/ascii.hpp"
#include "util/url_host.hpp"
#include "util/url_percent_encoding.hpp"

#include <optional>

#include <fmt/format.h>

namespace glowmere::util {
namespace {

// --- character classes ---

bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Expects lower case, which the scheme states produce. A special scheme makes '\' act as '/' and
// changes how hosts are parsed and queries encoded.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// No value means that an explicit port is always kept, as no default can match it.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// Accepts "C|" as well as "C:"; end_path_segment rewrites the first form to the second.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
// The encoded spellings count as dots too, so "/a/%2E%2e/b" loses its "a" just as "/a/../b" does.
bool is_double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

using Fail = ErrValue<std::string>;
Fail fail(std::string_view reason) { return Err(fmt::format("invalid URL: {}", reason)); }

// --- the state machine ---

enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    PathOrAuthority,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// A lone drive letter in a file URL stays, so "/C:/.." cannot climb above "C:". An empty path is
// left as it is.
void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
    if (!url.path.empty()) url.path.pop_back();
}

// Lies outside 0 to 255, so no input byte, NUL and 0xFF included, can be taken for the end.
constexpr int kEof = -1;

unsigned char byte_of(int c) { return static_cast<unsigned char>(c); }

bool is_scheme_char(int c) {
    return c != kEof && (is_alpha(byte_of(c)) || is_ascii_digit(byte_of(c)) || c == '+' || c == '-' || c == '.');
}

// Leading and trailing C0 controls and spaces go; tabs and newlines inside go too.
std::string parser_input(std::string_view raw) {
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
    std::string input;
    input.reserve(raw.size());
    for (char c : raw)
        if (c != '\t' && c != '\n' && c != '\r') input += c;
    return input;
}

// The basic parser over one input, one member per state. Each reads the code
// point at `pointer_` (kEof past the end) and may move on to another state; a
// state that hands the code point to the next one steps the pointer back.
class UrlStateMachine {
public:
    explicit UrlStateMachine(std::string input) : input_(std::move(input)) {}

    Result<Url> run() {
        const auto size = static_cast<std::ptrdiff_t>(input_.size());
        // Runs once past the last byte to deliver kEof. A handler that steps back there makes the
        // next state see kEof again: a special URL ending after its host passes through Host,
        // PathStart and Path this way and gets one empty segment.
        for (pointer_ = 0; pointer_ <= size; ++pointer_) {
            const int c = pointer_ < size ? byte_of(input_[static_cast<std::size_t>(pointer_)]) : kEof;
            if (auto stepped = step(c); !stepped) return Err(std::move(stepped).error());
        }
        if (state_ == State::SchemeStart || state_ == State::Scheme) return fail("relative URL without a base");
        return std::move(url_);
    }

private:
    Status step(int c) {
        switch (state_) {
            case State::SchemeStart: return in_scheme_start(c);
            case State::Scheme: return in_scheme(c);
            case State::SpecialAuthoritySlashes: in_special_authority_slashes(c); break;
            case State::SpecialAuthorityIgnoreSlashes: in_special_authority_ignore_slashes(c); break;
            case State::PathOrAuthority: in_path_or_authority(c); break;
            case State::Authority: return in_authority(c);
            case State::Host: return in_host(c);
            case State::Port: return in_port(c);
            case State::File: in_file(c); break;
            case State::FileSlash: in_file_slash(c); break;
            case State::FileHost: return in_file_host(c);
            case State::PathStart: in_path_start(c); break;
            case State::Path: in_path(c); break;
            case State::OpaquePath: in_opaque_path(c); break;
            case State::Query: in_query(c); break;
            case State::Fragment: in_fragment(c); break;
        }
        return Ok();
    }

    bool next_is(char ch) const {
        return pointer_ + 1 < static_cast<std::ptrdiff_t>(input_.size()) &&
               input_[static_cast<std::size_t>(pointer_ + 1)] == ch;
    }

    // The end of the authority, of a host, a port or a path segment.
    bool ends_component(int c) const {
        return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
    }

    // --- scheme ---

    Status in_scheme_start(int c) {
        if (c == kEof || !is_alpha(byte_of(c))) return fail("relative URL without a base");
        buffer_ += ascii_lower(static_cast<char>(c));
        state_ = State::Scheme;
        return Ok();
    }

    Status in_scheme(int c) {
        if (is_scheme_char(c)) {
            buffer_ += ascii_lower(static_cast<char>(c));
            return Ok();
        }
        if (c != ':') return fail("relative URL without a base");
        url_.scheme = std::move(buffer_);
        // A moved-from string has an unspecified value, and the following states need an empty
        // buffer.
        buffer_.clear();
        special_ = url_.is_special();
        // "file" is special as well, so it must be tested before the general case.
        if (url_.scheme == "file") {
            state_ = State::File;
        } else if (special_) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (next_is('/')) {
            state_ = State::PathOrAuthority;
            // Skips the '/' just peeked at, so PathOrAuthority sees what follows it.
            ++pointer_;
        } else {
            url_.opaque_path = true;
            // An opaque path is one string, kept as the single element that in_opaque_path appends
            // to.
            url_.path.assign(1, std::string());
            state_ = State::OpaquePath;
        }
        return Ok();
    }

    // --- authority: user information, host and port ---

    void in_special_authority_slashes(int c) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        // Any number of slashes is accepted: a pair is skipped here, and the next state drops
        // further ones or, when there are none, goes straight on to the authority.
        if (c == '/' && next_is('/')) ++pointer_;
        else --pointer_;
    }

    void in_special_authority_ignore_slashes(int c) {
        if (c == '/' || c == '\\') return;
        state_ = State::Authority;
        --pointer_;
    }

    void in_path_or_authority(int c) {
        // This is the second slash after the scheme. Without it the path has already begun after
        // the first, so "x:/a" has the segment "a" and no host.
        if (c == '/') {
            state_ = State::Authority;
            return;
        }
        state_ = State::Path;
        --pointer_;
    }

    // Scans the whole authority for '@' first, since only the last one shows where the host
    // begins; Host then reads that part again.
    Status in_authority(int c) {
        if (c == '@') {
            take_credentials();
        } else if (ends_component(c)) {
            if (at_sign_seen_ && buffer_.empty()) return fail("credentials without a host");
            // The host is read again from the start of what followed the last '@'.
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            // In "u@h/" the '/' is at 3 and the buffer holds "h", so the pointer moves to 1 and
            // the loop's increment lands on 2, the 'h'.
            buffer_.clear();
            state_ = State::Host;
        } else {
            buffer_ += static_cast<char>(c);
        }
        return Ok();
    }

    // The text before an '@': the user name up to the first ':', the password
    // after it. A second '@' belongs to the credentials.
    void take_credentials() {
        // Puts the previous '@' back in encoded form, so "a@b@h" has the user name "a%40b" and the
        // host "h".
        if (at_sign_seen_) buffer_.insert(0, std::string_view("%40"));
        at_sign_seen_ = true;
        for (unsigned char b : buffer_) {
            // The flag outlives this call, so only the first ':' in all the credentials separates;
            // later ones belong to the password.
            if (b == ':' && !password_token_seen_) {
                password_token_seen_ = true;
                continue;
            }
            append_percent_encoded(password_token_seen_ ? url_.password : url_.username, b, PercentEncodeSet::Userinfo);
        }
        buffer_.clear();
    }

    Status in_host(int c) {
        // Inside brackets a ':' is part of an IPv6 address, not the start of a port.
        if (c == ':' && !inside_brackets_) {
            if (buffer_.empty()) return fail("missing host");
            if (auto taken = take_host(); !taken) return taken;
            state_ = State::Port;
        } else if (ends_component(c)) {
            --pointer_;
            if (special_ && buffer_.empty()) return fail("missing host");
            // A non-special URL may have an empty host, which is stored as present so that
            // serialize still writes "//".
            if (buffer_.empty()) url_.host = std::string();
            else if (auto taken = take_host(); !taken) return taken;
            state_ = State::PathStart;
        } else {
            if (c == '[') inside_brackets_ = true;
            if (c == ']') inside_brackets_ = false;
            buffer_ += static_cast<char>(c);
        }
        return Ok();
    }

    Status take_host() {
        auto host = parse_url_host(buffer_, special_);
        if (!host) return fail(host.error());
        url_.host = std::move(*host);
        buffer_.clear();
        return Ok();
    }

    Status in_port(int c) {
        if (c != kEof && is_ascii_digit(byte_of(c))) {
            buffer_ += static_cast<char>(c);
            return Ok();
        }
        if (!ends_component(c)) return fail("invalid port");
        // A ':' with no digits after it is accepted and leaves the port unset.
        if (!buffer_.empty())
            if (auto taken = take_port(); !taken) return taken;
        state_ = State::PathStart;
        --pointer_;
        return Ok();
    }

    // The scheme's default port is stored as none.
    Status take_port() {
        std::uint32_t port = 0;
        for (char d : buffer_) {
            port = port * 10 + static_cast<std::uint32_t>(d - '0');
            // Checking after each digit keeps the value at 655359 or less, so a long digit run
            // cannot overflow. Leading zeros pass: "0080" is 80.
            if (port > 65535) return fail("port out of range");
        }
        auto def = default_port(url_.scheme);
        if (def && *def == port) url_.port.reset();
        else url_.port = static_cast<std::uint16_t>(port);
        buffer_.clear();
        return Ok();
    }

    // --- file URLs ---

    void in_file(int c) {
        url_.scheme = "file";
        // Empty rather than absent, so a file URL given with one slash is written with "//" before
        // its path.
        url_.host = std::string();
        if (c == '/' || c == '\\') {
            state_ = State::FileSlash;
            return;
        }
        state_ = State::Path;
        --pointer_;
    }

    void in_file_slash(int c) {
        if (c == '/' || c == '\\') {
            state_ = State::FileHost;
            return;
        }
        state_ = State::Path;
        --pointer_;
    }

    Status in_file_host(int c) {
        if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
            buffer_ += static_cast<char>(c);
            return Ok();
        }
        --pointer_;
        // Tested before host parsing, or the "C:" in "//C:/x" would be taken for a host. The
        // buffer must stay uncleared here.
        if (is_windows_drive_letter(buffer_)) {
            state_ = State::Path;  // the buffer becomes the first path segment
        } else if (buffer_.empty()) {
            url_.host = std::string();
            state_ = State::PathStart;
        } else {
            auto host = parse_url_host(buffer_, true);
            if (!host) return fail(host.error());
            // "localhost" and an empty host mean the same in a file URL and are stored alike.
            url_.host = (*host == "localhost") ? std::string() : std::move(*host);
            buffer_.clear();
            state_ = State::PathStart;
        }
        return Ok();
    }

    // --- path, query and fragment ---

    void start_query() {
        url_.query = std::string();
        state_ = State::Query;
    }

    void start_fragment() {
        url_.fragment = std::string();
        state_ = State::Fragment;
    }

    void in_path_start(int c) {
        // A special URL goes on to Path even at the end of input and so gets at least one segment;
        // a non-special one may keep an empty path.
        if (special_) {
            state_ = State::Path;
            if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
            start_query();
        } else if (c == '#') {
            start_fragment();
        } else if (c != kEof) {
            state_ = State::Path;
            if (c != '/') --pointer_;
        }
    }

    void in_path(int c) {
        if (!ends_component(c)) {
            // Bytes are encoded as they arrive, so the dot and drive-letter checks at the
            // segment's end see encoded text.
            append_percent_encoded(buffer_, byte_of(c), PercentEncodeSet::Path);
            return;
        }
        end_path_segment(c == '/' || (special_ && c == '\\'));
        if (c == '?') start_query();
        else if (c == '#') start_fragment();
    }

    // ".." drops the last segment and "." adds none; either, last in the
    // path, leaves an empty last segment. A drive letter first in a file
    // path is written with ':'.
    void end_path_segment(bool slash) {
        // For "/a/b/.." the "b" is dropped and an empty segment added, giving "/a/"; for "/a/../b"
        // the result is "/b".
        if (is_double_dot(buffer_)) {
            shorten_path(url_);
            if (!slash) url_.path.emplace_back();
        } else if (is_single_dot(buffer_) && !slash) {
            url_.path.emplace_back();
        } else if (!is_single_dot(buffer_)) {
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
            // Empty segments are kept, so "/a//b" has three.
            url_.path.push_back(buffer_);
        }
        buffer_.clear();
    }

    void in_opaque_path(int c) {
        if (c == '?') start_query();
        else if (c == '#') start_fragment();
        else if (c != kEof) append_percent_encoded(url_.path.front(), byte_of(c), PercentEncodeSet::C0Control);
    }

    void in_query(int c) {
        // The query is gathered raw and encoded once at its end, into the string that start_query
        // created.
        if (c != '#' && c != kEof) {
            buffer_ += static_cast<char>(c);
            return;
        }
        *url_.query += percent_encode(buffer_, special_ ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query);
        buffer_.clear();
        if (c == '#') start_fragment();
    }

    void in_fragment(int c) {
        // Nothing ends a fragment but the input, so a further '#' becomes part of it.
        if (c != kEof) append_percent_encoded(*url_.fragment, byte_of(c), PercentEncodeSet::Fragment);
    }

    std::string input_;
    std::ptrdiff_t pointer_ = 0;
    Url url_;
    State state_ = State::SchemeStart;
    bool special_ = false;  // of the scheme, once read
    // Holds the unfinished component; a state empties it before the next one starts, except for a
    // drive letter passed from FileHost to Path.
    std::string buffer_;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
};

}  // namespace

bool Url::is_special() const { return is_special_scheme(scheme); }

// Joins the stored parts without encoding them, so a Url filled by hand must already hold encoded
// text.
std::string Url::serialize() const {
    std::string out = scheme;
    out += ':';
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) {
                out += ':';
                out += password;
            }
            out += '@';
        }
        out += *host;
        if (port) {
            out += ':';
            out += std::to_string(*port);
        }
    }
    if (opaque_path) {
        if (!path.empty()) out += path.front();
    } else {
        // Without a host, the segments "" and "a" would be written as "//a" and read back as a
        // host; "/." in front prevents that.
        if (!host && path.size() > 1 && path.front().empty()) out += "/.";
        for (const auto& segment : path) {
            out += '/';
            out += segment;
        }
    }
    // A present but empty query still writes its '?', which keeps it distinct from no query.
    if (query) {
        out += '?';
        out += *query;
    }
    if (fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

Result<Url> parse_url(std::string_view raw) { return UrlStateMachine(parser_input(raw)).run(); }

}  // namespace glowmere::util
