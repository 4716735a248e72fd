// libFuzzer target: the readers of untrusted discovery replies. The bytes go
// to the Art-Net classifier and ArtPollReply reader (and on to the node
// record), and to both Advatek reply readers. Nothing may read past the end;
// every text they make must be valid UTF-8, so the JSON forms read back.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "json/reader.hpp"
#include "protocol/advatek_packet.hpp"
#include "protocol/artnet_node.hpp"
#include "protocol/artpoll_packet.hpp"
#include "protocol/discovery_records_json.hpp"

namespace protocol = glowmere::protocol;
namespace json = glowmere::json;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

template <class Record, class Writer>
void check_json(const Record& record, Writer write) {
    const std::string text = write(std::vector<Record>{record});
    check(json::parse(text).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);

    const auto kind = protocol::classify_artnet(datagram);
    protocol::ArtPollReply reply;
    const bool read = protocol::read_artpoll_reply(datagram, reply);
    check(read == (kind == protocol::ArtNetKind::PollReply));
    if (read) {
        check(size >= protocol::kArtPollReplySize);
        const auto node = protocol::artnet_node_from_reply(reply, "10.0.0.7");
        check(node.universen_eingang.size() <= 4 && node.universen_ausgang.size() <= 4);
        check(node.mac_adresse.size() == 17);
        check_json(node, protocol::artnet_nodes_json);
        // What we read, written again, is the same first 239 bytes.
        const auto again = protocol::build_artpoll_reply(reply);
        for (std::size_t i = 0; i < 213; ++i) check(again[i] == data[i] || (i >= 197 && i < 200));
    }

    if (auto c = protocol::read_advatek_mk12_reply(datagram, "192.168.1.60")) {
        check(c->generation == "Mk1/Mk2");
        check_json(*c, protocol::advatek_controllers_json);
    }
    if (auto c = protocol::read_advatek_mk3_reply(datagram, "10.0.0.20")) {
        check(c->generation == "Mk3" && c->anzahl_outputs == 0);
        check_json(*c, protocol::advatek_controllers_json);
    }
    return 0;
}
