/*
 * Decodes an OSC datagram into a tree of messages and bundles. decode_at looks at the first byte:
 * '#' leads into the bundle branch, which calls decode_at again for its elements, and other bytes
 * go to a MessageReader. The reader walks one message front to back with a single cursor, taking
 * the address, then the type tags, then the arguments the tags announce. The first error ends the
 * whole decode, so a caller gets a complete packet or an error text, not a partial result.
 */
#include "protocol/osc_packet.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "util/utf8.hpp"

namespace glowmere::protocol {
namespace {

using Bytes = std::span<const std::uint8_t>;

// OSC numbers are big-endian: 00 00 01 02 gives 258. Each byte is widened to unsigned before its
// shift, because a promoted int would overflow for a top byte of 0x80 or more. There is no length
// check, so callers make sure of four readable bytes first.
std::uint32_t read_u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint64_t read_u64(const std::uint8_t* p) { return (std::uint64_t{read_u32(p)} << 32) | read_u32(p + 4); }

// Rounds up to the next multiple of four: 0 stays 0, 5 becomes 8, 8 stays 8.
constexpr std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads one message from `bytes`, whose first byte is byte `base` of the datagram.
class MessageReader {
public:
    MessageReader(Bytes bytes, std::size_t base) : bytes_(bytes), base_(base) {}

    // Runs once per reader, since the cursor is not reset. The order of the reads is the wire
    // order: the arguments carry no types of their own and can only be split up once the tag
    // string is known.
    util::Result<OscMessage> read() {
        OscMessage message;
        auto address = read_string();
        if (!address) return util::Err(std::move(address).error());
        if (address->empty() || address->front() != '/') return fail(base_, "address must start with '/'");
        message.address = *address;
        if (pos_ == bytes_.size()) return message;  // no type tags: no arguments

        const std::size_t tags_at = pos_;
        auto tags = read_string();
        if (!tags) return util::Err(std::move(tags).error());
        if (tags->empty() || tags->front() != ',') return fail(tags_at, "type tags must start with ','");

        // Arrays exist only in the tag string; their items lie in the argument bytes like other
        // values. For ",i[ff]i" the two floats collect in an open array, which joins the integer
        // in the message when ']' arrives, followed by the last integer.
        std::vector<std::vector<OscArgument>> open_arrays;  // innermost last
        auto* target = &message.arguments;
        for (std::size_t i = 1; i < tags->size(); ++i) {
            const char tag = (*tags)[i];
            if (tag == '[') {
                // Sixteen open arrays are accepted and a seventeenth '[' is refused, which bounds
                // the depth of the resulting tree.
                if (open_arrays.size() >= kOscMaxArrayDepth)
                    return fail(tags_at + i, fmt::format("arrays nested deeper than {}", kOscMaxArrayDepth));
                open_arrays.emplace_back();
                // Must be set again after each growth of open_arrays, because emplace_back may
                // move the inner vectors and leave an old pointer dangling.
                target = &open_arrays.back();
                continue;
            }
            if (tag == ']') {
                if (open_arrays.empty()) return fail(tags_at + i, "']' without '['");
                // The finished items are moved out before the pop destroys their slot; only then
                // is the enclosing list looked up, and the array is appended there as a single
                // argument.
                OscArray array{std::move(open_arrays.back())};
                open_arrays.pop_back();
                target = open_arrays.empty() ? &message.arguments : &open_arrays.back();
                target->emplace_back(std::move(array));
                continue;
            }
            auto argument = read_argument(tag, tags_at + i);
            if (!argument) return util::Err(std::move(argument).error());
            target->push_back(std::move(*argument));
        }
        if (!open_arrays.empty()) return fail(tags_at, "'[' without ']'");
        // The tags must account for the whole message, so surplus bytes are an error and are not
        // skipped.
        if (pos_ != bytes_.size()) return fail(base_ + pos_, "bytes left after the last argument");
        return message;
    }

private:
    // The default type lets read() call fail without a template argument; the helpers with other
    // result types name theirs.
    template <class T = OscMessage>
    util::Result<T> fail(std::size_t at, std::string_view what) const {
        return util::Err(fmt::format("{} at byte {}", what, at));
    }

    util::Result<std::string_view> read_string() {
        const std::size_t start = pos_;
        const auto* begin = bytes_.data() + pos_;
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(begin, 0, bytes_.size() - pos_));
        if (!nul) return fail<std::string_view>(base_ + start, "string without terminating NUL");
        const std::size_t length = static_cast<std::size_t>(nul - begin);
        // The terminating NUL counts toward the padding: "abc" takes 4 bytes, while "/abc" needs 5
        // and so takes 8.
        const std::size_t end = start + padded(length + 1);
        if (end > bytes_.size()) return fail<std::string_view>(base_ + start, "string padding cut off");
        for (std::size_t k = start + length + 1; k < end; ++k)
            if (bytes_[k] != 0) return fail<std::string_view>(base_ + k, "string padding is not NUL");
        const std::string_view text(reinterpret_cast<const char*>(begin), length);
        if (!util::is_valid_utf8(text)) return fail<std::string_view>(base_ + start, "string is not valid UTF-8");
        // The cursor moves only once terminator, padding and UTF-8 have passed.
        pos_ = end;
        return text;
    }

    // Returns the next n bytes and steps over them, or returns null and leaves the cursor where it
    // was.
    const std::uint8_t* take(std::size_t n) {
        if (bytes_.size() - pos_ < n) return nullptr;
        const auto* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }

