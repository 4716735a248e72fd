// Connects to the program's MCP server with the TypeScript SDK's client over
// streamable HTTP, asks for what a real assistant would see, ends its session
// and prints a JSON summary on standard output for the test to check.
//
//   node mcp_client.mjs <url> [<bearer token>]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [url, token] = process.argv.slice(2);
const requestInit = token ? { headers: { Authorization: `Bearer ${token}` } } : undefined;
const transport = new StreamableHTTPClientTransport(new URL(url), { requestInit });
const client = new Client({ name: "glowmere-e2e", version: "1.0.0" });

const summary = {};
try {
  await client.connect(transport);
  summary.sessionId = transport.sessionId;
  summary.protocolVersion = transport.protocolVersion;
  summary.serverInfo = client.getServerVersion();
  summary.capabilities = client.getServerCapabilities();
  summary.instructions = client.getInstructions();
  summary.tools = (await client.listTools()).tools;
  await client.ping();
  try {
    await client.callTool({ name: "no_such_tool", arguments: {} });
    summary.unknownTool = "answered";
  } catch (e) {
    summary.unknownTool = { code: e.code, message: e.message };
  }
  await transport.terminateSession();
  summary.terminated = transport.sessionId === undefined;
  await client.close();
} catch (e) {
  summary.failure = String(e && e.stack ? e.stack : e);
}
process.stdout.write(JSON.stringify(summary) + "\n");
