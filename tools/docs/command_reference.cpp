#include "docs/command_reference.hpp"

#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "docs/markdown_cell.hpp"

#include "commands/register_commands.hpp"
#include "control/rest_query.hpp"
#include "json/record_doc.hpp"

namespace glowmere::docs {
namespace {

// The links of a record type text point into records.md.
std::string linked_into_records(std::string_view type) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = type.find("](#"); at != std::string_view::npos; at = type.find("](#", from)) {
        out.append(type.substr(from, at - from)).append("](records.md#");
        from = at + 3;
    }
    return out.append(type.substr(from));
}

void write_contents(std::string& out, const ReferenceTables& tables) {
    out += "# Command reference\n\n";
    out +=
        "Written by `glowmere_docs` from the tables the program dispatches from; do not edit it by hand. "
        "`make docs` writes it anew, and a test fails when it differs from what the program says.\n\n";
    out += fmt::format("- [Bridge commands](#bridge-commands) ({})\n", tables.commands.size());
    out += fmt::format("- [Bridge shell requests](#bridge-shell-requests) ({})\n", tables.shell_requests.size());
    out += fmt::format("- [MCP tools](#mcp-tools) ({})\n", tables.tools.size());
    out += fmt::format("- [REST routes](#rest-routes) ({})\n", tables.rest_routes.size());
    out += fmt::format("- [OSC addresses](#osc-addresses) ({})\n\n", tables.osc_addresses.size());
}

void write_command(std::string& out, const commands::CommandDescription& command) {
    out += fmt::format("#### `{}`\n\n", command.name);
    out += command.summary + ".\n\n";
    out += fmt::format("**Mode:** {}. **Answer:** {}.\n\n", commands::mode_text(command.mode),
                       commands::answer_text(command.answer));
    if (command.args.empty()) {
        out += "No arguments.\n\n";
        return;
    }
    out += "| argument | type | optional |\n|---|---|---|\n";
    for (const auto& arg : command.args)
        out += fmt::format("| {} | {} | {} |\n", json::code_text(arg.name), table_cell(arg.type),
                           arg.optional ? "yes" : "no");
    out += "\n";
    // What each JSON text holds, linked to its record entry.
    for (const auto& arg : command.args)
        if (!arg.holds.empty()) out += fmt::format("JSON in `{}`: {}.\n\n", arg.name, linked_into_records(arg.holds));
}

void write_commands(std::string& out, const std::vector<commands::CommandDescription>& commands) {
    out += "## Bridge commands\n\n";
    out +=
        "`glowmere --stdio` reads one call per line on standard input, "
        "`{\"id\": 1, \"cmd\": \"<name>\", \"args\": {\"<argument>\": <value>, ...}}`, and answers on standard "
        "output with `{\"id\": 1, \"ok\": <result>}` or `{\"id\": 1, \"error\": <text>}`; a result of kind bytes "
        "comes as `{\"id\": 1, \"ok_bytes\": \"<base64>\"}`. An optional argument may be left out or be null. "
        "A *JSON text (string)* argument is a JSON document passed as a string, escaped inside the call; its "
        "type links to the record it holds in the [record reference](records.md). "
        "Answers are matched to calls by `id`, not by their order: a *sync (file worker)* command runs on the "
        "thread that reads and writes files and may answer after a later call on another thread, and an *async* "
        "command runs as a task. A command's effect is visible once it has answered; a call sent before that "
        "answer may still see the state before it.\n\n";
    std::string group;
    for (const auto& command : commands) {
        if (command.group != group || &command == &commands.front()) {
            group = command.group;
            out += fmt::format("### {}\n\n", group.empty() ? "Other commands" : group);
        }
        write_command(out, command);
    }
}

void write_shell_requests(std::string& out, const std::vector<platform::StdioBridge::ShellRequestReference>& requests) {
    out += "## Bridge shell requests\n\n";
    out +=
        "Besides commands, the bridge takes requests to the shell itself, one per line: "
        "`{\"id\": 1, \"shell\": \"<request>\", <its members>}`. A request with an `id` is answered "
        "`{\"id\": 1, \"ok\": <result>}` (null when it has none) or `{\"id\": 1, \"error\": <text>}`; "
        "one without an `id` is answered only when it fails.\n\n";
    out += "| request | members | what it does |\n|---|---|---|\n";
    for (const auto& request : requests)
        out += fmt::format("| {} | {} | {} |\n", json::code_text(request.name),
                           request.arguments.empty() ? "none" : table_cell(request.arguments),
                           table_cell(request.summary));
    out += "\n";
}

// "string", "integer (uint64)", "array of string or null", ...
std::string schema_type_text(const json::Value& property) {
    const json::Value* type = property.find("type");
    std::vector<std::string_view> names;
    if (type != nullptr && type->is_string()) names.push_back(type->as_string());
    if (type != nullptr && type->is_array())
        for (const json::Value& name : type->items())
            if (name.is_string()) names.push_back(name.as_string());
    std::string out;
    for (const auto name : names) {
        if (!out.empty()) out += " or ";
        out += name;
        const json::Value* items = property.find("items");
        if (name == "array" && items != nullptr && items->find("type") != nullptr)
            out += " of " + schema_type_text(*items);
        const json::Value* format = property.find("format");
        if ((name == "integer" || name == "number") && format != nullptr && format->is_string())
            out += fmt::format(" ({})", format->as_string());
    }
    return out.empty() ? "any" : out;
}

