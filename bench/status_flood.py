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
import json
import multiprocessing
import os
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time

BUNDLE = "com.harlo.glowmerestudio"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http_request(method, target, body=b"", headers=""):
    head = f"{method} {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n{headers}"
    if body:
        head += f"Content-Length: {len(body)}\r\n"
    return (head + "\r\n").encode() + body


def response_end(buf):
    """Length of the first whole response in buf (and whether it closes), or None."""
    end = buf.find(b"\r\n\r\n")
    if end < 0:
        return None
    head = buf[:end].decode("latin-1").lower()
    closes = "\r\nconnection: close" in head
    start = end + 4
    for line in head.split("\r\n"):
        if line.startswith("content-length:"):
            n = int(line.split(":", 1)[1])
            return (start + n, closes) if len(buf) >= start + n else None
    if "transfer-encoding: chunked" in head:
        pos = start
        while True:
            eol = buf.find(b"\r\n", pos)
            if eol < 0:
                return None
            size = int(buf[pos:eol].split(b";")[0], 16)
            if len(buf) < eol + 2 + size + 2:
                return None
            pos = eol + 2 + size + 2
            if size == 0:
                return (pos, closes)
    return None


def mcp_request(session, body):
    return http_request(
        "POST", "/mcp", body.encode(),
        "Accept: application/json, text/event-stream\r\nContent-Type: application/json\r\n"
        f"Mcp-Session-Id: {session}\r\n" if session else
        "Accept: application/json, text/event-stream\r\nContent-Type: application/json\r\n")


def flood_worker(port, requests, stop, answered, reopened):
    """Loops one request per connection (requests: one byte string per connection)."""
    sel = selectors.DefaultSelector()
    state = {}

    def open_one(i):
        s = socket.socket()
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            s.connect(("127.0.0.1", port))
            s.sendall(requests[i])
        except OSError:
            s.close()
            return False
        s.setblocking(False)
        state[s] = [i, b""]
        sel.register(s, selectors.EVENT_READ)
        return True

    def close_one(s):
        sel.unregister(s)
        s.close()
        i = state.pop(s)[0]
        with reopened.get_lock():
            reopened.value += 1
        return i

    pending = [i for i in range(len(requests)) if not open_one(i)]
    count = 0
    while not stop.is_set():
        for i in list(pending):
            if open_one(i):
                pending.remove(i)
        for key, _ in sel.select(timeout=0.05):
            s = key.fileobj
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:
                pending.append(close_one(s))
                continue
            st = state[s]
            st[1] += data
            done = response_end(st[1])
            if not done:
                continue
            count += 1
            st[1] = st[1][done[0]:]
            try:
                if done[1]:
                    raise OSError
                s.sendall(requests[st[0]])
            except OSError:
                pending.append(close_one(s))
        if count >= 100:
            with answered.get_lock():
                answered.value += count
            count = 0
    with answered.get_lock():
        answered.value += count


