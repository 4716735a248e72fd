/*
 * Turns a protocol code into its display text and appends controllers to a list unless an entry
 * already counts as the same one; on a duplicate both append functions return false and leave the
 * list as it was.
 */
#include "protocol/advatek_controller.hpp"

#include <algorithm>

namespace glowmere::protocol {

std::string advatek_protocol_name(std::uint8_t code) {
    switch (code) {
        case 0: return "sACN";
        case 1: return "Art-Net";
        default: return "? (" + std::to_string(code) + ")";
    }
}

bool add_by_mac(std::vector<AdvatekController>& list, AdvatekController controller) {
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const AdvatekController& c) { return c.mac_adresse == controller.mac_adresse; });
    if (known) return false;
    list.push_back(std::move(controller));
    return true;
}

bool add_by_mac_or_address(std::vector<AdvatekController>& list, AdvatekController controller) {
    const bool known = std::any_of(list.begin(), list.end(), [&](const AdvatekController& c) {
        // The emptiness test keeps two controllers without a MAC from matching on it; they are
        // then told apart by address alone.
        return (!c.mac_adresse.empty() && c.mac_adresse == controller.mac_adresse) ||
               c.ip_adresse == controller.ip_adresse;
    });
    if (known) return false;
    list.push_back(std::move(controller));
    return true;
}

}  // namespace glowmere::protocol
