#!/usr/bin/env python3
"""Runs examples/lmgame under Wine on a virtual display of its own, as a player would.

play:    waits for the title, presses Space, finds the ship on the screen, holds Left for a
         second and checks that the ship went left; pauses with P (the picture must stand
         still) and resumes; fires once while recording the PulseAudio null sink's monitor and
         checks that the shot's 2 kHz blip is heard after the press and not before; Escape to
         the title, Escape again; exit code 0, an empty allocation dump, and highscore.txt (given
         damaged beforehand, so it counts as 0) holds the game's score and a line end.
attract: --attract SECONDS with a seed: exit code 0 after that time, no failure line in Log.txt,
         an empty allocation dump, the allocation count after the first wave equal to the one at
         the end, and highscore.txt holding the best of the score it was given and the games'.

  run_lmgame.py --exe lmgame.exe --archive lmgame.lma --mode play|attract [--seconds S]
                [--screenshot out.png]

The play run needs the null sink (tools/pulse.sh, started by tools/test.sh).
"""
import argparse
import array
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "app"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "movie"))
import run_app  # noqa: E402  (Xvfb, window, picture and Log.txt helpers)
import run_lmmovie  # noqa: E402  (the null sink's recorder)

WIDTH, HEIGHT = 640, 480
SHIP_BODY = (64, 200, 255)  # examples/lmgame/make_sprites.py
TITLE = (255, 176, 64)  # the title's letters (0xFFB040 in main.cpp)
GAME_OVER = (255, 64, 64)  # 0xFF4040 in game.cpp
SHOT_HZ = 2000  # the shot's blip (examples/lmgame/make_sounds.sh)
RATE = 44100
BYTES_PER_MS = RATE * 4 / 1000.0
FAILURE_WORDS = ("失敗", "エラー", "lmgame: cannot")


def client_pixels(env, path):
    """A screenshot of the whole screen and the game's 640 x 480 drawing area in it as RGBA."""
    if subprocess.run(["import", "-window", "root", path], env=env,
                      stderr=subprocess.DEVNULL).returncode != 0:
        return None
    origin = run_app.client_origin(env, WIDTH, HEIGHT)
    if origin is None:
        return None
    x, y = origin
    return run_app.raw_rgba(path, f"{WIDTH}x{HEIGHT}+{x}+{y}")


def count_colour(rgba, colour, top=0, tolerance=10):
    """Pixels of about that colour from row top down, and the mean x of them (or None)."""
    count = total_x = 0
    for i in range(top * WIDTH * 4, len(rgba), 4):
        if all(abs(rgba[i + c] - colour[c]) <= tolerance for c in range(3)):
            count += 1
            total_x += (i // 4) % WIDTH
    return count, (total_x / count if count else None)


def ship_x(rgba):
    """Where the ship is across the screen: the mean x of its body's colour in the lower half,
    where only the ship may be; None when fewer pixels than its body has are seen."""
    count, x = count_colour(rgba, SHIP_BODY, top=HEIGHT // 2)
    return x if count >= 60 else None


def wait_for(env, shot, seconds, test):
    deadline = time.time() + seconds
    while time.time() < deadline:
        rgba = client_pixels(env, shot)
        if rgba and test(rgba):
            return rgba
        time.sleep(0.3)
    return None


def tone_levels(path, hz, block_ms=20):
    """The level (amplitude, 0...32767) of one frequency in each block of a raw recording
    (s16le stereo, left channel), by the Goertzel filter over a Hann window."""
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    left = samples[0::2]
    n = RATE * block_ms // 1000
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1)) for i in range(n)]
    coefficient = 2 * math.cos(2 * math.pi * hz / RATE)
    levels = []
    for start in range(0, len(left) - n + 1, n):
        s1 = s2 = 0.0
        for i in range(n):
            s0 = left[start + i] * window[i] + coefficient * s1 - s2
            s2, s1 = s1, s0
        power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
        levels.append(4 * math.sqrt(max(power, 0.0)) / n)  # a Hann window halves the amplitude
    return levels, block_ms


