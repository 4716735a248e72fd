// What the dispatcher's table says about a command for the reference: the
// type text of each C++ argument type, the optional and JSON-text marks, the
// answer's wording, and what a registration records.

#include <gtest/gtest.h>

#include "commands/dispatcher.hpp"

using namespace glowmere;
using namespace glowmere::commands;

namespace {

// Compares the reference texts of commands with literal strings at two levels. The first tests
// call the free functions that turn a C++ type, an object member, an enumeration or an answer into
// text. The last one makes three registrations with a real dispatcher and reads back the
// descriptions it kept. No command is dispatched, so the registered bodies only have to fit the
// argument list and mode they are registered with.
struct ArgCase {
    ArgDescription described;
    ArgDescription expected;
};

TEST(CommandDescriptionTest, ArgumentTypeTextComesFromTheCppType) {
    // Each expected row reads name, type text, optional mark, JSON-text mark. The marks are
    // independent: an optional string named exportKonfigurationJson sets both. The JSON mark needs
    // a string type and the exact ending "Json", so the key "json", a key with "Json" in front and
    // a list named idsJson all stay unmarked.
    const ArgCase cases[] = {
        {describe_arg(arg<std::string>("name")), {"name", "string", false, false}},
        {describe_arg(arg<bool>("on")), {"on", "bool", false, false}},
        {describe_arg(arg<std::uint8_t>("priority")), {"priority", "u8", false, false}},
        {describe_arg(arg<std::uint16_t>("port")), {"port", "u16", false, false}},
        {describe_arg(arg<std::uint32_t>("fps")), {"fps", "u32", false, false}},
        {describe_arg(arg<std::uint64_t>("positionMs")), {"positionMs", "u64", false, false}},
        {describe_arg(arg<std::int32_t>("x")), {"x", "i32", false, false}},
        {describe_arg(arg<std::int64_t>("y")), {"y", "i64", false, false}},
        {describe_arg(arg<float>("gain")), {"gain", "f32", false, false}},
        {describe_arg(arg<double>("ratio")), {"ratio", "f64", false, false}},
        {describe_arg(arg<Usize>("ledCount")), {"ledCount", "usize", false, false}},
        {describe_arg(arg<json::Value>("anything")), {"anything", "any JSON value", false, false}},
        {describe_arg(arg<ChannelArg>("channel")),
         {"channel", "channel number (from the shell request open_channel)", false, false}},
        {describe_arg(arg<std::vector<std::string>>("ids")), {"ids", "list of string", false, false}},
        // optional: absent or null is none; the type is the inner one
        {describe_arg(arg<std::optional<std::uint16_t>>("rotation")), {"rotation", "u16", true, false}},
        {describe_arg(arg<std::optional<std::vector<std::uint8_t>>>("colorOrder")),
         {"colorOrder", "list of u8", true, false}},
        // a string whose key ends in Json holds a JSON document
        {describe_arg(arg<std::string>("sequenceJson")), {"sequenceJson", "JSON text (string)", false, true}},
        {describe_arg(arg<std::optional<std::string>>("exportKonfigurationJson")),
         {"exportKonfigurationJson", "JSON text (string)", true, true}},
        {describe_arg(arg<std::string>("json")), {"json", "string", false, false}},
        {describe_arg(arg<std::string>("jsonPath")), {"jsonPath", "string", false, false}},
        {describe_arg(arg<std::vector<std::string>>("idsJson")), {"idsJson", "list of string", false, false}},
    };
    // Compares whole descriptions, so a wrong mark fails just like a wrong type text. The name is
    // printed because every row fails at this same line.
    for (const auto& c : cases) EXPECT_EQ(c.described, c.expected) << c.expected.name;
}

TEST(CommandDescriptionTest, ObjectAndEnumerationArgumentsNameTheirParts) {
    EXPECT_EQ(member_text<std::uint16_t>("port"), "port: u16");
    // Inside an object text an optional member shows as a question mark on its name, while a
    // top-level argument carries a separate flag.
    EXPECT_EQ(member_text<std::optional<bool>>("enabled"), "enabled?: bool");
    // The members come in already formatted, so object_text only has to join and wrap them.
    EXPECT_EQ(object_text({"a: u8", "b?: string"}), "object {a: u8, b?: string}");
    EXPECT_EQ(one_of_text(std::array<std::string_view, 2>{"serial", "net"}), "string: one of `serial`, `net`");
}

TEST(CommandDescriptionTest, AnswerTextNamesKindContentAndNull) {
    // Answer::null() has no content, so its text is the bare kind without a colon. or_null() keeps
    // the kind and content and appends ", or null".
    const std::pair<Answer, std::string_view> cases[] = {
        {Answer::null(), "null"},
        {Answer::text("the slot id"), "text: the slot id"},
        {Answer::json_text("the presets"), "JSON text: the presets"},
        {Answer::number("the master brightness"), "number: the master brightness"},
        {Answer::object("the canvas").or_null(), "object: the canvas, or null"},
        {Answer::list("the devices"), "list: the devices"},
        {Answer::bytes("the file's content"), "bytes: the file's content"},
    };
    for (const auto& [answer, text] : cases) EXPECT_EQ(answer_text(answer), text);
}

TEST(CommandDescriptionTest, RegistrationRecordsModeGroupArgumentsAndTheAboutAboveIt) {
    // An empty context is enough here, since registering needs neither a shell nor services.
    Dispatcher d(DispatcherContext{});
    d.begin_group("Devices");
    d.about("Add a device", Answer::object("the new device"));
    d.add_sync("add", args(arg<std::string>("name"), arg<std::optional<std::uint16_t>>("port")), Uses::Nothing,
               [](const CommandEnv&, std::string, std::optional<std::uint16_t>) -> CommandResult { return ok_null(); });
    // Registered without an about() of its own, to show that the summary and answer given for
    // "add" do not carry over.
    d.add_file_sync("undescribed", no_args(), Uses::Nothing,
                    [](const CommandEnv&) -> CommandResult { return ok_null(); });
    d.begin_group("Engine");
    d.about("Read a level", Answer::number("the level"));
    // The coroutine takes its environment by value; a reference could dangle once the body is
    // resumed after the caller's object is gone.
    d.add_async("level", no_args(), Uses::Nothing,
                [](CommandEnv) -> boost::asio::awaitable<CommandResult> { co_return ok_null(); });

    const auto& all = d.descriptions();
    // Stops the test on a wrong count, because the indexing below relies on three entries in
    // registration order.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "add");
    EXPECT_EQ(all[0].group, "Devices");
    EXPECT_EQ(all[0].mode, CommandMode::Sync);
    EXPECT_EQ(all[0].summary, "Add a device");
    EXPECT_EQ(answer_text(all[0].answer), "object: the new device");
    EXPECT_EQ(all[0].args,
              (std::vector<ArgDescription>{{"name", "string", false, false}, {"port", "u16", true, false}}));
    // about() describes only the registration right below it
    EXPECT_EQ(all[1].mode, CommandMode::SyncFile);
    EXPECT_EQ(all[1].summary, "");
    EXPECT_EQ(answer_text(all[1].answer), "null");
    EXPECT_EQ(all[2].group, "Engine");
    EXPECT_EQ(all[2].mode, CommandMode::Async);
    EXPECT_EQ(all[2].summary, "Read a level");
}

}  // namespace
