#pragma once

// docs/records.md: the records the bridge's JSON text arguments hold, written
// from the field tables their readers read with (json::RecordTable), each
// with a small example that the program's own reader must accept.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/record_doc.hpp"

namespace glowmere::docs {

struct RecordEntry {
    std::string section;  // the heading the entry is listed under
    std::variant<json::RecordDescription, json::VariantDescription> shape;
    std::string note;     // one line on a reading rule that surprises; may be empty
    std::string example;  // a small document of this record
    // The program's reader of the record: empty when it accepts `text`, its
    // error text otherwise.
    std::function<std::string(std::string_view text)> read;

    const std::string& name() const;
};

// Every record a JSON text argument reaches, in reference order.
std::vector<RecordEntry> program_record_entries();

// The whole Markdown text.
std::string record_reference_markdown(const std::vector<RecordEntry>& entries);

}  // namespace glowmere::docs
