"""What the flood harnesses in bench/ share: the real program started with its
REST and MCP servers switched on (playing the front end over the bridge),
raw HTTP/1.1 requests and answers, and a selector-driven engine of attacker
connections that a few worker processes run, so hundreds of clients cost
little. Python 3 standard library only; loopback only.
"""

import errno
import hashlib
import heapq
import json
import multiprocessing
import os
import selectors
import shutil
import socket
import subprocess
import tempfile
import threading
import time

BUNDLE = "com.harlo.glowmerestudio"
REST_SALT_BYTES = 16
MCP_SALT_BYTES = 8

MCP_INITIALIZE = ('{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",'
                  '"capabilities":{},"clientInfo":{"name":"flood","version":"1"}}}')
MCP_INITIALIZED = '{"jsonrpc":"2.0","method":"notifications/initialized"}'


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def token_hash(secret, salt_bytes):
    """The stored form of a REST token or MCP password: "<salt hex>:<sha256(salt ‖ secret) hex>"."""
    if not secret:
        return ""
    salt = os.urandom(salt_bytes)
    return salt.hex() + ":" + hashlib.sha256(salt + secret.encode()).hexdigest()


def bearer(secret):
    return f"Authorization: Bearer {secret}\r\n" if secret else ""


def http_request(method, target, body=b"", headers=""):
    head = f"{method} {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n{headers}"
    if body:
        head += f"Content-Length: {len(body)}\r\n"
    return (head + "\r\n").encode() + body


def mcp_request(session, body, headers=""):
    """POST /mcp with the headers the transport asks for (and the session, when there is one)."""
    extra = "Accept: application/json, text/event-stream\r\nContent-Type: application/json\r\n" + headers
    if session:
        extra += f"Mcp-Session-Id: {session}\r\n"
    return http_request("POST", "/mcp", body.encode(), extra)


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


def header_value(head, name):
    name = name.lower() + ":"
    for line in head.decode("latin-1").split("\r\n"):
        if line.lower().startswith(name):
            return line.split(":", 1)[1].strip()
    return None


def one_request(port, request, timeout=5.0):
    """A new connection, one request: (status, body, head) or None when no whole answer came in time."""
    deadline = time.monotonic() + timeout
    try:
        with socket.create_connection(("127.0.0.1", port), timeout) as s:
            s.sendall(request)
            buf = b""
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                s.settimeout(left)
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


def mcp_initialize(port, headers="", timeout=5.0):
    """A new client's initialize on a new connection: (answer, session id or None)."""
    answer = one_request(port, mcp_request(None, MCP_INITIALIZE, headers), timeout)
    if not answer or answer[0] != 200:
        return answer, None
    return answer, header_value(answer[2], "Mcp-Session-Id")


def mcp_end_session(port, session, headers="", tries=3):
    """DELETE /mcp for the session, on a new connection; True when it ended."""
    request = http_request("DELETE", "/mcp", b"", f"Mcp-Session-Id: {session}\r\n{headers}")
    for _ in range(tries):
        answer = one_request(port, request)
        if answer and answer[0] in (200, 404):
            return True
    return False


def mcp_sessions(port, count, headers=""):
    """`count` initialized sessions made one after another, before any flood."""
    sessions = []
    for _ in range(count):
        _, sid = mcp_initialize(port, headers)
        if not sid:
            raise RuntimeError("an MCP session could not be made")
        one_request(port, mcp_request(sid, MCP_INITIALIZED, headers))
        sessions.append(sid)
    return sessions


