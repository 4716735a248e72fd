#!/usr/bin/env python3
"""Operator commands under a flood of status reads, against the real program.

Starts BINARY --stdio with its REST server (and, with --mcp, its MCP server)
on loopback ports of its own, opens CONNECTIONS kept-open connections that
loop status reads (GET /api/status, or with --mcp the MCP tool
get_playback_state over SESSIONS sessions) for SECONDS, and meanwhile, every
0.1 s, plays the operator: one front-end command over the bridge
(stop_effect of a slot that does not exist, which the render queue must take)
and one POST /api/playback/stop over REST on a new connection. Prints how
many bridge commands were refused, how many REST requests went unanswered
(no 200 within 5 s), the reads answered per second and the frame rate the
render loop reported ("render-stats").

Not a test: timings depend on the machine. Loopback only.

  python3 bench/status_flood.py build/glowmere [--connections 300] [--seconds 20] [--mcp] [--sessions 32]
"""

import argparse
import multiprocessing
import os
import resource
import sys
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from flood_support import (COUNTERS, Attack, Program, free_port, http_request, mcp_request,  # noqa: E402
                           mcp_sessions, one_request, start_attack, wait_listening)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--connections", type=int, default=300)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--mcp", action="store_true", help="flood with MCP get_playback_state instead")
    ap.add_argument("--sessions", type=int, default=32)
    ap.add_argument("--workers", type=int, default=6)
    args = ap.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, 4096)), hard))

    rest_port, mcp_port = free_port(), free_port()
    program = Program(args.binary, rest_port, mcp_port, args.mcp)
    if not wait_listening(rest_port) or (args.mcp and not wait_listening(mcp_port)):
        sys.exit("the servers did not start")
    if args.mcp:
        sessions = mcp_sessions(mcp_port, args.sessions)
        body = '{"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_playback_state","arguments":{}}}'
        attacks = [Attack(mcp_port, "paced", mcp_request(sessions[i % len(sessions)], body))
                   for i in range(args.connections)]
    else:
        attacks = [Attack(rest_port, "paced", http_request("GET", "/api/status")) for _ in range(args.connections)]

    stop = multiprocessing.Event()
    counters = multiprocessing.Array("Q", len(COUNTERS))
    workers = start_attack(attacks, args.workers, stop, counters)
    time.sleep(1.0)  # the flood is in place before the operator starts

    refused = unanswered = rounds = 0
    start = time.monotonic()
    first_reads = counters[COUNTERS.index("answered")]
    stop_request = http_request("POST", "/api/playback/stop")
    while time.monotonic() - start < args.seconds:
        tick = time.monotonic()
        rounds += 1
        answer = program.call("stop_effect", {"slotId": "slot-elsewhere"})
        if not answer or "ok" not in answer:
            refused += 1
        got = one_request(rest_port, stop_request)
        if not got or got[0] != 200 or got[1] != b'{"ok":true}':
            unanswered += 1
        time.sleep(max(0.0, 0.1 - (time.monotonic() - tick)))
    elapsed = time.monotonic() - start
    reads = counters[COUNTERS.index("answered")] - first_reads
    stop.set()
    for p in workers:
        p.join()
    fps = program.fps_between(start, start + elapsed)
    program.close()

    door = "MCP get_playback_state" if args.mcp else "GET /api/status"
    print(f"{args.connections} kept-open connections looping {door} for {elapsed:.1f} s")
    print(f"  operator: {refused} of {rounds} bridge commands refused, {unanswered} of {rounds} REST requests unanswered")
    print(f"  reads answered: {reads} ({reads / elapsed:.0f}/s); "
          f"reader connections reopened: {counters[COUNTERS.index('server_closed')]}")
    if fps:
        print(f"  render loop: {min(fps):.1f} fps at the lowest, {sum(fps) / len(fps):.1f} on average")


if __name__ == "__main__":
    main()
