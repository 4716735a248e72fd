// What an assistant does with the tools, through the TypeScript SDK's client
// against the running program: set up an Art-Net rig on the test's receiver,
// run a built-in effect and a Lua script, compose and play a sequence, and
// hit each tool family's error answers. Prints one JSON summary: every step's
// answer ({text} or {code, message}) under its label.
//
//   node mcp_tools_scenario.mjs <url> <art-net receiver port>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [url, receiverPort] = process.argv.slice(2);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const summary = { steps: {} };

async function connect(name) {
  const transport = new StreamableHTTPClientTransport(new URL(url));
  const client = new Client({ name, version: "1.0.0" });
  await client.connect(transport);
  return { client, transport };
}

// One call; a JSON-RPC error is an answer too.
async function call(client, name, args) {
  try {
    const result = await client.callTool({ name, arguments: args });
    if (result.content.length !== 1 || result.content[0].type !== "text") return { unexpected: result };
    return { text: result.content[0].text, isError: result.isError ?? false };
  } catch (e) {
    // The SDK puts "MCP error <code>: " before the server's message.
    const prefix = `MCP error ${e.code}: `;
    const message = typeof e.message === "string" && e.message.startsWith(prefix) ? e.message.slice(prefix.length) : e.message;
    return { code: e.code, message };
  }
}

async function step(client, label, name, args = {}) {
  const answer = await call(client, name, args);
  summary.steps[label] = answer;
  return answer;
}

const idIn = (answer) => (answer.text ?? "").match(/'([0-9a-f-]{36})'/)?.[1];

