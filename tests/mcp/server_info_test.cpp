/*
 * Pins the texts an MCP client sees on connecting: the instructions, the protocol version agreed
 * on, and the initialize result that combines the two.
 */
#include <gtest/gtest.h>

#include "mcp/server_info.hpp"

namespace glowmere::mcp {
namespace {

TEST(ServerInfo, InstructionsText) {
    const std::string_view text = server_instructions();
    // Counts bytes, not characters: the dash and the arrows take three bytes each in UTF-8.
    EXPECT_EQ(text.size(), 618u);
    EXPECT_TRUE(text.starts_with("GlowmereStudio MCP Server \xE2\x80\x94 "));
    EXPECT_FALSE(text.ends_with("\n"));
    // Starts at 1 because the text has no final line break: 11 breaks make 12 lines.
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 12u);
    EXPECT_NE(text.find("4. set_parameter \xE2\x86\x92 tweak parameters in real-time\n"), std::string_view::npos);
    EXPECT_TRUE(text.ends_with(R"({"Boolean": true}, {"Enum": "Sinus"})"));
}

TEST(ServerInfo, VersionNegotiation) {
    for (const char* known : {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25", "2026-07-28"})
        EXPECT_EQ(negotiated_protocol_version(known), known);
    // The trailing space shows that versions must match exactly; anything unknown gets the
    // fallback.
    for (const char* other : {"", "2025-01-01", "2025-06-18 ", "latest"})
        EXPECT_EQ(negotiated_protocol_version(other), "2025-03-26");
}

TEST(ServerInfo, InitializeResult) {
    const std::string result = initialize_result_json("2025-06-18");
    const std::string head =
        R"({"protocolVersion":"2025-06-18","capabilities":{"tools":{}},)"
        R"("serverInfo":{"name":"glowmere-studio","version":"0.1.0"},"instructions":"GlowmereStudio MCP Server)";
    EXPECT_EQ(result.substr(0, head.size()), head);
    // Inside the JSON result the quotes of the instructions are escaped.
    EXPECT_TRUE(result.ends_with(R"({\"Enum\": \"Sinus\"}"})"));
    EXPECT_NE(initialize_result_json("1999-01-01").find(R"("protocolVersion":"2025-03-26")"), std::string::npos);
}

}  // namespace
}  // namespace glowmere::mcp
