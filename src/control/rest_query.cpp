/*
 * Finds one named field in a query and reads its text as a number. Both number functions go
 * through single_field, which searches the decoded pairs of parse_form_query. The common prefix is
 * added where an error arises, so errors from single_field are passed on as they are.
 */
#include "control/rest_query.hpp"

#include <limits>

#include "util/number_text.hpp"
#include "util/url.hpp"

namespace glowmere::control {
namespace {

std::string form_decode(std::string_view text) {
    std::string spaced(text);
    // This must come before the percent decoding; the other way round an escaped plus, "%2B",
    // would turn into a space as well.
    for (char& c : spaced)
        if (c == '+') c = ' ';
    return util::percent_decode(spaced);
}

// The value of the one pair named `name`, or the rejection.
util::Result<std::string> single_field(std::optional<std::string_view> query, std::string_view name) {
    std::optional<std::string> found;
    for (auto& [key, value] : parse_form_query(query.value_or(std::string_view{}))) {
        if (key != name) continue;
        // "ms=1&ms=2" is refused instead of letting the first or last value win.
        if (found) return util::Err(std::string(kQueryRejectionPrefix) + "duplicate field `" + std::string(name) + "`");
        found = std::move(value);
    }
    if (!found) return util::Err(std::string(kQueryRejectionPrefix) + "missing field `" + std::string(name) + "`");
    return std::move(*found);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_query(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        // Splitting comes before decoding, so an escaped "%3D" or "%26" stays part of the text.
        // "a=b=c" gives the name "a" and the value "b=c".
        const auto eq = pair.find('=');
        // A bare "ms" counts as present with an empty value, so it is the number parser that
        // judges it, not the missing-field check.
        if (eq == std::string_view::npos) pairs.emplace_back(form_decode(pair), std::string());
        else pairs.emplace_back(form_decode(pair.substr(0, eq)), form_decode(pair.substr(eq + 1)));
    }
    return pairs;
}

util::Result<std::uint64_t> query_u64(std::optional<std::string_view> query, std::string_view name) {
    auto field = single_field(query, name);
    if (!field) return util::Err(std::move(field).error());
    auto value = util::parse_unsigned_text(*field, std::numeric_limits<std::uint64_t>::max());
    if (!value) return util::Err(std::string(kQueryRejectionPrefix) + value.error());
    return *value;
}

util::Result<float> query_f32(std::optional<std::string_view> query, std::string_view name) {
    auto field = single_field(query, name);
    if (!field) return util::Err(std::move(field).error());
    auto value = util::parse_float_text(*field);
    if (!value) return util::Err(std::string(kQueryRejectionPrefix) + value.error());
    return *value;
}

}  // namespace glowmere::control
