#!/usr/bin/env python3
"""A stand-in Art-Net node on loopback, to look at the device pages without hardware.

It answers every ArtPoll with an ArtPollReply and takes ArtAddress: a programmed net, sub-net
or output universe changes what its next ArtPollReply says (it sends one at once, as nodes do),
so a changed routing shows in the device list and on the universe routing page.

    scripts/fake-node.py [--address 127.0.0.2] [--name "Fake Node"] [--ports 2] [--universe 0]
                         [--ignore-address] [--legacy [--recorder]] [--oem 0x7ff2]

--ignore-address makes it a node that takes no changes: it still answers an ArtAddress with an
ArtPollReply, but one that shows its old universes and name, so a card shows the change failing.
--legacy poses as the maker's legacy node family: its node report ends with the legacy marker
("Dra" and a NUL in the last four bytes), which is how the application recognises that family.
--recorder (with --legacy) gives that node a DMX recorder: its reply reports the recorder ready,
and the recorder's JSON commands in ArtCommand move it as the node's does (record, monitor,
stop), so the Tools tab's "Record On ..." card can be tried. Without it the legacy node reports
no recorder, as one whose firmware has none.
--oem gives the OEM code of the reply (one of the wireless families' codes poses as that family).

Run it where the application runs (inside the namespace of `scripts/run.sh --isolated`: enter
it with `nsenter -t <kelvora pid> -n`). The isolated run lets the engine take loopback as its
network ("engine-allow-loopback") and, unless the preferences already name them, binds it to
"engine-bind-address" = 127.0.0.1 and polls "engine-broadcast-address" = 127.0.0.2, this
script's default address; a node on another address needs that preference changed.
It only ever binds and sends on the loopback address it is given.
"""
import argparse
import ipaddress
import json
import socket
import struct
import sys

ART_NET_ID = b"Art-Net\x00"
OP_POLL = 0x2000
OP_POLL_REPLY = 0x2100
OP_ADDRESS = 0x6000
OP_COMMAND = 0x2400
REPLY_SIZE = 239
LEGACY_MARKER = b"Dra"  # the shipped identity's legacy marker

# The legacy node's recorder: the state it reports in byte 197 of its reply, and the state each
# recorder action of a JSON command ({"Action": N}) brings.
RECORDER_NONE, RECORDER_READY, RECORDER_RECORDING, RECORDER_MONITORING = 0, 13, 18, 21
RECORDER_ACTIONS = {81: RECORDER_RECORDING, 82: RECORDER_READY,
                    208: RECORDER_MONITORING, 209: RECORDER_READY}


