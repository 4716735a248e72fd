// seeds: json project timeline effects
// libFuzzer target: the JSON reader on arbitrary bytes. Accepted documents
// are written in both layouts and must read back to the same tree; the record
// helpers run over every accepted tree.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace json = glowmere::json;

namespace {

struct Probe {
    std::string name;
    std::uint16_t port = 0;
    std::optional<double> ratio;
    std::vector<std::int64_t> values;
    std::uint64_t size = 0;
};

// The list gives a second name for the first field, a presence for the other four and an explicit
// reader for size, so one tree meets several kinds of field handling.
json::Status read_value(const json::Value& v, Probe& out) {
    return json::read_record(
        v, "Probe", out,
        {json::field("name", &Probe::name).also("n"), json::field("port", &Probe::port, json::Presence::Default),
         json::field("ratio", &Probe::ratio, json::Presence::Optional),
         json::field("values", &Probe::values, json::Presence::Default),
         json::field("size", &Probe::size, json::Presence::Default, json::read_usize)});
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto tree = json::parse(text);
    if (!tree) {
        check(tree.error().position.line >= 1);
        check(!tree.error().message.empty());
        return 0;
    }
    // Trees are compared through this text, which both layouts are measured against.
    const std::string compact = json::to_text(*tree, json::Layout::Compact);
    for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
        auto again = json::parse(json::to_text(*tree, layout));
        check(again.ok());
        // Writing the re-read tree compactly again removes the indented layout's extra whitespace,
        // so one reference serves both passes.
        check(json::to_text(*again, json::Layout::Compact) == compact);
    }
    Probe probe;
    // Any accepted tree arrives here, a bare number or list included, so failure is an ordinary
    // result and only an empty error text aborts.
    auto st = read_value(*tree, probe);
    if (!st) check(!st.error().to_string().empty());
    static constexpr std::string_view kNames[] = {"A", "B", "Error"};
    auto var = json::read_variant(*tree, kNames);
    // Both readings are tried on the same variant and their results dropped, since either may
    // refuse it.
    if (var) {
        (void)json::expect_unit_variant(*var);
        (void)json::expect_newtype_variant(*var);
    }
    return 0;
}
