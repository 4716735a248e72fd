#pragma once

// A parsed document: the text it was read from and one arena holding all its
// nodes. The reader sizes the arena exactly in a first pass over the text, so
// the tree costs per value one 16-byte node (32 bytes per object member) plus
// 8 bytes per array or object, and a decoded copy only of strings that hold
// escapes. Nodes keep byte offsets; lines and columns are counted from the
// text when an error message asks for them.
//
// A node is reached through plain references (items, members, find), so it
// cannot carry a pointer to its document: the few questions that need the
// document (positions, number texts, copying a node) find it through a
// process-wide table of live arenas, keyed by address.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"

// Only declared: values live in documents, so value.cpp includes this header
// and not the other way round.
namespace glowmere::json {
class Value;
}

namespace glowmere::json::detail {

// Header of an array's or object's elements in the arena.
struct Block {
    std::uint32_t count;
    std::uint32_t end;  // byte offset of the closing bracket
};
// Header of a decoded string in the arena; the bytes follow.
struct DecodedText {
    std::uint32_t begin;  // byte offset of the opening quote
    std::uint32_t length;
};

class Document {
public:
    // A copy of `text` and an arena of `words` 8-byte words (not yet filled).
    Document(std::string_view text, std::size_t words);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& text() const { return text_; }
    std::uint64_t* arena() { return arena_.get(); }
    const Value& root() const { return node_at(0); }
    const Value& node_at(std::uint32_t word) const { return *reinterpret_cast<const Value*>(arena_.get() + word); }
    std::uint32_t word_of(const Value& node) const {
        return static_cast<std::uint32_t>(reinterpret_cast<const std::uint64_t*>(&node) - arena_.get());
    }

    // Registers the arena once the reader has filled it.
    void publish();

    // Line and column of a byte offset (the rule of json/error.hpp).
    Position position_at(std::uint32_t offset) const;

    void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // The document whose arena holds `node` (a parsed node; never null).
    static Document& owning(const Value& node);

private:
    std::atomic<std::uint32_t> refs_{1};
    std::string text_;
    std::unique_ptr<std::uint64_t[]> arena_;
    std::size_t words_;
    bool published_ = false;
    mutable std::once_flag lines_once_;
    mutable std::vector<std::uint32_t> line_feeds_;  // offsets of every LF, built on first use
};

}  // namespace glowmere::json::detail
