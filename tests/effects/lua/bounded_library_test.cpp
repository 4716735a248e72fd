/*
 * Compares the script state's bounded string and table functions with those of stock Lua, and
 * checks that long loops inside them are cut off. One script runs in a plain state and in a
 * LuaState, and writes each result as one line of text; the two texts are split and compared line
 * by line. Errors are caught and written out too, so their wording must also agree. Separate tests
 * give the bounded versions work that would practically never finish and expect the time budget to
 * end it.
 */
#include <gtest/gtest.h>

#include "effects/lua/bounded_library.hpp"
#include "effects/lua/lua_test_helpers.hpp"

using namespace lua_test;

namespace {

// Runs the same cases through our replacements and through the standard
// library of a plain state; the serialised results must be identical.
constexpr const char* kCases = R"lua(
local function ser(...)
  local t = table.pack(...)
  local parts = {}
  for i = 1, t.n do
    local v = t[i]
    parts[i] = type(v) .. ":" .. (type(v) == "string" and string.format("%q", v) or tostring(v))
  end
  return table.concat(parts, ",")
end
local function try(f, ...)
  local r = table.pack(pcall(f, ...))
  return ser(table.unpack(r, 1, r.n))
end
local function all(f, ...)
  local out = {}
  local ok, err = pcall(function(...)
    for a, b, c in f(...) do out[#out + 1] = ser(a, b, c) end
  end, ...)
  if not ok then out[#out + 1] = "error:" .. err end
  return table.concat(out, ";")
end
local out = {}
local function add(s) out[#out + 1] = s end

local fixed = {
  {"hello world", "o w"}, {"hello world", "o", 6}, {"hello", "l+"}, {"hello", "(h)(e)"},
  {"hello", "()ll()"}, {"key = value", "(%w+)%s*=%s*(%w+)"}, {"  trim  ", "^%s*(.-)%s*$"},
  {"THE (quick) fox", "%((%a+)%)"}, {"f(a(b)c)d", "%b()"}, {"THE quick", "%f[%a]%a+"},
  {"abcabc", "(abc)%1"}, {"a.b", "a.b", 1, true}, {"a+b", "a+b", 1, true}, {"x", "[]"},
  {"x", "[a"}, {"x", "%"}, {"x", "(()"}, {"x", "%1"}, {"x", "%b"}, {"x", "%f"},
  {"abc", "", 10}, {"abc", "", -1}, {"abc", "b", -10}, {"abc", "^b"}, {"abc", "c$"},
  {"a$c", "$c"}, {"[x]", "[%]]"}, {"a-b", "[a%-]+"}, {"2024-06-01", "(%d+)-(%d%d)-(%d%d)"},
  {"\0a\0", "%z"}, {"a\0b", "a\0b"}, {"aaa", "a-b"}, {"aaab", "a-b"}, {"abc", "[^a]+"},
  {"x=1, y=2", "(%w+)=(%w+)"}, {"hello", "h?ello"}, {"ello", "h?ello"}, {"ABC", "%u%l*"},
}
for _, c in ipairs(fixed) do
  add(try(string.find, table.unpack(c)))
  add(try(string.match, c[1], c[2], c[3]))
  add(all(string.gmatch, c[1], c[2], c[3]))
  add(try(string.gsub, c[1], c[2], "<%0>"))
end
add(try(string.gsub, "hello world", "(o)", "%1%1"))
add(try(string.gsub, "hello world", "o", "0", 1))
add(try(string.gsub, "hello", "", "-"))
add(try(string.gsub, "abc", "%w", "%2"))
add(try(string.gsub, "abc", "%w", "%x"))
add(try(string.gsub, "abc", "%w", {a = "1", b = true, c = false}))
add(try(string.gsub, "abc", "%w", function(c) if c == "b" then return nil end return c:upper() end))
add(try(string.gsub, "abc", "%w", function() return {} end))
add(try(string.gsub, "abc", "()", "%1"))
add(try(string.gsub, "abc", "^a", "x"))
add(try(string.gsub, "abc", "b", 5))
add(try(string.gsub, "abc", "b", nil))
add(try(("x"):rep(40).find, ("x"):rep(40), "x+$"))
add(try(string.find, ("("):rep(40) .. "a" .. (")"):rep(40), ("%("):rep(33)))

-- Random patterns over a small alphabet, checked the same way.
math.randomseed(42)
local atoms = {"a", "b", ".", "%a", "%d", "[ab]", "[^a]", "%b()", "%f[%a]", "(", ")", "()", "%1", "^", "$"}
local quants = {"", "", "*", "+", "-", "?"}
local chars = {"a", "b", "c", "1", "(", ")", " "}
for _ = 1, 3000 do
  local p = {}
  for _ = 1, math.random(1, 6) do p[#p + 1] = atoms[math.random(#atoms)] .. quants[math.random(#quants)] end
  local s = {}
  for _ = 1, math.random(0, 12) do s[#s + 1] = chars[math.random(#chars)] end
  local subject, pattern = table.concat(s), table.concat(p)
  add(try(string.find, subject, pattern))
  add(all(string.gmatch, subject, pattern))
  add(try(string.gsub, subject, pattern, "[%0]"))
end

-- table.move and string.rep keep their results.
local function moved(...) return table.concat(table.move(...), " ") end
add(try(moved, {1, 2, 3, 4, 5}, 1, 3, 3))
add(try(moved, {1, 2, 3, 4, 5}, 3, 5, 1))
add(try(moved, {1, 2, 3}, 1, 3, 1, {9, 9, 9, 9}))
add(try(moved, {1, 2, 3}, 2, 1, 1))
add(try(table.move, {}, 1, math.maxinteger, 2))
add(try(table.move, {}, -1, math.maxinteger, 1))
add(try(table.move, 5, 1, 2, 1))
add(try(string.rep, "ab", 3, ","))
add(try(string.rep, "", 5))
add(try(string.rep, "", 3, ""))
add(try(string.rep, "x", 0))
add(try(string.rep, "x", -1, "y"))
add(try(string.rep, "x", 1e17))
return table.concat(out, "\n")
)lua";

// Produces the reference text with a bare Lua state and its full standard library, without the
// project's limits. The state is opened and closed here, so nothing carries over to other tests.
std::string run_in_plain_state() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Zero means that both compiling and running succeeded. On failure the top of the stack holds
    // the error message, which the streamed text shows.
    EXPECT_EQ(luaL_dostring(L, kCases), LUA_OK) << lua_tostring(L, -1);
    std::size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    // The characters belong to Lua and last only while the string and its state do, so they are
    // copied before lua_close.
    std::string result(text, len);
    lua_close(L);
    return result;
}

// Runs the same text through the project's own state and call path. Loading leaves the compiled
// chunk on the stack, and call_script then runs it with no arguments and one result.
std::string run_in_sandbox() {
    auto state = fl::LuaState::create();
    EXPECT_TRUE(state.ok());
    lua_State* L = state->get();
    EXPECT_EQ(luaL_loadstring(L, kCases), LUA_OK);
    auto ran = fl::call_script(*state, 0, 1);
    EXPECT_TRUE(ran.ok()) << ran.error();
    std::size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string result(text, len);
    // Takes the result off again only after the copy above; until then the stack entry keeps the
    // string from being collected.
    lua_pop(L, 1);
    return result;
}

// Splits at each newline and keeps empty pieces, so line numbers stay in step between the two
// texts: "a\n\nb" gives "a", "" and "b", and an empty text gives one empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        out.push_back(text.substr(start, nl - start));
    }
    // What follows the last newline is a line too; without this step the final case would be lost.
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

// Both runs seed Lua's generator with 42, so they build the same random patterns and line i is the
// same case on both sides.
TEST(LuaBoundedLibrary, GivesTheStandardLibrarysResults) {
    const auto expected = lines(run_in_plain_state());
    const auto got = lines(run_in_sandbox());
    // Must come before the loop, which indexes both lists by the same i.
    ASSERT_EQ(got.size(), expected.size());
    // 3000 random rounds add three lines each, 9000 in all, and the fixed cases come on top. A
    // script that ended early in both states would give equal but short lists, and this check
    // catches that.
    ASSERT_GT(got.size(), 9000u);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "case line " << i + 1;
}

TEST(LuaBoundedLibrary, LoopsInCStopWithinTheBudget) {
    // The subjects contain no 'b', so the patterns fail only after trying a huge number of ways to
    // share out forty letters. That work happens within single C calls, where Lua's instruction
    // hook does not fire. The two table.move calls differ in target: 1 is the source start and 2
    // overlaps it from above, which standard Lua copies forward and backward.
    const std::vector<std::string> runaways = {
        "string.find(string.rep('a', 40), string.rep('a*', 20) .. 'b')",
        "string.match(string.rep('a', 40), string.rep('a-', 20) .. 'b')",
        "string.gsub(string.rep('a', 40), string.rep('a*', 20) .. 'b', '')",
        "for _ in string.gmatch(string.rep('a', 40), string.rep('a?', 40) .. 'b') do end",
        "table.move({}, 1, 1e15, 1)",
        "table.move({}, 1, 1e15, 2)",
        // Catching the error and trying again gets it again at once.
        "while true do pcall(string.find, string.rep('a', 40), string.rep('a*', 20) .. 'b') end",
    };
    for (const auto& code : runaways) {
        // A new state for each case, so a spent budget cannot be the reason the next one fails.
        auto state = fl::LuaState::create(quick_limits());
        ASSERT_TRUE(state.ok());
        auto ran = fl::run_script_chunk(*state, code);
        ASSERT_FALSE(ran.ok()) << code;
        EXPECT_TRUE(starts_with(ran.error(), "runtime error: ")) << ran.error();
        // Searched for anywhere in the text, because a script position may stand between the
        // prefix and this message.
        EXPECT_NE(ran.error().find("time budget of 150 ms exceeded"), std::string::npos) << ran.error();
    }
}

// An empty text repeated 1e15 times is still empty, with or without an empty separator. Looping
// over the count would run into the 150 ms budget and fail, so the expected 0 also shows that the
// count is not walked.
TEST(LuaBoundedLibrary, RepeatingNothingReturnsAtOnce) {
    auto state = fl::LuaState::create(quick_limits());
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(eval(*state, "#string.rep('', 1e15) + #string.rep('', 1e15, '')"), "0");
}
