#!/usr/bin/env python3
"""Can the operator still get in? Floods of clients at the REST and MCP doors of the real program.

Each run starts BINARY --stdio with both servers switched on, attacks them with hundreds of
connections, and meanwhile plays the operator: every 0.1 s one bridge command the render queue must
take (stop_effect of a slot that does not exist) and one POST /api/playback/stop over REST on a new
connection; where the run concerns MCP, also every 0.5 s a new client's `initialize` on a new
connection (its session ended again right after). Everything runs inside a network namespace the
script makes for itself (it re-executes itself under `ip netns exec`; needs root), so the servers
use their usual ports and the clients may be many.

Runs (default: all):
  a9, a1, a5  300 kept-open connections, one GET /api/status every 9 s (1 s, 5 s) each, 30 s
  b           300 connections at 9 GET /api/status a second each, 20 s
  c           300 connections looping GET /api/status as fast as answered, 20 s
  d           300 MCP connections, one tools/list every 9 s each (over a few shared sessions), 30 s
  e           no password: 600 connections (half per door) each sending a 1 MB request but its last
              byte, 40 s
  f           token and password set: per door, idle connections, heads trickled a byte a second and
              1 MB bodies without credentials, 40 s; the operator sends the right credentials
Attacker connections the server closes reconnect at once and go on at their pace.

Per run it prints the operator's requests answered (a 200 within 5 s) of those sent, also without
the attack's first second; bridge commands refused; the lowest and median frame rate the render loop
reported during the attack; the program's resident memory (VmRSS sampled every 100 ms, VmHWM at the
end); and how many attacker connections the server closed. With --browser, run a9 also keeps the
Live Control page open in headless Chromium (tests/control/browser/live_control_watch.mjs) while
the operator plays, pauses and stops a loaded sequence over the bridge every 3 s, and opens the page
in a fresh browser half-way.

Not a test: timings depend on the machine.

  sudo python3 bench/door_floods.py build/glowmere [--runs a9:15,c,d,e] [--seconds S]
      [--connections N] [--workers 6] [--browser]
"""

import argparse
import concurrent.futures
import json
import multiprocessing
import os
import resource
import shutil
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from flood_support import (COUNTERS, MCP_SALT_BYTES, REST_SALT_BYTES, Attack, Program, bearer,  # noqa: E402
                           http_request, mcp_end_session, mcp_initialize, mcp_request, mcp_sessions, one_request,
                           start_attack, status_kib, token_hash, wait_listening)

REST_PORT, MCP_PORT = 9848, 9847  # the namespace is the script's own
REST_TOKEN, MCP_PASSWORD = "flood-rest-token", "flood-mcp-password"
ANSWER_WITHIN = 5.0
WATCH_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "control", "browser",
                            "live_control_watch.mjs")

RUNS = {
    "a9": dict(seconds=30, connections=300, attack="status", interval=9.0,
               title="kept-open connections, GET /api/status every 9 s each"),
    "a1": dict(seconds=30, connections=300, attack="status", interval=1.0,
               title="kept-open connections, GET /api/status every 1 s each"),
    "a5": dict(seconds=30, connections=300, attack="status", interval=5.0,
               title="kept-open connections, GET /api/status every 5 s each"),
    "b": dict(seconds=20, connections=300, attack="status", interval=1 / 9,
              title="connections at 9 GET /api/status a second each"),
    "c": dict(seconds=20, connections=300, attack="status", interval=0.0,
              title="connections looping GET /api/status as fast as answered"),
    "d": dict(seconds=30, connections=300, attack="mcp", interval=9.0, mcp_operator=True,
              title="MCP connections, tools/list every 9 s each"),
    "e": dict(seconds=40, connections=600, attack="bodies", mcp_operator=True,
              title="connections (half per door) each sending a 1 MB request but its last byte; no password"),
    "f": dict(seconds=40, connections=100, attack="locked", mcp_operator=True, locked=True,
              title="connections without credentials, {n} of each kind per door (idle; a head byte a second; "
                    "1 MB bodies); token and password set"),
}
ALIASES = {"a": ["a9", "a1", "a5"]}

# A one-minute sequence with one solid-colour segment, as the front end sends it.
SOLID = {"hfx_version": "1.0.0", "id": "volltonfarbe",
         "metadata": {"name": "Volltonfarbe", "author": {"name": "flood"}, "description": "", "version": "1.0.0",
                      "tags": [], "created_at": "2025-01-01T00:00:00Z", "updated_at": "2025-01-01T00:00:00Z"},
         "parameter": [], "computation": {"model": "BuiltIn", "effect_id": "volltonfarbe"},
         "capabilities": {"category": "Static", "animated": False, "audio_reactive": False, "composite": False,
                          "dimensions": []}}
