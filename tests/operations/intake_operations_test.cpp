// What arrived before the front end listened: kept until taken, taken once,
// the newer replacing the older; a poisoned state keeps nothing.

#include "operations/intake_operations.hpp"

#include <gtest/gtest.h>

namespace operations = glowmere::operations;
using operations::ErrorKind;

TEST(IntakeOperations, KeptUntilTakenTakenOnceTheNewerWins) {
    struct Kind {
        const char* what;
        operations::OpStatus (*keep)(const operations::Services&, std::string);
        operations::OpResult<std::optional<std::string>> (*take)(const operations::Services&);
    };
    const Kind kinds[] = {
        {"open file", operations::keep_pending_open_file, operations::take_pending_open_file},
        {"deep link", operations::keep_pending_deep_link, operations::take_pending_deep_link},
    };
    for (const auto& k : kinds) {
        auto services = operations::make_services({});
        EXPECT_EQ(*k.take(*services), std::nullopt) << k.what;
        ASSERT_TRUE(k.keep(*services, "first").ok());
        ASSERT_TRUE(k.keep(*services, "second").ok());
        EXPECT_EQ(*k.take(*services), "second") << k.what;
        EXPECT_EQ(*k.take(*services), std::nullopt) << k.what;

        services->poison->store(true);
        EXPECT_EQ(k.keep(*services, "third").error().kind, ErrorKind::StatePoisoned);
        EXPECT_EQ(k.take(*services).error().kind, ErrorKind::StatePoisoned);
    }
    // The two are kept apart, and what the set-up hands over waits from the start.
    operations::ServicesInit init;
    init.intake.pending_open_file = "/show.glowmere";
    auto services = operations::make_services(std::move(init));
    EXPECT_EQ(*operations::take_pending_deep_link(*services), std::nullopt);
    EXPECT_EQ(*operations::take_pending_open_file(*services), "/show.glowmere");
}
