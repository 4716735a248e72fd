// Staged universe packets: where each packet's channel data and sequence
// byte sit, and how a frame is cut into rounds so that a universe staged
// twice waits for the outcome of its packet before.

#include "protocol/staged_universes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace glowmere::protocol {
namespace {

using Rounds = std::vector<std::pair<std::size_t, std::size_t>>;

Rounds rounds_of(StagedUniverses& staged) {
    Rounds rounds;
    staged.begin_frame();
    for (auto round = staged.next_round(); round.first != round.end; round = staged.next_round())
        rounds.emplace_back(round.first, round.end);
    return rounds;
}

TEST(StagedUniverses, AUniverseAlreadyInARoundStartsTheNext) {
    struct Case {
        std::vector<std::uint16_t> universes;
        Rounds rounds;
    };
    const Case cases[] = {
        {{}, {}},
        {{1, 2, 3}, {{0, 3}}},
        {{1, 5, 2, 5}, {{0, 3}, {3, 4}}},
        {{4, 4, 4}, {{0, 1}, {1, 2}, {2, 3}}},
        // The second round starts afresh: 2 is not in it until slot 4.
        {{1, 2, 1, 3, 2}, {{0, 2}, {2, 5}}},
    };
    for (const auto& c : cases) {
        StagedUniverses staged(20, 8, 3);
        for (auto u : c.universes) staged.add(u);
        EXPECT_EQ(rounds_of(staged), c.rounds) << ::testing::PrintToString(c.universes);
        EXPECT_TRUE(staged.frame_done());
        EXPECT_EQ(rounds_of(staged), c.rounds) << "every frame cuts the same rounds";
    }
}

TEST(StagedUniverses, ChannelsAndSequenceSitInTheirSlotsPacket) {
    constexpr std::size_t kSize = 530, kData = 18, kSequence = 12;
    StagedUniverses staged(kSize, kData, kSequence);
    staged.add(9);
    staged.add(3);
    ASSERT_EQ(staged.size(), 2u);
    EXPECT_EQ(staged.universe(1), 3);
    for (std::size_t slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(staged.packet(slot).size(), kSize);
        EXPECT_EQ(staged.channels(slot).data(), staged.packet(slot).data() + kData);
        EXPECT_EQ(std::count(staged.packet(slot).begin(), staged.packet(slot).end(), 0), static_cast<long>(kSize));
    }
    EXPECT_EQ(staged.packet(1).data(), staged.packet(0).data() + kSize);
    staged.set_sequence(1, 77);
    EXPECT_EQ(staged.packet(1)[kSequence], 77);
    EXPECT_EQ(staged.sequence(1), 77);
    EXPECT_EQ(staged.packet(0)[kSequence], 0);

    staged.set_status(0, {SendFailure::Socket, 105});
    staged.begin_frame();
    EXPECT_TRUE(staged.status(0).ok()) << "a frame starts without failures";
    staged.clear();
    EXPECT_EQ(staged.size(), 0u);
}

}  // namespace
}  // namespace glowmere::protocol
