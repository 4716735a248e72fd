/*
 * Ties bare node references back to their documents through a process-wide table of arenas. The
 * constructor just allocates; publish() enters the arena in the table, owning() looks nodes up
 * there, and the destructor takes the entry out, each under the table's mutex. Line feeds are
 * collected apart from this, on the first position_at() call, and reused by later ones.
 */
#include "json/document.hpp"

#include <algorithm>
#include <cstring>
#include <map>

namespace glowmere::json::detail {
namespace {

// Live arenas by their first address: arena start -> (arena end, document).
struct ArenaTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::pair<std::uintptr_t, Document*>> arenas;
};

ArenaTable& arena_table() {
    static ArenaTable* table = new ArenaTable;  // outlives every document, also at exit
    return *table;
}

}  // namespace

Document::Document(std::string_view text, std::size_t words)
    : text_(text), arena_(new std::uint64_t[std::max<std::size_t>(words, 1)]), words_(words) {}

Document::~Document() {
    // An unpublished document has no entry. The erase runs before the members are destroyed, so
    // the address leaves the table before the arena's memory can be reused.
    if (!published_) return;
    ArenaTable& table = arena_table();
    std::lock_guard lock(table.mutex);
    table.arenas.erase(reinterpret_cast<std::uintptr_t>(arena_.get()));
}

void Document::publish() {
    ArenaTable& table = arena_table();
    const auto first = reinterpret_cast<std::uintptr_t>(arena_.get());
    std::lock_guard lock(table.mutex);
    table.arenas[first] = {first + words_ * sizeof(std::uint64_t), this};
    published_ = true;
}

Document& Document::owning(const Value& node) {
    ArenaTable& table = arena_table();
    const auto at = reinterpret_cast<std::uintptr_t>(&node);
    std::lock_guard lock(table.mutex);
    // upper_bound finds the first arena starting after the node, so the one before it holds the
    // node, even when the node is at its arena's first address.
    auto it = table.arenas.upper_bound(at);
    --it;  // a parsed node always lies in a live arena
    return *it->second.second;
}

Position Document::position_at(std::uint32_t offset) const {
    std::call_once(lines_once_, [this] {
        const char* p = text_.data();
        const char* end = p + text_.size();
        while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            const char* at = static_cast<const char*>(lf);
            line_feeds_.push_back(static_cast<std::uint32_t>(at - text_.data()));
            p = at + 1;
        }
        line_feeds_.shrink_to_fit();
    });
    // Lines before the offset's line end in the line feeds before it.
    const auto before = std::lower_bound(line_feeds_.begin(), line_feeds_.end(), offset) - line_feeds_.begin();
    const std::uint32_t line_start = before == 0 ? 0 : line_feeds_[static_cast<std::size_t>(before) - 1] + 1;
    return {static_cast<std::uint32_t>(before) + 1, offset - line_start + 1};
}

}  // namespace glowmere::json::detail