bool is_required(const json::Value& schema, std::string_view name) {
    const json::Value* required = schema.find("required");
    if (required == nullptr || !required->is_array()) return false;
    for (const json::Value& item : required->items())
        if (item.is_string() && item.as_string() == name) return true;
    return false;
}

std::string_view string_member(const json::Value& object, std::string_view key) {
    const json::Value* value = object.find(key);
    return value != nullptr && value->is_string() ? value->as_string() : std::string_view();
}

void write_tool(std::string& out, const mcp::ToolRoute& tool) {
    out += fmt::format("#### `{}`\n\n{}\n\n", tool.name, tool.description);
    const json::Value* properties = tool.input_schema->find("properties");
    if (properties == nullptr || !properties->is_object() || properties->members().empty()) {
        out += "No parameters.\n\n";
        return;
    }
    out += "| parameter | type | required | description |\n|---|---|---|---|\n";
    for (const json::Member& member : properties->members()) {
        const json::Value* default_value = member.value.find("default");
        std::string required = is_required(*tool.input_schema, member.key) ? "yes" : "no";
        if (default_value != nullptr && default_value->is_null()) required += " (default null)";
        out += fmt::format("| {} | {} | {} | {} |\n", json::code_text(member.key.view()),
                           table_cell(schema_type_text(member.value)), required,
                           table_cell(string_member(member.value, "description")));
    }
    out += "\n";
}

void write_tools(std::string& out, const std::vector<mcp::ToolRoute>& tools) {
    out += "## MCP tools\n\n";
    out +=
        "The MCP server (switched on in `mcp.json`) offers these tools to `tools/list` and runs them on "
        "`tools/call` with `{\"name\": \"<tool>\", \"arguments\": {...}}`. Each tool's parameters are its input "
        "schema's properties.\n\n";
    for (const auto& tool : tools) write_tool(out, tool);
}

void write_rest_routes(std::string& out, const std::vector<control::RestRouteReference>& routes) {
    out += "## REST routes\n\n";
    out +=
        "The REST server (switched on in `control.json`) answers on its bind address and port. Every request must "
        "name the listener in its Host header. Where a token is set, the API asks for "
        "`Authorization: Bearer <token>`. A HEAD request is served like GET; a path served under other methods "
        "answers 405. Request bodies are never read: arguments come in the path and the query. A query argument "
        "that is missing or does not read as its type is answered `400` with a `text/plain` body, ";
    // The example is the text the route itself answers to a query without `ms`.
    out += fmt::format("`{}…` (for example {}), before the route runs.\n\n", control::kQueryRejectionPrefix,
                       code_span(control::query_u64(std::nullopt, "ms").error()));
    out += "| method | path | query | auth | what it does | answer |\n|---|---|---|---|---|---|\n";
    for (const auto& route : routes) {
        const std::string query =
            route.query.empty() ? "" : fmt::format("`{}` ({}, required)", route.query, route.query_type);
        std::string answer(route.answer);
        if (!route.query.empty())
            answer += fmt::format("; `400` `text/plain` `{}…` when `{}` is missing or not a {}",
                                  control::kQueryRejectionPrefix, route.query, route.query_type);
        out += fmt::format("| {} | {} | {} | {} | {} | {} |\n", route.methods, json::code_text(route.path), query,
                           table_cell(route.auth), table_cell(route.summary), table_cell(answer));
    }
    out += "\n";
}

void write_osc_addresses(std::string& out, const std::vector<control::OscAddressReference>& addresses) {
    out += "## OSC addresses\n\n";
    out +=
        "The OSC server (switched on in `control.json`) takes UDP messages and bundles on its bind address and port; "
        "a bundle's messages run in order at once, whatever their time tag. Only a message's first argument is read; "
        "an address whose argument does not convert does nothing. Other addresses are ignored.\n\n";
    out += "| address | first argument | what it does |\n|---|---|---|\n";
    for (const auto& address : addresses)
        out +=
            fmt::format("| {} | {} | {} |\n", json::code_text(address.address),
                        address.argument.empty() ? "none" : table_cell(address.argument), table_cell(address.summary));
}

}  // namespace

ReferenceTables program_reference_tables() {
    commands::Dispatcher dispatcher(commands::DispatcherContext{});
    commands::register_all_commands(dispatcher);
    return {dispatcher.descriptions(), platform::StdioBridge::shell_request_reference(), mcp::tool_routes(),
            control::rest_route_reference(), control::osc_address_reference()};
}

std::string command_reference_markdown(const ReferenceTables& tables) {
    std::string out;
    write_contents(out, tables);
    write_commands(out, tables.commands);
    write_shell_requests(out, tables.shell_requests);
    write_tools(out, tables.tools);
    write_rest_routes(out, tables.rest_routes);
    write_osc_addresses(out, tables.osc_addresses);
    return out;
}

}  // namespace glowmere::docs
