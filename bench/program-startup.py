#!/usr/bin/env python3
"""Start-up of the whole program to its first drawn window, in a private X server.

bench/program-startup.py [--program build/release/app/tavorin] [--runs 7] [--ten-minutes | FILE.wav]

Each run starts `tavorin FILE` with fresh preferences and SDL's dummy audio driver and polls
(xdotool) until its document window (named after the file) is mapped; the window's first paint
happens before it is shown, and a screenshot then confirms the waveform is on screen (that time
includes the screenshot's own cost, which is large on a loaded machine). Prints every run, the
medians, and the program's peak memory (VmHWM) when the waveform was seen against the sample's
size (frames x channels x bytes). Without a file, a short loop made with sox; --ten-minutes
opens a 10-minute 16-bit stereo drum loop (bench/make-drum-loop.py). Needs Xvfb, xdotool,
ImageMagick (import) and sox.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from program_under_x import process_memory, start_x



def shows_waveform(env):
    rgb = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=env, capture_output=True).stdout
    wanted = bytes([0x58, 0x70, 0x92])  # the display group's waveform colour
    count = 0
    for at in range(0, len(rgb) - 2, 3 * 7):  # every 7th pixel is enough
        if rgb[at:at + 3] == wanted:
            count += 1
            if count > 50:
                return True
    return False


def peak_memory(pid):
    return process_memory(pid, "VmHWM")


def sample_bytes(loop):
    info = subprocess.run(["soxi", "-s", loop], capture_output=True, text=True).stdout.strip()
    channels = subprocess.run(["soxi", "-c", loop], capture_output=True, text=True).stdout.strip()
    bits = subprocess.run(["soxi", "-b", loop], capture_output=True, text=True).stdout.strip()
    return int(info) * int(channels) * (2 if int(bits) <= 16 else 3)


def one_run(program, loop, env):
    home = tempfile.mkdtemp(prefix="tavorin-bench-")
    env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    started = time.monotonic()
    process = subprocess.Popen([program, loop], env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(home, "err"), "w"))
    try:
        mapped = None
        while time.monotonic() - started < 60:
            if process.poll() is not None:
                sys.exit("the program ended before it drew its window")
            if mapped is None:
                name = "^" + os.path.splitext(os.path.basename(loop))[0] + "$"
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                                       capture_output=True).stdout
                if found.strip():
                    mapped = time.monotonic() - started
                continue
            if shows_waveform(env):
                return mapped, time.monotonic() - started, peak_memory(process.pid)
        names = subprocess.run(["xdotool", "search", "--name", "."], env=env, capture_output=True, text=True).stdout.split()
        titles = [subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True, text=True).stdout.strip() for w in names]
        sys.exit("no window within 60 s; windows: " + repr(titles))
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "release", "app",
                                                          "tavorin"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--ten-minutes", action="store_true")
    parser.add_argument("file", nargs="?")
    arguments = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import", "sox"):
        if not shutil.which(tool):
            sys.exit(tool + " is needed")
    scratch = tempfile.mkdtemp(prefix="tavorin-bench-loop-")
    loop = arguments.file or os.path.join(scratch, "loop.wav")
    if arguments.ten_minutes and not arguments.file:
        loop = os.path.join(scratch, "drums.wav")
        subprocess.run([os.path.join(os.path.dirname(__file__), "make-drum-loop.py"), loop, "--seconds", "600"],
                       check=True, stdout=subprocess.DEVNULL)
    elif not arguments.file:
        subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", loop, "synth", "0.1", "noise",
                        "fade", "0", "0.1", "0.09", "pad", "0", "0.4", "repeat", "7"], check=True)
    server, display = start_x()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", SKARV_BACKEND="sdl")
    try:
        times, seen, peaks = [], [], []
        size = sample_bytes(loop)
        for run in range(arguments.runs):
            mapped, drawn, peak = one_run(os.path.abspath(arguments.program), os.path.abspath(loop), env)
            times.append(mapped)
            seen.append(drawn)
            peaks.append(peak)
            print(f"run {run + 1}: window mapped after {mapped * 1000:.0f} ms; waveform seen on a screenshot "
                  f"after {drawn * 1000:.0f} ms; peak memory {peak / 2**20:.1f} MiB")
        print(f"median to the mapped window: {statistics.median(times) * 1000:.0f} ms over {len(times)} runs "
              "(aim: under 300 ms)")
        print(f"median to the waveform seen on a screenshot: {statistics.median(seen) * 1000:.0f} ms")
        print(f"median peak memory: {statistics.median(peaks) / 2**20:.1f} MiB, {statistics.median(peaks) / size:.2f} "
              f"times the sample ({size / 2**20:.1f} MiB)")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
