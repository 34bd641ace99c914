#!/usr/bin/env python3
"""How long the program takes to end after SIGTERM at moments across a long opening.

bench/signal-during-opening.py [--program build/release/app/tavorin] [--moments 10] [--aim 1.5]

Makes a 4 GiB WAV file whose samples are never written (sparse: silence), starts the program on
it in a private X server (Xvfb) with fresh preferences and SDL's dummy audio driver, and first
times one whole opening: from the start to the document window. Then, for each of the moments
spread evenly across that opening, it starts the program again, sends SIGTERM at that moment and
times the end. Each line shows the moment (seconds after the start and its share of the
opening), what the program held then (resident memory: the sample fills up while it is read,
then the document is made from it), how long it took to end, its exit status (0: ended as
File > Exit does) and whether the document window came up. The aim (1.5 s) is a report, not an
assertion: a loaded machine takes longer. Needs Xvfb and xdotool.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from program_under_x import process_memory, start_x

DATA_BYTES = 0xFFFF0000  # 4 GiB of 16-bit stereo at 44100 Hz, a little under the format's limit


def write_sparse_wave(path):
    header = (b"RIFF" + struct.pack("<I", 36 + DATA_BYTES) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" + struct.pack("<I", DATA_BYTES))
    with open(path, "wb") as out:
        out.write(header)
        out.truncate(len(header) + DATA_BYTES)


def has_window(name, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"], env=env,
                           capture_output=True, text=True).stdout
    return bool(found.strip())


def resident(pid):
    return process_memory(pid, "VmRSS")


def start(program, wave, env):
    home = tempfile.mkdtemp(prefix="tavorin-signal-")
    env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    log = open(os.path.join(home, "output.log"), "w")
    return subprocess.Popen([program, wave], env=env, stdout=log, stderr=subprocess.STDOUT), home


def time_opening(program, wave, env):
    process, home = start(program, wave, env)
    started = time.monotonic()
    try:
        while time.monotonic() - started < 600:
            if process.poll() is not None:
                sys.exit("the program ended before its document window came: see " + home)
            if has_window("sparse", env):
                return time.monotonic() - started
            time.sleep(0.05)
        sys.exit("the opening took longer than 10 minutes")
    finally:
        process.terminate()
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def one_moment(program, wave, env, moment):
    process, home = start(program, wave, env)
    started = time.monotonic()
    time.sleep(max(0.0, moment - (time.monotonic() - started)))
    held = resident(process.pid)
    process.send_signal(15)
    signalled = time.monotonic()
    opened = False
    while process.poll() is None:
        if time.monotonic() - signalled > 120:
            process.kill()
            process.wait()
            break
        opened = opened or has_window("sparse", env)
        time.sleep(0.02)
    ended = time.monotonic() - signalled
    shutil.rmtree(home, ignore_errors=True)
    return held, ended, process.returncode, opened


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default="build/release/app/tavorin")
    parser.add_argument("--moments", type=int, default=10)
    parser.add_argument("--aim", type=float, default=1.5, help="seconds; reported, not asserted")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(tool + " is needed")
    program = os.path.abspath(args.program)
    folder = tempfile.mkdtemp(prefix="tavorin-sparse-")
    wave = os.path.join(folder, "sparse.wav")
    write_sparse_wave(wave)
    server, display = start_x()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("WAYLAND_DISPLAY", None)
    try:
        whole = time_opening(program, wave, env)
        print(f"the whole opening: {whole:.2f} s (start to document window), {os.cpu_count()} cores, "
              f"load {os.getloadavg()[0]:.1f}")
        print(f"{'moment':>16} {'held':>9} {'ended in':>9} {'status':>6}  window")
        worst = 0.0
        for i in range(args.moments):
            moment = whole * (i + 0.5) / args.moments
            held, ended, status, opened = one_moment(program, wave, env, moment)
            worst = max(worst, ended)
            mark = "" if ended <= args.aim else f"  over {args.aim:.1f} s"
            print(f"{moment:7.2f} s ({(i + 0.5) / args.moments:4.0%}) {held / 2**30:6.2f} GiB {ended:7.2f} s "
                  f"{status:>6}  {'yes' if opened else 'no'}{mark}", flush=True)
        print(f"slowest end: {worst:.2f} s (aim {args.aim:.1f} s)")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
