/*
 * Tests the lookup of a cue by id and the texts shown for a cue. find_cue gives the first cue in
 * list order whose number, or whose non-empty label, equals the id exactly. The result is a
 * pointer into the given list, or nullptr, so it is good only as long as that list.
 */
#include "project/cue_lookup.hpp"

#include <gtest/gtest.h>

namespace project = glowmere::project;

namespace {

project::Cue cue(std::string number, std::string label) {
    project::Cue c;
    c.number = std::move(number);
    c.label = std::move(label);
    return c;
}

}  // namespace

TEST(CueLookup, FindsTheFirstCueByNumberOrNonEmptyLabel) {
    // The first cue's label and the second cue's number are both "2".
    const std::vector<project::Cue> cues = {cue("1", "2"), cue("2", ""), cue("3", "Finale"), cue("", "Leer"),
                                            cue("3", "Zweite Drei")};
    struct Case {
        std::string id;
        int index;  // -1: none
    };
    // "2" gives index 0, since the first cue's label comes before the second cue's number: numbers
    // have no precedence across the list. An empty id gives 3 through the empty number there.
    const Case cases[] = {
        {"1", 0}, {"2", 0},       {"Finale", 2}, {"3", 2},        {"Leer", 3},
        {"", 3},  {"finale", -1}, {"4", -1},     {"Finale ", -1}, {"Zweite Drei", 4},
    };
    for (const auto& c : cases) {
        const project::Cue* found = project::find_cue(cues, c.id);
        if (c.index < 0) {
            EXPECT_EQ(found, nullptr) << c.id;
        } else {
            EXPECT_EQ(found, &cues[static_cast<std::size_t>(c.index)]) << c.id;
        }
    }
    // An empty id matches no empty label.
    EXPECT_EQ(project::find_cue({cue("1", "")}, ""), nullptr);
    EXPECT_EQ(project::find_cue({}, "1"), nullptr);
}

TEST(CueLookup, DisplayTextAndKind) {
    EXPECT_EQ(project::cue_display_text(cue("7", "Intro")), "Intro");
    EXPECT_EQ(project::cue_display_text(cue("7", "")), "7");
    EXPECT_EQ(project::cue_kind_name(project::CueAction::Kind::Look), "look");
    EXPECT_EQ(project::cue_kind_name(project::CueAction::Kind::Show), "show");
}
