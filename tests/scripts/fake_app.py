#!/usr/bin/env python3
"""Stands in for the application binary in the run script's tests: it logs what it was started
with, and shuts down on its first TERM, INT or HUP as the application does (its exit sequence
takes a moment, and a second signal during it is fatal, as the application's is). It catches
the signals with sigaction, as the application does, so an interrupt ignored by the shell that
started it still reaches it."""
import os
import signal
import sys
import time

LOG = os.environ["KL_FAKE_APP_LOG"]
got = []


def log(line):
    with open(LOG, "a") as f:
        f.write(line + "\n")


def display_state():
    d = os.environ.get("DISPLAY", "")
    n = d.lstrip(":").split(".")[0]
    return "up" if d and os.path.exists("/tmp/.X11-unix/X" + n) else "gone"


def on_signal(number, _frame):
    name = signal.Signals(number).name
    if got:
        log("second signal " + name)
        os._exit(143)
    got.append(name)
    log("signal " + name)


for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(s, on_signal)
log("pid %d" % os.getpid())
log("home " + os.environ.get("HOME", ""))
log("preferences " + os.environ.get("KELVORA_PREFERENCES", ""))
log("args " + " ".join(sys.argv[1:]))
log("ready")
while not got:
    signal.pause()
time.sleep(1)  # the exit sequence; a second signal may come meanwhile
log("display at exit: " + display_state())
log("clean exit")
sys.exit(0)