class FakeNode:
    def __init__(self, args):
        self.address = args.address
        self.port = args.port
        self.mac = bytes(int(x, 16) for x in args.mac.split(":"))
        self.short_name = args.name[:17]
        self.long_name = args.long_name or args.name
        self.ports = max(1, min(4, args.ports))
        self.net = (args.universe >> 8) & 0x7F
        self.sub = (args.universe >> 4) & 0x0F
        self.sw_out = [(args.universe + i) & 0x0F for i in range(4)]
        self.oem = args.oem
        self.ignore_address = args.ignore_address
        self.legacy = args.legacy
        self.recorder = RECORDER_READY if args.recorder else RECORDER_NONE

    def universe(self, port):
        return (self.net << 8) | (self.sub << 4) | self.sw_out[port]

    def poll_reply(self):
        b = bytearray(REPLY_SIZE)
        b[0:8] = ART_NET_ID
        struct.pack_into("<H", b, 8, OP_POLL_REPLY)
        b[10:14] = socket.inet_aton(self.address)
        struct.pack_into("<H", b, 14, 6454)
        b[16], b[17] = 1, 0  # firmware 1.0
        b[18], b[19] = self.net, self.sub
        struct.pack_into(">H", b, 20, self.oem)
        name = self.short_name.encode("ascii", "replace")
        b[26:26 + len(name)] = name
        long_name = self.long_name.encode("ascii", "replace")[:63]
        b[44:44 + len(long_name)] = long_name
        if self.legacy:
            # The legacy family keeps its own state in the node report's bytes, not a text.
            b[119] = 100  # battery, percent
            b[121] = 1  # show player stopped
            b[168:172] = LEGACY_MARKER + b"\x00"
            b[197] = self.recorder
        else:
            report = b"#0001 [0000] fake node on loopback"
            b[108:108 + len(report)] = report
        struct.pack_into(">H", b, 172, self.ports)
        for i in range(self.ports):
            b[174 + i] = 0x80  # an output port of DMX512
            b[182 + i] = 0x80  # data being output
            b[190 + i] = self.sw_out[i]
        b[201:207] = self.mac
        b[207:211] = socket.inet_aton(self.address)
        b[211] = 1
        b[212] = 0x08  # 15-bit port-addresses
        return bytes(b)

    def apply_address(self, data):
        if len(data) < 107:
            print("ArtAddress too short (%d bytes), ignored" % len(data), file=sys.stderr)
            return False
        if self.ignore_address:
            print("ArtAddress ignored (--ignore-address)", file=sys.stderr, flush=True)
            return False
        changed = False
        if data[12] & 0x80:
            self.net, changed = data[12] & 0x7F, True
        if data[104] & 0x80:
            self.sub, changed = data[104] & 0x0F, True
        for i in range(4):
            if data[100 + i] & 0x80:
                self.sw_out[i], changed = data[100 + i] & 0x0F, True
        name = data[14:32].split(b"\x00", 1)[0]
        if name:
            self.short_name, changed = name.decode("ascii", "replace"), True
        return changed

    def apply_command(self, data):
        """A legacy recorder command; True when the recorder's state changed."""
        if not self.legacy or self.recorder == RECORDER_NONE or len(data) < 16:
            return False
        length = struct.unpack_from(">H", data, 14)[0]  # the data follows, from byte 16
        try:
            command = json.loads(data[16:16 + length].split(b"\x00", 1)[0].decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            print("ArtCommand not JSON, ignored", file=sys.stderr, flush=True)
            return False
        state = RECORDER_ACTIONS.get(command.get("Action")) if isinstance(command, dict) else None
        if state is None or state == self.recorder:
            return False
        self.recorder = state
        return True

    def describe(self):
        return ", ".join("port %d: universe %d" % (i + 1, self.universe(i))
                         for i in range(self.ports))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--address", default="127.0.0.2", help="loopback address to answer on")
    p.add_argument("--port", type=int, default=6454)
    p.add_argument("--mac", default="02:00:00:00:00:01")
    p.add_argument("--name", default="Fake Node")
    p.add_argument("--long-name", default="")
    p.add_argument("--ports", type=int, default=2)
    p.add_argument("--universe", type=int, default=0, help="port-address of the first port")
    p.add_argument("--oem", type=lambda v: int(v, 0), default=0x0000)
    p.add_argument("--ignore-address", action="store_true",
                   help="answer ArtAddress with the unchanged values, as a node that ignores it")
    p.add_argument("--legacy", action="store_true", help="pose as the legacy node family")
    p.add_argument("--recorder", action="store_true",
                   help="with --legacy: report a DMX recorder and follow its commands")
    args = p.parse_args()
    if args.recorder and not args.legacy:
        p.error("--recorder needs --legacy")
    if not ipaddress.ip_address(args.address).is_loopback:
        sys.exit("fake-node answers on loopback only; %s is not" % args.address)

    node = FakeNode(args)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    # The application holds the wildcard address on the same port, shared.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((args.address, args.port))
    print("fake node %s on %s:%d, %s%s%s%s" % (node.short_name, args.address, args.port,
                                             node.describe(),
                                             ", legacy family" if node.legacy else "",
                                             ", with a recorder" if node.recorder else "",
                                             ", ignoring ArtAddress" if node.ignore_address
                                             else ""), flush=True)
    while True:
        data, sender = sock.recvfrom(2048)
        if len(data) < 10 or data[:8] != ART_NET_ID:
            continue
        op = struct.unpack_from("<H", data, 8)[0]
        reply_to = (sender[0], 6454) if ipaddress.ip_address(sender[0]).is_loopback else None
        if reply_to is None:
            continue
        if op == OP_POLL:
            sock.sendto(node.poll_reply(), reply_to)
        elif op == OP_ADDRESS:
            if node.apply_address(data):
                print("ArtAddress: %s" % node.describe(), flush=True)
            sock.sendto(node.poll_reply(), reply_to)
        elif op == OP_COMMAND:
            if node.apply_command(data):
                print("recorder state %d" % node.recorder, flush=True)
                sock.sendto(node.poll_reply(), reply_to)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