def wait_listening(port, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return True
        except OSError:
            time.sleep(0.02)
    return False


def status_kib(pid, key):
    """A figure of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"), or None."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Program:
    """BINARY --stdio with REST (and MCP) switched on in a data directory of its own."""

    def __init__(self, binary, rest_port, mcp_port, mcp, rest_hash="", mcp_hash=""):
        self.home = tempfile.mkdtemp(prefix="glowmere-flood-")
        app = os.path.join(self.home, BUNDLE)
        os.makedirs(app)
        with open(os.path.join(app, "control.json"), "w") as f:
            json.dump({"rest": {"enabled": True, "port": rest_port, "bind": "127.0.0.1", "password_hash": rest_hash},
                       "osc": {"enabled": False, "port": 9000, "bind": "127.0.0.1"}}, f)
        with open(os.path.join(app, "mcp.json"), "w") as f:
            json.dump({"enabled": mcp, "port": mcp_port, "password_hash": mcp_hash}, f)
        env = dict(os.environ, XDG_DATA_HOME=self.home, HOME=self.home)
        self.proc = subprocess.Popen([binary, "--stdio", "--quiet"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        self.pid = self.proc.pid
        self.answers = {}  # id -> (monotonic time of arrival, message)
        self.fps = []  # (monotonic time, fps)
        self.cond = threading.Condition()
        self.write_lock = threading.Lock()
        self.next_id = 1000
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if b'"sequence-state"' in line[:40]:
                continue  # every frame while a sequence is loaded; not needed here
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            now = time.monotonic()
            with self.cond:
                if msg.get("event") == "render-stats":
                    self.fps.append((now, msg["payload"]["fps"]))
                elif "id" in msg:
                    self.answers[msg["id"]] = (now, msg)
                    self.cond.notify_all()

    def send(self, cmd, args):
        """Sends a call without waiting; its id."""
        with self.write_lock:
            self.next_id += 1
            ident = self.next_id
            self.proc.stdin.write((json.dumps({"id": ident, "cmd": cmd, "args": args}) + "\n").encode())
            self.proc.stdin.flush()
        return ident

    def wait(self, ident, timeout=5.0):
        """The answer to a call within the time limit, or None."""
        with self.cond:
            self.cond.wait_for(lambda: ident in self.answers, timeout)
            got = self.answers.pop(ident, None)
        return got[1] if got else None

    def answered_within(self, ident, sent_at, limit):
        """True when the call sent at `sent_at` (monotonic) was answered "ok" within `limit` s."""
        deadline = sent_at + limit
        with self.cond:
            self.cond.wait_for(lambda: ident in self.answers, max(0.0, deadline - time.monotonic()))
            got = self.answers.pop(ident, None)
        return bool(got) and got[0] <= deadline and "ok" in got[1]

    def call(self, cmd, args, timeout=5.0):
        return self.wait(self.send(cmd, args), timeout)

    def fps_between(self, start, end):
        with self.cond:
            return [f for t, f in self.fps if start <= t <= end]

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


# --- attacker connections -------------------------------------------------

class Attack:
    """What one attacker connection does; reconnects at once when the server closes it.

    kind "paced":   sends `payload` (one whole request) at once, then again `interval` s after its last
                    send once the answer came (interval 0: as soon as answered); the pace goes on over
                    reconnects.
    kind "stall":   sends `payload` (a request it never finishes), then nothing.
    kind "trickle": sends `payload` one byte every `interval` s.
    kind "idle":    connects and sends nothing.
    """

    def __init__(self, port, kind, payload=b"", interval=0.0):
        self.port, self.kind, self.payload, self.interval = port, kind, payload, interval


# Counters the workers add to (a multiprocessing.Array("Q", len(COUNTERS))).
COUNTERS = ("connects", "answered", "server_closed", "connect_failed")


class _Conn:
    __slots__ = ("attack", "sock", "out", "buf", "connected", "busy", "alive", "sent")

    def __init__(self, attack, sock):
        self.attack, self.sock = attack, sock
        self.out, self.buf = None, b""
        self.connected = self.busy = False
        self.alive = True
        self.sent = 0


def attack_worker(attacks, stop, counters, retry_pause=0.1):
    """Runs `attacks` (a list of Attack) until `stop` is set, adding to `counters`."""
    sel = selectors.DefaultSelector()
    timers = []  # (when, sequence, action, object)
    seq = [0]
    last_send = {}  # id(attack) -> monotonic time: the pace survives reconnects
    counts = dict.fromkeys(COUNTERS, 0)

    def later(when, action, obj):
        seq[0] += 1
        heapq.heappush(timers, (when, seq[0], action, obj))

    def events(conn):
        return selectors.EVENT_READ | (selectors.EVENT_WRITE if conn.out is not None or not conn.connected else 0)

    def open_one(attack):
        s = socket.socket()
        s.setblocking(False)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        rc = s.connect_ex(("127.0.0.1", attack.port))
        if rc not in (0, errno.EINPROGRESS):
            s.close()
            counts["connect_failed"] += 1
            later(time.monotonic() + retry_pause, "open", attack)
            return
        conn = _Conn(attack, s)
        sel.register(s, selectors.EVENT_WRITE, conn)

    def drop(conn, by_server, now):
        conn.alive = False
        sel.unregister(conn.sock)
        conn.sock.close()
        if by_server:
            counts["server_closed"] += 1
            open_one(conn.attack)
        else:
            counts["connect_failed"] += 1
            later(now + retry_pause, "open", conn.attack)

    def queue(conn, data):
        conn.out = memoryview(data) if conn.out is None else memoryview(bytes(conn.out) + data)
        sel.modify(conn.sock, events(conn), conn)

    def send_request(conn, now):
        conn.busy = True
        last_send[id(conn.attack)] = now
        queue(conn, conn.attack.payload)

    def started(conn, now):
        conn.connected = True
        counts["connects"] += 1
        a = conn.attack
        if a.kind == "paced":
            when = last_send.get(id(a), now - a.interval) + a.interval
            if when <= now:
                send_request(conn, now)
            else:
                sel.modify(conn.sock, events(conn), conn)
                later(when, "send", conn)
        elif a.kind == "stall":
            queue(conn, a.payload)
        elif a.kind == "trickle":
            sel.modify(conn.sock, events(conn), conn)
            later(now, "byte", conn)
        else:
            sel.modify(conn.sock, events(conn), conn)

    def answered(conn, closes, now):
        counts["answered"] += 1
        a = conn.attack
        if closes or a.kind != "paced":
            drop(conn, True, now)  # the server ends it (or refused what was sent): go again
            return False
        conn.busy = False
        when = last_send[id(a)] + a.interval
        if when <= now:
            send_request(conn, now)
        else:
            later(when, "send", conn)
        return True

    for a in attacks:
        open_one(a)
    flushed = time.monotonic()
    while not stop.is_set():
        now = time.monotonic()
        while timers and timers[0][0] <= now:
            _, _, action, obj = heapq.heappop(timers)
            if action == "open":
                open_one(obj)
            elif obj.alive and action == "send" and not obj.busy:
                send_request(obj, now)
            elif obj.alive and action == "byte":
                payload = obj.attack.payload
                queue(obj, payload[obj.sent % len(payload):obj.sent % len(payload) + 1])
                obj.sent += 1
                later(now + obj.attack.interval, "byte", obj)
        timeout = 0.05 if not timers else min(0.05, max(0.0, timers[0][0] - now))
        for key, mask in sel.select(timeout):
            conn = key.data
            if not conn.alive:
                continue
            now = time.monotonic()
            if not conn.connected:
                if conn.sock.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                    drop(conn, False, now)
                else:
                    started(conn, now)
                continue
            if mask & selectors.EVENT_READ:
                try:
                    data = conn.sock.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    drop(conn, True, now)
                    continue
                conn.buf += data
                while conn.alive:
                    done = response_end(conn.buf)
                    if not done:
                        break
                    conn.buf = conn.buf[done[0]:]
                    answered(conn, done[1], now)
                if not conn.alive:
                    continue
            if mask & selectors.EVENT_WRITE and conn.out is not None:
                try:
                    n = conn.sock.send(conn.out)
                except BlockingIOError:
                    n = 0
                except OSError:
                    drop(conn, True, now)
                    continue
                conn.out = conn.out[n:] if n < len(conn.out) else None
                if conn.out is None:
                    sel.modify(conn.sock, events(conn), conn)
        if now - flushed >= 0.2:
            _flush(counters, counts)
            flushed = now
    _flush(counters, counts)
    for key in list(sel.get_map().values()):
        key.fileobj.close()


def _flush(counters, counts):
    with counters.get_lock():
        for i, name in enumerate(COUNTERS):
            counters[i] += counts[name]
    for name in counts:
        counts[name] = 0


def start_attack(attacks, workers, stop, counters):
    """Shares `attacks` out over `workers` processes; the started processes."""
    procs = []
    for w in range(workers):
        part = attacks[w::workers]
        if part:
            p = multiprocessing.Process(target=attack_worker, args=(part, stop, counters), daemon=True)
            p.start()
            procs.append(p)
    return procs
