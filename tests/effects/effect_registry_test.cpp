/*
 * Checks that the registry holds one factory per exact id and hands back the one it displaces. The
 * stored factories can't be compared directly, so the tests call them and read a tag from the
 * effect they make.
 */
#include <gtest/gtest.h>

#include "effects/effect_registry.hpp"

namespace fx = glowmere::effects;
namespace effects = glowmere::effects;

namespace {

// Test effect whose description tells which factory made it.
class TaggedEffect final : public fx::Effect {
public:
    // Keeps a view, not a copy, so the text must outlive the effect; the tests pass string
    // literals.
    explicit TaggedEffect(std::string_view tag) : tag_(tag) {}
    std::string_view id() const override { return "regenbogen"; }
    std::string_view name() const override { return "Rainbow"; }
    std::string_view description() const override { return tag_; }
    std::vector<fx::ParameterDefinition> parameters() const override { return {}; }
    void render(const effects::RenderContext&, const fx::ParameterMap&, std::span<fx::LinRgba>) const override {}

private:
    std::string_view tag_;
};

// The lambda holds its own copy of the view and makes a new effect at each call.
fx::EffectFactory tagged_factory(std::string_view tag) {
    return [tag] { return std::make_unique<TaggedEffect>(tag); };
}

}  // namespace

TEST(EffectRegistry, SecondInsertReplacesAndReturnsTheFirst) {
    fx::EffectRegistry registry;
    // False means an empty optional: there was nothing to displace.
    EXPECT_FALSE(fx::effect_registry_insert(registry, "regenbogen", tagged_factory("first")));
    auto previous = fx::effect_registry_insert(registry, "regenbogen", tagged_factory("second"));
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ((*previous)()->description(), "first");
    ASSERT_EQ(registry.size(), 1u);
    const fx::EffectFactory* found = fx::effect_registry_find(registry, "regenbogen");
    // A failed lookup gives null, so this must stop the test before the pointer is used.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)()->description(), "second");
}

TEST(EffectRegistry, LookupIsExactAndCaseSensitive) {
    fx::EffectRegistry registry;
    fx::effect_registry_insert(registry, "regenbogen", tagged_factory("x"));
    EXPECT_NE(fx::effect_registry_find(registry, "regenbogen"), nullptr);
    EXPECT_EQ(fx::effect_registry_find(registry, "Regenbogen"), nullptr);
    // A trailing blank makes a different id; nothing is trimmed.
    EXPECT_EQ(fx::effect_registry_find(registry, "regenbogen "), nullptr);
    EXPECT_EQ(fx::effect_registry_find(registry, ""), nullptr);
}