def check_shot_heard(recording, shot_at_ms):
    """The blip must sound in the 1.5 s after the press, well above its level in the second
    before it (music only: the ship is moving and not firing then)."""
    levels, block = tone_levels(recording, SHOT_HZ)

    def span(first_ms, last_ms):
        return levels[max(0, int(first_ms // block)):max(0, int(last_ms // block))]

    before = sorted(span(shot_at_ms - 1200, shot_at_ms - 200))
    after = span(shot_at_ms - 100, shot_at_ms + 1500)
    if not before or not after:
        return [f"the recording is too short ({len(levels) * block} ms) around the shot at "
                f"{shot_at_ms:.0f} ms"]
    quiet = before[len(before) // 2]
    loud = max(after)
    print(f"shot tone {SHOT_HZ} Hz: before the press {quiet:.0f}, after it {loud:.0f} "
          f"(at {after.index(loud) * block - 100} ms)")
    if loud < 1500 or loud < 10 * quiet:
        return [f"no shot heard after the press: {SHOT_HZ} Hz at {loud:.0f} against {quiet:.0f} "
                f"before"]
    return []


def busyness(rgba):
    """How much of the play field below the score line is lit (ships, enemies, shots,
    explosions), with a picture showing GAME OVER counted as empty."""
    if count_colour(rgba, GAME_OVER)[0] > 50:
        return 0
    start = 40 * WIDTH * 4
    return sum(1 for i in range(start, len(rgba), 4) if rgba[i] + rgba[i + 1] + rgba[i + 2] > 240)


def keep_busiest_picture(env, shot, first, last, out):
    """Screenshots every two seconds between two times; keeps the busiest one, cut to the
    game's drawing area, as the picture that shows the game."""
    best = -1
    while time.time() < min(first, last):
        time.sleep(0.2)
    while time.time() < last:
        rgba = client_pixels(env, shot)
        score = busyness(rgba) if rgba else -1
        if score > best:
            best = score
            x, y = run_app.client_origin(env, WIDTH, HEIGHT)
            subprocess.run(["convert", shot, "-crop", f"{WIDTH}x{HEIGHT}+{x}+{y}", "+repage",
                            out], check=True)
        time.sleep(2)


def log_failures(lines):
    return [line for line in lines if any(word in line for word in FAILURE_WORDS)]


def allocation_counts(lines):
    counts = {}
    for line in lines:
        found = re.search(r"lmgame: (wave 1 cleared|ending); allocations: (\d+)", line)
        if found:
            counts[found.group(1)] = int(found.group(2))
    return counts


def play(env, window, work, shot, recording, failures):
    """The player's run; returns the screenshot with the ship moved for the caller to keep."""
    title = wait_for(env, shot, 30, lambda rgba: count_colour(rgba, TITLE)[0] > 100)
    if not title:
        failures.append("the title screen did not appear")
        return
    run_app.press_key(env, window, "space")
    before = wait_for(env, shot, 10, lambda rgba: ship_x(rgba) is not None)
    if not before:
        failures.append("no ship on the screen after Space")
        return
    x0 = ship_x(before)
    run_app.press_key(env, window, "Left", hold=1.0)
    time.sleep(0.3)
    after = client_pixels(env, shot)
    x1 = ship_x(after) if after else None
    print(f"ship at x={x0:.0f} before holding Left, x={x1} after")
    if after == before:
        failures.append("the screen did not change while Left was held")
    if x1 is None or x1 > x0 - 100:
        failures.append(f"the ship did not go left: x {x0:.0f} -> {x1}")
    moved = shutil.copy(shot, os.path.join(work, "moved.png"))

    # P stops the game: two pictures a while apart are the same. P again carries on.
    run_app.press_key(env, window, "p")
    time.sleep(0.5)
    first = client_pixels(env, shot)
    time.sleep(0.5)
    second = client_pixels(env, shot)
    if not first or first != second:
        failures.append("the picture changed while the game was paused")
    run_app.press_key(env, window, "p")
    time.sleep(0.5)

    shot_at = run_lmmovie.recorded_ms(recording)
    run_app.press_key(env, window, "space")
    time.sleep(2.0)
    print(f"fired at {shot_at:.0f} ms of the recording")
    run_app.press_key(env, window, "Escape")
    if not wait_for(env, shot, 10, lambda rgba: count_colour(rgba, TITLE)[0] > 100):
        failures.append("Escape did not return to the title")
    run_app.press_key(env, window, "Escape")
    return moved, shot_at


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--mode", choices=("play", "attract"), required=True)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    if args.screenshot:
        os.makedirs(os.path.dirname(os.path.abspath(args.screenshot)), exist_ok=True)
    if args.mode == "play" and not os.environ.get("PULSE_SERVER"):
        print("FAILED: the play run records the null sink: start it first (tools/pulse.sh)")
        return 1

    work = tempfile.mkdtemp(prefix=f"lmgame-{args.mode}-")
    shutil.copy(args.exe, work)
    shutil.copy(args.archive, work)
    # A damaged high score counts as 0; a good one is read and kept.
    given_score = 0 if args.mode == "play" else 4321
    with open(os.path.join(work, "highscore.txt"), "wb") as f:
        f.write(b"12x\r\n" if args.mode == "play" else b"4321\r\n")

    xvfb, display = run_app.start_xvfb("1024x768x24")
    env = dict(os.environ, DISPLAY=display, WINEDEBUG="-all",
               WINEPREFIX=os.environ.get("LMLIB_WINEPREFIX",
                                         os.path.join(run_app.ROOT, "build", "wine")))
    failures = []
    app = recorder = None
    shot = os.path.join(work, "screenshot.png")
    recording = os.path.join(work, "recording.raw")
    shot_at = None
    try:
        run_app.stop_wineserver(env)
        wine = os.environ.get("LMLIB_WINE") or subprocess.run(
            ["bash", "-c", f". {run_app.ROOT}/tools/wine/env.sh; echo $LMLIB_WINE"],
            capture_output=True, text=True).stdout.strip()
        command = [wine, os.path.basename(args.exe)]
        if args.mode == "attract":
            command += ["--attract", str(args.seconds), "--seed", "7"]
        else:
            recorder = run_lmmovie.start_recorder(recording)
        started = time.time()
        app = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        window = run_app.find_window(env, "lmgame", app)
        if not window:
            failures.append("the window did not appear")
        else:
            # The library waits while its window is inactive, and Xvfb has no window manager to
            # activate a new window: click it first, as a person would.
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            if args.mode == "play":
                result = play(env, window, work, shot, recording, failures)
                if result:
                    moved, shot_at = result
                    if args.screenshot:
                        shutil.copy(moved, args.screenshot)
            elif args.screenshot:
                keep_busiest_picture(env, shot, started + 5, started + args.seconds - 5,
                                     args.screenshot)
        try:
            code = run_app.signed_exit_code(app.wait(timeout=args.seconds + 60))
        except subprocess.TimeoutExpired:
            failures.append("the game did not end")
            code = None
        print(f"Exit code: {code} after {time.time() - started:.0f} s")
        if code != 0:
            failures.append(f"exit code {code}")
        if recorder:
            time.sleep(0.5)  # what is still on its way through the sound server
            recorder.terminate()
            recorder.wait()
            recorder = None
            if shot_at is not None:
                failures += check_shot_heard(recording, shot_at)
        lines = run_app.log_lines(os.path.join(work, "Log.txt"))
        if not run_app.dump_is_empty(lines):
            failures.append("the allocation dump at the end of Log.txt is not empty")
        counts = allocation_counts(lines)
        print("allocations:", counts)
        if args.mode == "attract":
            for line in log_failures(lines):
                failures.append(f"failure line in Log.txt: {line}")
            if len(counts) != 2 or counts["wave 1 cleared"] != counts["ending"]:
                failures.append(f"allocation count after the first wave and at the end: {counts}")
        try:
            with open(os.path.join(work, "highscore.txt"), "rb") as f:
                saved = f.read()
        except OSError:
            saved = b""
        print("highscore.txt:", saved)
        # The best of the score it was given (a damaged file gives 0) and the games played.
        scores = [int(found) for line in lines
                  for found in re.findall(r"lmgame: game ended; score (\d+)", line)]
        best = max([given_score] + scores)
        found = re.fullmatch(rb"(\d+)\r?\n", saved)
        if not found or int(found.group(1)) != best:
            failures.append(f"highscore.txt holds {saved!r}, not {best} and a line end (games "
                            f"scored {scores})")
        if failures:
            sys.stdout.write("---- Log.txt\n" + "\n".join(lines[-60:]) + "\n----\n")
    finally:
        if recorder:
            recorder.kill()
        if app and app.poll() is None:
            app.kill()
        run_app.stop_wineserver(env)
        xvfb.kill()
        xvfb.wait()
    return run_app.report(failures, work)


if __name__ == "__main__":
    sys.exit(main())