try {
  const a = await connect("glowmere-tools-a");
  const c = a.client;

  // The rig: one Art-Net device on the test's receiver, 200 LEDs over two universes.
  await step(c, "list_effects", "list_effects");
  await step(c, "list_devices_empty", "list_devices");
  const device = await step(c, "add_device", "add_device", { name: "Receiver", ip: "127.0.0.1", port: String(receiverPort) });
  const deviceId = device.text ? JSON.parse(device.text).id : "none";
  for (const universe of [0, 1])
    await step(c, `add_fixture_${universe}`, "add_fixture", {
      device_id: deviceId, universe, name: `Strip ${universe}`, led_type: "RGB", start_address: 1, led_count: 100, pixel_offset: 0,
    });
  await step(c, "apply_device_config", "apply_device_config");
  await step(c, "list_devices", "list_devices");

  // A built-in effect, tuned, then everything stopped.
  const started = await step(c, "start_effect", "start_effect", { effect_id: "regenbogen" });
  const slot = (started.text ?? "").match(/slot '([^']+)'/)?.[1] ?? "none";
  await step(c, "get_effect_parameters", "get_effect_parameters", { effect_id: "regenbogen" });
  await step(c, "set_parameter", "set_parameter", { slot_id: slot, parameter_id: "geschwindigkeit", value_json: '{"Float": 2.5}' });
  await sleep(400);
  await step(c, "stop_effect", "stop_effect", {});
  await sleep(200);

  // A Lua script with a parameter header: full green on every LED.
  const script = [
    '-- @params: [{"id":"level","name":"Level","param_type":{"type":"Float","config":{"default":1.0,"min":0,"max":1,"step":0.1}},"automatable":true}]',
    "function render()",
    "  for i = 0, led_count - 1 do set_led_rgb(i, 0, param_level, 0) end",
    "end",
  ].join("\n");
  await step(c, "get_script_guide", "get_script_guide");
  await step(c, "validate_lua_script", "validate_lua_script", { source_code: script });
  await step(c, "validate_lua_script_bad", "validate_lua_script", { source_code: "local x = 1" });
  await step(c, "run_lua_script", "run_lua_script", { source_code: script, name: "Green" });
  await sleep(400);
  await step(c, "stop_effect_script", "stop_effect", {});

  // A sequence composed step by step: one blue segment with a fade-in.
  const created = await step(c, "create_sequence", "create_sequence", { label: "Show", duration_ms: 60000, bpm: 120 });
  const track = await step(c, "add_track", "add_track", { name: "Lights" });
  const segment = await step(c, "add_segment", "add_segment", {
    effect_id: "volltonfarbe", start_ms: 0, end_ms: "60000", track_id: idIn(track), label: "Blue",
  });
  const segmentId = idIn(segment) ?? "none";
  const blue = '{"Color": {"r": 0.0, "g": 0.0, "b": 1.0, "a": 1.0}}';
  await step(c, "set_segment_static_parameter", "set_segment_static_parameter", { segment_id: segmentId, parameter_id: "farbe", value_json: blue });
  await step(c, "add_keyframe", "add_keyframe", { segment_id: segmentId, parameter_id: "farbe", time_ms: 0, value_json: blue, easing: "EaseIn" });
  await step(c, "set_segment_transition", "set_segment_transition", { segment_id: segmentId, fade_in_ms: 200, fade_in_easing: "EaseOut" });
  await step(c, "add_marker", "add_marker", { time_ms: 1500, label: "Drop", kind: "Section" });
  await step(c, "update_sequence_meta", "update_sequence_meta", { loop_active: true });
  summary.ids = { sequence: idIn(created), track: idIn(track), segment: segmentId };
  await step(c, "get_sequence", "get_sequence");
  await step(c, "play_sequence", "play_sequence");
  await sleep(300);
  await step(c, "get_playback_state_1", "get_playback_state");
  await sleep(400);
  await step(c, "get_playback_state_2", "get_playback_state");
  await step(c, "set_sequence_position", "set_sequence_position", { position_ms: "1500" });
  await step(c, "pause_sequence", "pause_sequence");
  await step(c, "set_sequence_loop", "set_sequence_loop", { loop_active: false });

  // Each family's error answers.
  const errors = {
    err_start_effect_missing: ["start_effect", {}],
    err_start_effect_unknown: ["start_effect", { effect_id: "gibtsnicht" }],
    err_set_parameter_json: ["set_parameter", { slot_id: slot, parameter_id: "x", value_json: "2.5" }],
    err_run_lua_script: ["run_lua_script", { source_code: "function render(" }],
    err_set_sequence_position: ["set_sequence_position", { position_ms: "-5" }],
    err_remove_track: ["remove_track", { track_id: "nope" }],
    err_update_segment: ["update_segment", { segment_id: segmentId, blend_mode: "normal" }],
    err_add_keyframe: ["add_keyframe", { segment_id: segmentId, parameter_id: "farbe", time_ms: 0, value_json: blue, easing: "Bouncy" }],
    err_add_marker: ["add_marker", { time_ms: 1, label: "x", kind: "cue" }],
    err_move_segment: ["move_segment", { segment_id: segmentId, start_ms: 70000 }],
    err_remove_device: ["remove_device", { device_id: "nope" }],
    err_add_fixture: ["add_fixture", { device_id: deviceId, universe: 0, name: "x", led_type: "rgb", start_address: 1, led_count: 1, pixel_offset: 0 }],
    err_add_device_port: ["add_device", { name: "x", ip: "127.0.0.1", port: 70000 }],
  };
  for (const [label, [name, args]] of Object.entries(errors)) await step(c, label, name, args);

  // An endless script on this session while a second session lists the
  // devices: the second answer comes first, the script fails within its budget.
  const b = await connect("glowmere-tools-b");
  const order = [];
  const endless = call(c, "run_lua_script", { source_code: "while true do end" }).then((answer) => {
    order.push("endless");
    return answer;
  });
  await sleep(100);
  const listed = await call(b.client, "list_devices", {});
  order.push("list_devices");
  summary.steps.parallel_list_devices = listed;
  summary.steps.endless_script = await endless;
  summary.parallelOrder = order;

  await b.transport.terminateSession();
  await b.client.close();
  await a.transport.terminateSession();
  await a.client.close();
} catch (e) {
  summary.failure = String(e && e.stack ? e.stack : e);
}
process.stdout.write(JSON.stringify(summary) + "\n");
