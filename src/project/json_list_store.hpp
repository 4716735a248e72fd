#pragma once

// The mechanism under the stores that keep one JSON document of records with
// ids and time stamps in the application data directory (the presets, the
// script library): every change reads the whole file, changes the list in
// memory and writes the document back whole, atomically, so a failure leaves
// the old file. A missing file reads as an empty collection. Each store keeps
// its own record types and texts.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"
#include "util/rfc3339.hpp"
#include "util/uuid.hpp"

namespace glowmere::project {

struct JsonListFile {
    std::string_view file_name;
    std::uint64_t size_limit;
    std::string_view read_failed;   // put before the reader's text
    std::string_view write_failed;  // put before the writer's text
    std::string_view entry_name;    // "Preset": "<entry_name> mit ID '<id>' nicht gefunden"
};

// The file's text, or none when there is no file.
util::Result<std::optional<std::string>> read_list_file(const JsonListFile& file);

// Writes `text` as the whole file, making the data directory first.
util::Status write_list_file(const JsonListFile& file, std::string_view text);

std::string entry_not_found(const JsonListFile& file, std::string_view id);

// The first entry with this id, or null.
template <class Entry>
Entry* find_entry(std::vector<Entry>& entries, std::string_view id) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

// Removes every entry with this id; how many there were.
template <class Entry>
std::size_t erase_entries(std::vector<Entry>& entries, std::string_view id) {
    return std::erase_if(entries, [&](const Entry& e) { return e.id == id; });
}

// A new entry's random id and its two time stamps, both now.
template <class Entry>
void stamp_new_entry(Entry& entry) {
    entry.id = util::new_uuid_v4();
    entry.created_at = util::rfc3339_utc_now();
    entry.updated_at = entry.created_at;
}

template <class Entry>
void stamp_updated_entry(Entry& entry) {
    entry.updated_at = util::rfc3339_utc_now();
}

}  // namespace glowmere::project