class Program:
    def __init__(self, binary, rest_port, mcp_port, mcp):
        self.home = tempfile.mkdtemp(prefix="status-flood-")
        app = os.path.join(self.home, BUNDLE)
        os.makedirs(app)
        with open(os.path.join(app, "control.json"), "w") as f:
            json.dump({"rest": {"enabled": True, "port": rest_port, "bind": "127.0.0.1", "password_hash": ""},
                       "osc": {"enabled": False, "port": 9000, "bind": "127.0.0.1"}}, f)
        with open(os.path.join(app, "mcp.json"), "w") as f:
            json.dump({"enabled": mcp, "port": mcp_port, "password_hash": ""}, f)
        env = dict(os.environ, XDG_DATA_HOME=self.home, HOME=self.home)
        self.proc = subprocess.Popen([binary, "--stdio", "--quiet"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        self.answers = {}
        self.fps = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            with self.cond:
                if msg.get("event") == "render-stats":
                    self.fps.append((time.monotonic(), msg["payload"]["fps"]))
                elif "id" in msg:
                    self.answers[msg["id"]] = msg
                    self.cond.notify_all()

    def call(self, ident, cmd, args, timeout=5.0):
        self.proc.stdin.write((json.dumps({"id": ident, "cmd": cmd, "args": args}) + "\n").encode())
        self.proc.stdin.flush()
        with self.cond:
            self.cond.wait_for(lambda: ident in self.answers, timeout)
            return self.answers.pop(ident, None)

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def wait_listening(port):
    for _ in range(500):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return True
        except OSError:
            time.sleep(0.02)
    return False


def one_request(port, request, timeout=5.0):
    """A new connection, one request: (status, body) or None."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout) as s:
            s.settimeout(timeout)
            s.sendall(request)
            buf = b""
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                data = s.recv(65536)
                if not data:
                    break
                buf += data
                done = response_end(buf)
                if done:
                    head, _, rest = buf[:done[0]].partition(b"\r\n\r\n")
                    return int(head[9:12]), rest, head
    except OSError:
        pass
    return None


def mcp_sessions(port, count):
    init = ('{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",'
            '"capabilities":{},"clientInfo":{"name":"flood","version":"1"}}}')
    sessions = []
    for _ in range(count):
        answer = one_request(port, mcp_request(None, init))
        head = answer[2].decode("latin-1")
        sid = [l.split(":", 1)[1].strip() for l in head.split("\r\n") if l.lower().startswith("mcp-session-id:")][0]
        one_request(port, mcp_request(sid, '{"jsonrpc":"2.0","method":"notifications/initialized"}'))
        sessions.append(sid)
    return sessions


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
        requests = [mcp_request(sessions[i % len(sessions)], body) for i in range(args.connections)]
        port = mcp_port
    else:
        requests = [http_request("GET", "/api/status")] * args.connections
        port = rest_port

    stop = multiprocessing.Event()
    answered = multiprocessing.Value("Q", 0)
    reopened = multiprocessing.Value("Q", 0)
    workers = []
    per = (args.connections + args.workers - 1) // args.workers
    for w in range(args.workers):
        part = requests[w * per:(w + 1) * per]
        if part:
            p = multiprocessing.Process(target=flood_worker, args=(port, part, stop, answered, reopened))
            p.start()
            workers.append(p)
    time.sleep(1.0)  # the flood is in place before the operator starts

    refused = unanswered = rounds = 0
    start = time.monotonic()
    first_reads = answered.value
    ident = 100
    stop_request = http_request("POST", "/api/playback/stop")
    while time.monotonic() - start < args.seconds:
        tick = time.monotonic()
        rounds += 1
        ident += 1
        answer = program.call(ident, "stop_effect", {"slotId": "slot-elsewhere"})
        if not answer or "ok" not in answer:
            refused += 1
        got = one_request(rest_port, stop_request)
        if not got or got[0] != 200 or got[1] != b'{"ok":true}':
            unanswered += 1
        time.sleep(max(0.0, 0.1 - (time.monotonic() - tick)))
    elapsed = time.monotonic() - start
    reads = answered.value - first_reads
    stop.set()
    for p in workers:
        p.join()
    fps = [f for t, f in program.fps if start <= t <= start + elapsed]
    program.close()

    door = "MCP get_playback_state" if args.mcp else "GET /api/status"
    print(f"{args.connections} kept-open connections looping {door} for {elapsed:.1f} s")
    print(f"  operator: {refused} of {rounds} bridge commands refused, {unanswered} of {rounds} REST requests unanswered")
    print(f"  reads answered: {reads} ({reads / elapsed:.0f}/s); reader connections reopened: {reopened.value}")
    if fps:
        print(f"  render loop: {min(fps):.1f} fps at the lowest, {sum(fps) / len(fps):.1f} on average")


if __name__ == "__main__":
    main()