SEQUENCE = {"id": "flood-show", "label": "Show", "duration_ms": 60000, "loop_active": False, "segments": [
    {"id": "seg-1", "label": "Green", "effect_definition": SOLID, "start_ms": 0, "end_ms": 60000, "track": 0,
     "blend_mode": "Normal", "opacity": 1.0,
     "transition": {"fade_in_ms": 0, "fade_out_ms": 0, "fade_in_easing": "Linear", "fade_out_easing": "Linear"},
     "parameter": {"farbe": {"Color": {"r": 0.0, "g": 1.0, "b": 0.0, "a": 1.0, "w": 0.0, "ct": 0.5}}},
     "automations": [], "color": "#00ff00"}]}
# Every few seconds the operator moves the playback on: bridge command, state shown, REST route.
PLAYBACK_CYCLE = [("play_sequence", "Running", "play"), ("pause_sequence", "Paused", "pause"),
                  ("stop_sequence", "Stopped", "stop")]


def parse_runs(text):
    runs = []
    for item in text.split(","):
        name, _, seconds = item.strip().partition(":")
        for run in ALIASES.get(name, [name]):
            if run not in RUNS:
                sys.exit(f"unknown run {run!r}; known: {', '.join(RUNS)} (a = a9,a1,a5)")
            runs.append((run, float(seconds) if seconds else None))
    return runs


def attacks_for(spec, connections):
    unfinished = b"x" * 999_999
    rest_body = http_request("POST", "/api/playback/stop", b"",
                             "Content-Type: application/json\r\nContent-Length: 1000000\r\n") + unfinished
    mcp_body = http_request("POST", "/mcp", b"", "Accept: application/json, text/event-stream\r\n"
                            "Content-Type: application/json\r\nContent-Length: 1000000\r\n") + unfinished
    kind = spec["attack"]
    if kind == "status":
        return [Attack(REST_PORT, "paced", http_request("GET", "/api/status"), spec["interval"])
                for _ in range(connections)]
    if kind == "mcp":
        sessions = mcp_sessions(MCP_PORT, 16)
        tools_list = '{"jsonrpc":"2.0","id":2,"method":"tools/list"}'
        return [Attack(MCP_PORT, "paced", mcp_request(sessions[i % len(sessions)], tools_list), spec["interval"])
                for i in range(connections)]
    if kind == "bodies":
        return [Attack(REST_PORT, "stall", rest_body) if i % 2 == 0 else Attack(MCP_PORT, "stall", mcp_body)
                for i in range(connections)]
    # Without credentials: connections that send nothing, heads a byte a second, bodies.
    slow_head = http_request("GET", "/api/status", b"", "X-Slow: " + "a" * 4000 + "\r\n")
    attacks = []
    for port, body in ((REST_PORT, rest_body), (MCP_PORT, mcp_body)):
        for _ in range(connections):
            attacks += [Attack(port, "idle"), Attack(port, "trickle", slow_head, 1.0), Attack(port, "stall", body)]
    return attacks


class Ticker(threading.Thread):
    """Calls `fn(t)` every `period` s (t: seconds since the attack started) until stopped."""

    def __init__(self, period, start, fn):
        super().__init__(daemon=True)
        self.period, self.start_time, self.fn = period, start, fn
        self.stopping = threading.Event()

    def run(self):
        n = 0
        while not self.stopping.is_set():
            self.fn(time.monotonic() - self.start_time)
            n += 1
            self.stopping.wait(max(0.0, self.start_time + n * self.period - time.monotonic()))

    def stop(self):
        self.stopping.set()
        self.join()


class Tally:
    """Operator requests: (seconds into the attack, future of True/False)."""

    def __init__(self):
        self.items = []

    def add(self, t, future):
        self.items.append((t, future))

    def counts(self, after=0.0):
        chosen = [f for t, f in self.items if t >= after]
        return sum(1 for f in chosen if f.result()), len(chosen)


