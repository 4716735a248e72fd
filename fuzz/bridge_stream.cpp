// seeds: fuzz/bridge_lines
// The bridge's line splitting and id recovery: any byte stream, cut into
// chunks, gives the same lines as a plain split; a line that reads as an
// object gives back its first `id` member through the recovery as well.
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "platform/line_reader.hpp"
#include "platform/request_id.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + data[0] % 13;
    const std::size_t cap = 16 + data[0] % 64;
    const std::string_view text = fuzz::as_text(data + 1, size - 1);

    std::vector<std::string> lines, too_long;
    platform::LineReader reader(cap);
    const platform::LineReader::Handler handler{[&](std::string_view l) { lines.emplace_back(l); },
                                                [&](std::string_view p) { too_long.emplace_back(p); }};
    for (std::size_t at = 0; at < text.size(); at += chunk) reader.feed(text.substr(at, chunk), handler);
    reader.finish(handler);

    // The same split done plainly.
    std::vector<std::string> expected_lines;
    std::size_t expected_long = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.size() > cap) ++expected_long;
        else expected_lines.emplace_back(line);
        start = end + 1;
    }
    fuzz::check(lines == expected_lines);
    fuzz::check(too_long.size() == expected_long);

    for (const std::string& line : lines) {
        auto tree = json::parse(line);
        if (!tree || !tree->is_object()) {
            (void)platform::salvage_request_id(line);
            continue;
        }
        const json::Value* id = tree->find("id");
        auto recovered = platform::salvage_request_id(line);
        fuzz::check(id ? recovered == json::to_text(*id, json::Layout::Compact) : !recovered.has_value());
    }
    return 0;
}
