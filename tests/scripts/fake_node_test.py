#!/usr/bin/env python3
"""scripts/fake-node.py over a real UDP socket on loopback: the legacy node's recorder is
reported only with --recorder, follows the recorder's commands, and a plain node reports none.
Binds 127.0.0.1 on the Art-Net port (the node answers there), so it runs with the other suites
that hold the loopback ports one at a time."""
import json
import os
import socket
import struct
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FAKE_NODE = os.path.join(ROOT, "scripts", "fake-node.py")
NODE = "127.0.0.2"
PORT = 6454

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def poll():
    b = bytearray(b"Art-Net\x00")
    b += struct.pack("<H", 0x2000) + bytes([0, 14, 0, 0])
    return bytes(b)


def command(action):
    data = json.dumps({"Action": action}).encode()
    # ID, OpCode, ProtVer 14, EstaMan 0, Length, then the JSON text and NULs to 512 bytes.
    b = bytearray(b"Art-Net\x00") + struct.pack("<H", 0x2400) + bytes([0, 14, 0, 0])
    b += struct.pack(">H", 512) + data + bytes(512 - len(data))
    return bytes(b)


def reply(sock, send=None):
    if send:
        sock.sendto(send, (NODE, PORT))
    while True:
        data, _ = sock.recvfrom(2048)
        if data[:8] == b"Art-Net\x00" and struct.unpack_from("<H", data, 8)[0] == 0x2100:
            return data


def with_node(args, body):
    node = subprocess.Popen([sys.executable, FAKE_NODE, "--address", NODE] + args,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        line = node.stdout.readline()  # printed once it is bound
        check(line.startswith("fake node"), "fake-node %s did not start: %s" % (args, line))
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", PORT))
        sock.settimeout(30)
        try:
            body(sock)
        finally:
            sock.close()
    finally:
        node.terminate()
        node.wait()


def legacy_with_recorder(sock):
    r = reply(sock, poll())
    check(r[168:172] == b"Dra\x00", "the legacy marker is missing")
    check(r[197] == 13, "a recorder that is ready reports 13, not %d" % r[197])
    # Each command brings the state the node's own recorder reports; the reply comes at once.
    for action, state in [(81, 18), (82, 13), (208, 21), (209, 13)]:
        r = reply(sock, command(action))
        check(r[197] == state, "action %d: state %d, not %d" % (action, r[197], state))
    check(reply(sock, poll())[197] == 13, "the recorder does not stay ready")


def legacy_without_recorder(sock):
    r = reply(sock, poll())
    check(r[168:172] == b"Dra\x00", "the legacy marker is missing")
    check(r[197] == 0, "a legacy node without --recorder reports a recorder (%d)" % r[197])


with_node(["--legacy", "--recorder"], legacy_with_recorder)
with_node(["--legacy"], legacy_without_recorder)
refused = subprocess.run([sys.executable, FAKE_NODE, "--recorder"], capture_output=True, text=True)
check(refused.returncode == 2 and "--legacy" in refused.stderr,
      "--recorder without --legacy is not refused: %d %s" % (refused.returncode, refused.stderr))

sys.exit(1 if failures else 0)