class MemorySampler(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.stopping = pid, 0, threading.Event()
        self.before = status_kib(pid, "VmRSS") or 0

    def run(self):
        while not self.stopping.is_set():
            self.peak = max(self.peak, status_kib(self.pid, "VmRSS") or 0)
            self.stopping.wait(0.1)

    def stop(self):
        self.stopping.set()
        self.join()


class PageWatch:
    """live_control_watch.mjs: the Live Control page kept open, and a fresh one on demand."""

    def __init__(self):
        self.proc = subprocess.Popen(["node", WATCH_SCRIPT, f"http://127.0.0.1:{REST_PORT}"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.shown, self.fresh, self.ready = [], None, None
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            with self.cond:
                if "t" in msg:
                    self.shown.append((msg["t"] / 1000.0, msg["chip"], msg["conn"]))
                elif "fresh" in msg:
                    self.fresh = msg["fresh"]
                elif "ready" in msg or "skipped" in msg:
                    self.ready = msg
                self.cond.notify_all()
        with self.cond:
            self.ready = self.ready or {"ready": False, "error": "the watcher ended"}
            self.cond.notify_all()

    def wait_ready(self):
        with self.cond:
            self.cond.wait_for(lambda: self.ready is not None, 60)
            return self.ready or {"ready": False, "error": "no answer in 60 s"}

    def command(self, text):
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except OSError:
            pass

    def wait_fresh(self, timeout):
        with self.cond:
            self.cond.wait_for(lambda: self.fresh is not None, timeout)
            return self.fresh

    def close(self):
        self.command("end")
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def seen_changes(made, shown, end):
    """How many made changes the page showed before the next change (the last: within 1 s of the end,
    as the page asks twice a second), and the slowest to show."""
    seen, slowest = 0, 0.0
    for i, (t, state) in enumerate(made):
        until = made[i + 1][0] if i + 1 < len(made) else end + 1.0
        hits = [ts for ts, chip, _ in shown if t - 0.05 <= ts <= until and chip.startswith(state)]
        if hits:
            seen += 1
            slowest = max(slowest, hits[0] - t)
    return seen, slowest


def run_one(binary, name, spec, seconds, connections, workers, browser):
    locked = spec.get("locked", False)
    rest_auth, mcp_auth = (bearer(REST_TOKEN), bearer(MCP_PASSWORD)) if locked else ("", "")
    program = Program(binary, REST_PORT, MCP_PORT, True,
                      token_hash(REST_TOKEN, REST_SALT_BYTES) if locked else "",
                      token_hash(MCP_PASSWORD, MCP_SALT_BYTES) if locked else "")
    try:
        if not wait_listening(REST_PORT) or not wait_listening(MCP_PORT):
            sys.exit("the servers did not start")
        watch = None
        if browser:
            answer = program.call("set_sequence", {"sequenceJson": json.dumps(SEQUENCE)})
            if not answer or "ok" not in answer:
                sys.exit(f"set_sequence failed: {answer}")
            watch = PageWatch()
            ready = watch.wait_ready()
            if not ready.get("ready"):
                print(f"  browser: the page did not open ({ready}); run goes on without it")
                watch.close()
                watch = None
        attacks = attacks_for(spec, connections)
        memory = MemorySampler(program.pid)
        memory.start()

        stop = multiprocessing.Event()
        counters = multiprocessing.Array("Q", len(COUNTERS))
        procs = start_attack(attacks, workers, stop, counters)
        start = time.monotonic()
        pool = concurrent.futures.ThreadPoolExecutor(max_workers=160)
        bridge, rest, mcp = Tally(), Tally(), Tally()
        unavailable = [0]  # initialize answered 503: every session in use
        route = ["stop"]
        made = []  # (epoch time, state) of each playback change the operator made

        def bridge_command(t):
            sent = time.monotonic()
            ident = program.send("stop_effect", {"slotId": "slot-elsewhere"})
            bridge.add(t, pool.submit(lambda: program.answered_within(ident, sent, ANSWER_WITHIN)))

        def rest_command(t):
            request = http_request("POST", f"/api/playback/{route[0]}", b"", rest_auth)

            def ask():
                got = one_request(REST_PORT, request, ANSWER_WITHIN)
                return bool(got) and got[0] == 200 and got[1] == b'{"ok":true}'
            rest.add(t, pool.submit(ask))

        def mcp_client(t):
            def ask():
                answer, session = mcp_initialize(MCP_PORT, mcp_auth, ANSWER_WITHIN)
                if answer and answer[0] == 503:
                    unavailable[0] += 1
                if session:
                    mcp_end_session(MCP_PORT, session, mcp_auth)
                return session is not None
            mcp.add(t, pool.submit(ask))

        def playback(_t):
            command, state, rest_route = PLAYBACK_CYCLE[len(made) % len(PLAYBACK_CYCLE)]
            answer = program.call(command, {})
            if answer and "ok" in answer:
                made.append((time.time(), state))
                route[0] = rest_route  # REST repeats the current state, so it changes nothing itself

        tickers = [Ticker(0.1, start, bridge_command), Ticker(0.1, start, rest_command)]
        if spec.get("mcp_operator"):
            tickers.append(Ticker(0.5, start, mcp_client))
        if watch:
            tickers.append(Ticker(3.0, start + 1.5, playback))
        for ticker in tickers:
            ticker.start()
        if watch:
            time.sleep(seconds / 2)
            watch.command("fresh")
            time.sleep(max(0.0, start + seconds - time.monotonic()))
        else:
            time.sleep(seconds)
        for ticker in tickers:
            ticker.stop()
        end = time.monotonic()
        end_epoch = time.time()
        results = {k: (t.counts(), t.counts(1.0)) for k, t in (("bridge", bridge), ("rest", rest), ("mcp", mcp))}
        stop.set()
        for p in procs:
            p.join()
        pool.shutdown()
        memory.stop()
        hwm = status_kib(program.pid, "VmHWM") or 0
        fps = program.fps_between(start, end)
        fresh = watch.wait_fresh(30) if watch else None
        if watch:
            watch.close()
    finally:
        program.close()

    c = dict(zip(COUNTERS, counters))
    print(f"== {name}: {len(attacks)} {spec['title'].format(n=connections)}, {end - start:.0f} s")
    (ok, sent), (ok1, sent1) = results["rest"]
    print(f"  operator REST POST /api/playback/*: {ok} of {sent} answered; after the first second {ok1} of {sent1}")
    if spec.get("mcp_operator"):
        (ok, sent), (ok1, sent1) = results["mcp"]
        print(f"  operator MCP initialize: {ok} of {sent} answered; after the first second {ok1} of {sent1}"
              + (f" ({unavailable[0]} answered 503)" if unavailable[0] else ""))
    (ok, sent), _ = results["bridge"]
    print(f"  bridge commands: {sent - ok} of {sent} refused")
    if fps:
        print(f"  render loop during the attack: {min(fps):.1f} fps lowest, {statistics.median(fps):.1f} median")
    target = " (target: under 128 MiB)" if spec["attack"] in ("bodies", "locked") else ""
    print(f"  memory: VmRSS {memory.before / 1024:.0f} MiB before, peak {memory.peak / 1024:.0f} MiB; "
          f"VmHWM {hwm / 1024:.0f} MiB{target}")
    print(f"  attackers: {c['connects']} connections made, {c['server_closed']} closed by the server, "
          f"{c['answered']} answers")
    if watch:
        seen, slowest = seen_changes(made, watch.shown, end_epoch)
        offline = sum(1 for ts, _, conn in watch.shown if conn != "connected")
        print(f"  open page: showed {seen} of {len(made)} playback changes (slowest after {slowest:.1f} s); "
              f"went offline {offline} times")
        if fresh is None:
            print("  fresh page: no report")
        elif fresh.get("loaded"):
            print(f"  fresh page: loaded in {fresh['ms'] / 1000:.1f} s, showing {fresh.get('chip')!r}")
        else:
            print(f"  fresh page: did not load ({fresh.get('error', '')[:120]})")
    sys.stdout.flush()


def inside(args):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    try:
        resource.setrlimit(resource.RLIMIT_NOFILE, (65536, max(hard, 65536)))
    except (ValueError, OSError):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    for name, seconds in parse_runs(args.runs):
        spec = RUNS[name]
        run_one(args.binary, name, spec, seconds or args.seconds or spec["seconds"],
                args.connections or spec["connections"], args.workers, args.browser and name == "a9")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("binary")
    ap.add_argument("--runs", default="a,b,c,d,e,f", help="comma-separated; name:seconds overrides a duration")
    ap.add_argument("--seconds", type=float, help="the duration of every run")
    ap.add_argument("--connections", type=int, help="attacker connections (run f: per kind and door)")
    ap.add_argument("--workers", type=int, default=6, help="attacker processes")
    ap.add_argument("--browser", action="store_true", help="run a9 with the Live Control page open")
    ap.add_argument("--inside", help=argparse.SUPPRESS)
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary)
    parse_runs(args.runs)
    if args.inside:
        inside(args)
        return
    if os.geteuid() != 0 or not shutil.which("ip"):
        sys.exit("door_floods.py makes a network namespace of its own: run it as root, with `ip` installed")
    ns = f"gm-floods-{os.getpid()}"
    subprocess.run(["ip", "netns", "add", ns], check=True)
    try:
        subprocess.run(["ip", "-n", ns, "link", "set", "lo", "up"], check=True)
        # Reconnecting attackers go through many ports; the namespace's range is ours to widen.
        subprocess.run(["ip", "netns", "exec", ns, "sysctl", "-qw", "net.ipv4.ip_local_port_range=1024 65000"],
                       check=False)
        argv = [a for a in sys.argv[1:]] + ["--inside", ns]
        rc = subprocess.run(["ip", "netns", "exec", ns, sys.executable, os.path.abspath(__file__)] + argv).returncode
    except KeyboardInterrupt:
        rc = 130
    finally:
        subprocess.run(["ip", "netns", "del", ns], check=False)
    sys.exit(rc)


if __name__ == "__main__":
    main()
