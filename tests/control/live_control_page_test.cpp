/*
 * Checks the live control page as plain text, with no browser involved: both tests copy the page
 * into a string and search it for fragments. One list holds fragments that must occur, the other
 * holds forms of reference that must not. Matching is byte for byte, so a changed quote, space or
 * dash in the page's markup or script makes a fragment count as missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/live_control_page.hpp"
#include "util/utf8.hpp"

using glowmere::control::live_control_page;

TEST(LiveControlPage, IsOneSelfContainedEnglishDocument) {
    const std::string page(live_control_page());
    // A search backwards from position 0 can match only at index 0, so this is a prefix check:
    // even a blank line before the doctype fails it.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_TRUE(glowmere::util::is_valid_utf8(page));
    for (const char* text :
         {"<title>Glowmere Studio — Live Control</title>",
          "width=device-width, initial-scale=1, viewport-fit=cover",
          ">Live Control<",
          "connecting…",
          "title=\"Refresh cues\"",
          ">Playback<",
          ">Master Brightness<",
          "Global dimmer",
          ">100%<",
          ">Black<",
          ">Full<",
          "title=\"Play (Space)\"",
          "title=\"Pause (Space)\"",
          "title=\"Stop (S)\"",
          "placeholder=\"Filter cues…\"",
          "Loading cues…",
          "Connection &amp; bearer token",
          "placeholder=\"Bearer token (only if configured in Settings)\"",
          "Stored locally in your browser and sent as <code>Authorization: Bearer …</code>. Leave empty if no token "
          "is set.",
          "'gs_token'",
          "'401 — invalid or missing token'",
          "'No cues yet — create presets in the app.'",
          "'No matches.'",
          "\"Couldn't load cues — \"",
          "'Cue failed — '",
          "' failed — '",
          "'Seek failed — '",
          "'Brightness failed — '",
          "'Token saved'",
          "'Token cleared'",
          "'Refreshed'",
          "'▶ '",
          "' · loop'",
          "'CUE '",
          "'Cue '",
          "--hintergrund: #1e1e1e",
          "--panel-kopf: #2a2a2a",
          "--erfolg: #4ade80"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

TEST(LiveControlPage, LoadsNothingFromElsewhere) {
    const std::string page(live_control_page());
    // Only absolute or embedded references are ruled out. A request to a path on the same host,
    // such as fetch('/api/status'), matches none of these.
    for (const char* reference :
         {"src=\"http", "href=\"http", "url(http", "@import", "fetch('http", "//cdn", "<link", "<script src"}) {
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    }
    // Cue texts go in as text, never as markup.
    EXPECT_EQ(page.find("innerHTML"), std::string::npos);
}
