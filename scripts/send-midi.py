#!/usr/bin/env python3
"""Plays the MIDI device "Loopback MIDI" of `scripts/run.sh --isolated`, which has no sequencer.

Each message goes as one datagram to the application's loopback MIDI input (127.0.0.1, port
$KELVORA_LOOPBACK_MIDI_PORT, 21928 by default). Connect the device first (Settings, MIDI).

    scripts/send-midi.py note 60 [--velocity 100] [--channel 1] [--hold 0.2]
    scripts/send-midi.py cc 7 64 [--channel 1]
    scripts/send-midi.py raw 903c64

"note" sends a Note On and, after --hold seconds, its Note Off (--hold 0: no Note Off).
Run it where the application runs: inside the namespace of the isolated run, entered with
`nsenter -t <kelvora pid> -n`. It only ever sends to 127.0.0.1.
"""
import argparse
import os
import socket
import sys
import time


def channel_byte(status, channel):
    if not 1 <= channel <= 16:
        sys.exit("the channel is 1 to 16")
    return status | (channel - 1)


def data_byte(value, what):
    if not 0 <= value <= 127:
        sys.exit(f"the {what} is 0 to 127")
    return value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int,
                        default=int(os.environ.get("KELVORA_LOOPBACK_MIDI_PORT", "21928")))
    parser.add_argument("--channel", type=int, default=1)
    sub = parser.add_subparsers(dest="kind", required=True)
    note = sub.add_parser("note")
    note.add_argument("number", type=int)
    note.add_argument("--velocity", type=int, default=100)
    note.add_argument("--hold", type=float, default=0.2)
    cc = sub.add_parser("cc")
    cc.add_argument("number", type=int)
    cc.add_argument("value", type=int)
    raw = sub.add_parser("raw")
    raw.add_argument("hex")
    args = parser.parse_args()

    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = ("127.0.0.1", args.port)
    if args.kind == "note":
        n = data_byte(args.number, "note")
        v = data_byte(args.velocity, "velocity")
        out.sendto(bytes([channel_byte(0x90, args.channel), n, v]), target)
        if args.hold > 0:
            time.sleep(args.hold)
            out.sendto(bytes([channel_byte(0x80, args.channel), n, 0]), target)
    elif args.kind == "cc":
        out.sendto(bytes([channel_byte(0xB0, args.channel), data_byte(args.number, "controller"),
                          data_byte(args.value, "value")]), target)
    else:
        try:
            out.sendto(bytes.fromhex(args.hex), target)
        except ValueError:
            sys.exit("raw takes hexadecimal bytes, such as 903c64")


if __name__ == "__main__":
    main()
