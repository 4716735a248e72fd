#pragma once

// The output router's senders, one per protocol and target key, kept from
// one configuration to the next while a route still names them. Erasing a
// sender closes its socket (a shared one when its last sender goes).

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/output_protocol.hpp"
#include "protocol/send_batch.hpp"

namespace glowmere::engine {

class SenderPool {
public:
    // The sender of `protocol` under `target`, or null.
    template <class Sender>
    Sender* find(protocol::OutputProtocol protocol, std::string_view target) const {
        auto it = senders_.find(KeyView{protocol, target});
        return it == senders_.end() ? nullptr : dynamic_cast<Sender*>(it->second.get());
    }
    // The first sender of `protocol` (in target order) that `pred` accepts, or null.
    template <class Sender, class Pred>
    const Sender* find_if(protocol::OutputProtocol protocol, Pred&& pred) const {
        for (auto it = senders_.lower_bound(KeyView{protocol, {}}); it != senders_.end(); ++it) {
            if (it->first.protocol != protocol) break;
            const auto* sender = dynamic_cast<const Sender*>(it->second.get());
            if (sender && pred(*sender)) return sender;
        }
        return nullptr;
    }

    void add(protocol::OutputProtocol protocol, std::string target, std::unique_ptr<protocol::StagedSender> sender) {
        senders_.emplace(Key{protocol, std::move(target)}, std::move(sender));
    }
    // Erases every sender `keep(protocol, target)` refuses.
    template <class Keep>
    void keep_only(Keep&& keep) {
        for (auto it = senders_.begin(); it != senders_.end();)
            it = keep(it->first.protocol, std::string_view(it->first.target)) ? std::next(it) : senders_.erase(it);
    }
    std::size_t size() const { return senders_.size(); }

private:
    struct Key {
        protocol::OutputProtocol protocol;
        std::string target;
    };
    struct KeyView {
        protocol::OutputProtocol protocol;
        std::string_view target;
    };
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            if (a.protocol != b.protocol) return a.protocol < b.protocol;
            return std::string_view(a.target) < std::string_view(b.target);
        }
    };

    std::map<Key, std::unique_ptr<protocol::StagedSender>, KeyLess> senders_;
};

}  // namespace glowmere::engine