    util::Result<OscArgument> read_argument(char tag, std::size_t tag_at) {
        // Remembered before anything is taken, so that an error points at the start of the
        // argument and not at the place where reading stopped.
        const std::size_t at = base_ + pos_;
        auto cut = [&] { return fail<OscArgument>(at, fmt::format("argument '{}' cut off", tag)); };
        switch (tag) {
            case 'i': {
                const auto* p = take(4);
                if (!p) return cut();
                return OscArgument(static_cast<std::int32_t>(read_u32(p)));
            }
            case 'f': {
                const auto* p = take(4);
                if (!p) return cut();
                // Reinterprets the bits without converting the number: 3F 80 00 00 becomes 1.0,
                // not 1065353216.
                return OscArgument(std::bit_cast<float>(read_u32(p)));
            }
            case 'h': {
                const auto* p = take(8);
                if (!p) return cut();
                return OscArgument(static_cast<std::int64_t>(read_u64(p)));
            }
            case 'd': {
                const auto* p = take(8);
                if (!p) return cut();
                return OscArgument(std::bit_cast<double>(read_u64(p)));
            }
            case 't': {
                const auto* p = take(8);
                if (!p) return cut();
                return OscArgument(OscTimeTag{read_u64(p)});
            }
            case 'c': {
                const auto* p = take(4);
                if (!p) return cut();
                return OscArgument(OscChar{read_u32(p)});
            }
            case 'r': {
                const auto* p = take(4);
                if (!p) return cut();
                return OscArgument(OscRgba{p[0], p[1], p[2], p[3]});
            }
            case 'm': {
                const auto* p = take(4);
                if (!p) return cut();
                return OscArgument(OscMidi{p[0], p[1], p[2], p[3]});
            }
            case 's':
            case 'S': {
                // Separates a missing argument from a malformed one: with no bytes left the text
                // is reported as cut off, and not as lacking its NUL.
                if (pos_ == bytes_.size()) return cut();
                auto text = read_string();
                if (!text) return util::Err(std::move(text).error());
                if (tag == 's') return OscArgument(OscString{*text});
                return OscArgument(OscSymbol{*text});
            }
            case 'b': {
                const auto* p = take(4);
                if (!p) return cut();
                const std::uint32_t size = read_u32(p);
                const std::size_t left = bytes_.size() - pos_;
                // The size field excludes the padding, so both lengths must fit. A size of 5 needs
                // 8 bytes; with 6 left the first test passes and the second refuses it.
                if (size > left || padded(size) > left)
                    return fail<OscArgument>(at, fmt::format("blob of {} bytes cut off", size));
                const auto* data = bytes_.data() + pos_;
                pos_ += padded(size);
                return OscArgument(OscBlob{Bytes(data, size)});
            }
            // These four tags carry their value in the tag itself and take no argument bytes.
            case 'T': return OscArgument(true);
            case 'F': return OscArgument(false);
            case 'N': return OscArgument(OscNil{});
            case 'I': return OscArgument(OscInfinitum{});
            default: {
                const auto code = static_cast<unsigned char>(tag);
                // Bytes outside printable ASCII are shown in hex to keep the error text readable.
                // A tag string may hold them, as it is only checked for UTF-8: an "é" is reported
                // by its first byte, 0xc3.
                if (code >= 0x20 && code < 0x7F)
                    return fail<OscArgument>(tag_at, fmt::format("unknown type tag '{}'", tag));
                return fail<OscArgument>(tag_at, fmt::format("unknown type tag 0x{:02x}", code));
            }
        }
    }

    Bytes bytes_;
    // Added to positions in error texts only; reading uses pos_ alone.
    std::size_t base_;
    // Never passes bytes_.size(), which keeps the unsigned subtractions of remaining bytes from
    // wrapping.
    std::size_t pos_ = 0;
};

constexpr std::uint8_t kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};

util::Result<OscPacket> decode_at(Bytes bytes, std::size_t base, std::size_t depth) {
    if (bytes.empty()) return util::Err(fmt::format("empty packet at byte {}", base));
    if (bytes[0] != '#') {
        auto message = MessageReader(bytes, base).read();
        if (!message) return util::Err(std::move(message).error());
        return OscPacket(std::move(*message));
    }
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kBundleTag, 8) != 0)
        return util::Err(fmt::format("bad bundle header at byte {}", base));
    // The outermost bundle has depth 0, so sixteen levels pass and the seventeenth is refused
    // before the recursion goes further. A message inside the sixteenth bundle still decodes, as
    // messages return above this test.
    if (depth >= kOscMaxBundleDepth)
        return util::Err(fmt::format("bundles nested deeper than {} at byte {}", kOscMaxBundleDepth, base));
    if (bytes.size() < 16) return util::Err(fmt::format("bundle time tag cut off at byte {}", base + 8));
    OscBundle bundle;
    bundle.time_tag = OscTimeTag{read_u64(bytes.data() + 8)};
    std::size_t pos = 16;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 4) return util::Err(fmt::format("bundle element size cut off at byte {}", base + pos));
        const std::uint32_t size = read_u32(bytes.data() + pos);
        // Zero is refused, as are sizes that would break the four-byte alignment. The subtraction
        // cannot wrap because the check above guarantees four bytes after pos.
        if (size == 0 || size % 4 != 0 || size > bytes.size() - pos - 4)
            return util::Err(fmt::format("bad bundle element size {} at byte {}", size, base + pos));
        auto element = decode_at(bytes.subspan(pos + 4, size), base + pos + 4, depth + 1);
        if (!element) return element;
        bundle.elements.push_back(std::move(*element));
        // Steps over the size field and the element: a 12-byte element at 16 leaves pos at 32. The
        // size check keeps pos within the datagram, so the loop ends exactly at its end.
        pos += 4 + size;
    }
    return OscPacket(std::move(bundle));
}

}  // namespace

util::Result<OscPacket> decode_osc_packet(std::span<const std::uint8_t> datagram) { return decode_at(datagram, 0, 0); }

}  // namespace glowmere::protocol
