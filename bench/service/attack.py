#!/usr/bin/env python3
"""Attacks on lumora-service over loopback, with the figures bench/README.md records:
oversized bodies (memory peak from /proc/<pid>/status), silent and slow clients (time to answer a fresh
request), and reads with guessed identifiers (how many the service refuses).
Usage: bench/service/attack.py [build-dir]   (default: build next to the repository root)"""
import os, random, socket, subprocess, sys, tempfile, time, zlib

repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(repo, "build")
binary = os.path.join(build, "service", "lumora-service")
tmp = tempfile.mkdtemp()
proc = subprocess.Popen([binary, "--port", "0", "--db", tmp + "/a.db", "--data", repo + "/service/data", "--no-web"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
port = int(proc.stdout.readline().strip().rsplit(":", 1)[1])

def kb(field):
    for line in open(f"/proc/{proc.pid}/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1])

def connect(source="127.0.0.1"):
    s = socket.socket()
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s

def status(s, timeout=10):
    s.settimeout(timeout)
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    return int(data.split()[1]) if data.startswith(b"HTTP/1.1") else 0

def fresh_get(source="127.0.0.2"):
    start = time.monotonic()
    s = connect(source)
    s.sendall(b"GET /api/notifications?product=lumora HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    code = status(s)
    s.close()
    return code, (time.monotonic() - start) * 1000

def post_body(path, head, pieces):
    s = connect()
    s.sendall(f"POST {path} HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n{head}\r\n".encode())
    sent = 0
    s.setblocking(False)
    for piece in pieces:
        try:
            if s.recv(1, socket.MSG_PEEK):
                break
        except BlockingIOError:
            pass
        except OSError:
            break
        s.setblocking(True)
        try:
            s.sendall(piece)
        except OSError:
            break
        sent += len(piece)
        s.setblocking(False)
    s.setblocking(True)
    code = status(s)
    s.close()
    return code, sent

def chunked(total, size=65536):
    block = b" " * size
    for _ in range(total // size):
        yield b"%x\r\n" % size + block + b"\r\n"

print(f"service pid {proc.pid}, port {port}; RSS at start {kb('VmRSS') / 1024:.1f} MB")
fresh_get()
bomb = zlib.compressobj(9, zlib.DEFLATED, 31)
gz = bomb.compress(b"\0" * (200 << 20)) + bomb.flush()
cases = [
    ("chunked 20 MB to /api/feedback", "/api/feedback", "Transfer-Encoding: chunked\r\n", chunked(20 << 20)),
    ("chunked 64 MB to /api/mine/data", "/api/mine/data", "Transfer-Encoding: chunked\r\n", chunked(64 << 20)),
    (f"gzip {len(gz) // 1024} KB -> 200 MB to /api/mine/data", "/api/mine/data",
     f"Content-Encoding: gzip\r\nContent-Length: {len(gz)}\r\n", [gz[i:i + 65536] for i in range(0, len(gz), 65536)]),
]
for name, path, head, pieces in cases:
    before = kb("VmRSS")
    open(f"/proc/{proc.pid}/clear_refs", "w").write("5")
    code, sent = post_body(path, head, pieces)
    print(f"{name}: {code} after {sent / 1e6:.1f} MB sent; peak RSS +{(kb('VmHWM') - before) / 1024:.1f} MB, "
          f"RSS after +{(kb('VmRSS') - before) / 1024:.1f} MB")

held = []
for i in range(200):
    held.append(connect(f"127.0.1.{i // 25 + 1}"))
slow = []
for i in range(100):
    s = connect(f"127.0.2.{i // 25 + 1}")
    s.sendall(b"GET /api/notifications?product=lumora HTTP/1.1\r\n")
    slow.append(s)
times = []
for round in range(5):
    for s in slow:
        try:
            s.sendall(b"X-Slow: 1\r\n")
        except OSError:
            pass
    code, ms = fresh_get()
    times.append(ms)
    time.sleep(2)
print(f"200 silent + 100 slow connections: fresh GET answered in {min(times):.1f}-{max(times):.1f} ms "
      f"(5 tries, a header line every 2 s); RSS {kb('VmRSS') / 1024:.1f} MB")
for s in held + slow:
    s.close()

alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"
codes = {}
start = time.monotonic()
conn = connect("127.0.3.1")
for i in range(300):
    anon = "".join(random.choice(alphabet) for _ in range(8))
    conn.sendall(f"GET /api/mine/sync HTTP/1.1\r\nHost: x\r\nx-anon-id: {anon}\r\n\r\n".encode())
    conn.settimeout(10)
    data = b""
    while b"\r\n\r\n" not in data:
        data += conn.recv(65536)
    head, rest = data.split(b"\r\n\r\n", 1)
    length = int([l.split(b":")[1] for l in head.split(b"\r\n") if l.lower().startswith(b"content-length")][0])
    while len(rest) < length:
        rest += conn.recv(65536)
    code = int(head.split()[1])
    codes[code] = codes.get(code, 0) + 1
elapsed = time.monotonic() - start
print(f"300 reads with guessed identifiers from one address in {elapsed:.2f} s: {codes}")
proc.terminate()
proc.wait()
