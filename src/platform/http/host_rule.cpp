#include "platform/http/host_rule.hpp"

#include <boost/asio/ip/address.hpp>

#include "util/ascii.hpp"

namespace glowmere::platform::http {

namespace {

// "[" + text + "]", appended in place: g++ 12 warns of an overlapping copy
// (-Wrestrict) in the inlined string concatenation.
std::string in_brackets(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '[';
    out += text;
    out += ']';
    return out;
}

std::string_view without_brackets(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') return text.substr(1, text.size() - 2);
    return text;
}

// An IPv4 literal, or an IPv6 literal in brackets as a Host value writes it.
bool is_ip_literal_host_part(std::string_view host) {
    boost::system::error_code ec;
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 2 || host.back() != ']') return false;
        (void)boost::asio::ip::make_address_v6(std::string(without_brackets(host)), ec);
        return !ec;
    }
    (void)boost::asio::ip::make_address_v4(std::string(host), ec);
    return !ec;
}

}  // namespace

std::string readable_header_value(std::optional<std::string_view> value) {
    if (!value || !util::is_visible_ascii_or_tab(*value)) return {};
    return std::string(*value);
}

std::string_view host_part(std::string_view host_value) {
    const auto colon = host_value.rfind(':');
    return colon == std::string_view::npos ? host_value : host_value.substr(0, colon);
}

bool is_loopback_host_part(std::string_view host) {
    return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

HostRule HostRule::for_bind(std::string_view bind) {
    HostRule rule;
    const std::string_view bare = without_brackets(bind);
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(std::string(bare), ec);
    if (ec) {
        // A host name: that name, unless it is a loopback name already.
        if (!is_loopback_host_part(bind)) rule.own_name_ = util::ascii_lower(bind);
        return rule;
    }
    if (address.is_loopback()) return rule;
    if (address.is_unspecified()) {
        rule.any_ip_literal_ = true;
        return rule;
    }
    rule.own_name_ = address.is_v6() ? in_brackets(address.to_string()) : address.to_string();
    return rule;
}

bool HostRule::allows(std::string_view host_value) const {
    const std::string_view host = host_part(host_value);
    if (is_loopback_host_part(host)) return true;
    if (any_ip_literal_ && is_ip_literal_host_part(host)) return true;
    if (!own_name_.empty()) {
        if (util::equals_ascii_lower(host, own_name_)) return true;
        // An IPv6 address may be written in other forms ("[FE80::1]", "[fe80:0::1]").
        if (host.size() > 2 && host.front() == '[' && own_name_.front() == '[') {
            boost::system::error_code ec;
            const auto presented = boost::asio::ip::make_address_v6(std::string(without_brackets(host)), ec);
            if (!ec && in_brackets(presented.to_string()) == own_name_) return true;
        }
    }
    return false;
}

}  // namespace glowmere::platform::http
