#!/usr/bin/env python3
"""Runs examples/lmmovie under Wine on a virtual display of its own, as a player would: with a
test movie (frames that show their number as blocks above colour bars) it takes screenshots while
the movie plays and checks that the frames shown move forward with the bars in place, that the
program ends by itself at the movie's end with exit code 0 and an empty allocation dump. With
--refused it gives lmmovie a file no decoder takes and expects exit code -1 and the lines. With
--record MS it also records the PulseAudio null sink's monitor while the movie plays (the sink
must be up, as tools/pulse.sh brings it) and expects the movie's 440 Hz tone for MS ms (±5 %),
in step with the picture: at each screenshot the frame shown is the one for the time of the tone
heard so far (the recording's length while the screenshot was taken, less the tone's onset in
it and the silences the sound server inserted before then), within SYNC_MS.

  run_lmmovie.py --exe lmmovie.exe --movie screen.ogv [--refused] [--record MS]
                 [--screenshot out.png]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "app"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "sound"))
import analyse_recording  # noqa: E402  (the gaps in a recording)
import run_app  # noqa: E402  (Xvfb, window and picture helpers)

WIDTH, HEIGHT = 160, 120  # the movie's picture, drawn at (0, 0)
FPS = 10  # the test movies' frame rate
BYTES_PER_MS = 44100 * 4 / 1000.0  # the recording: 16-bit stereo at 44.1 kHz
# A frame is shown for 100 ms and a screenshot takes a while; a track out of step by a large
# part of a second is a fault.
SYNC_MS = 400
BARS = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (200, 200, 40), (40, 200, 200),
        (200, 40, 200)]


def shown_frame(shot, origin):
    """The frame number the picture shows, or None when no movie frame is on the screen."""
    x, y = origin
    rgba = run_app.raw_rgba(shot, f"{WIDTH}x{HEIGHT}+{x}+{y}")

    def pixel(px, py):
        i = (py * WIDTH + px) * 4
        return rgba[i:i + 3]

    for bar, color in enumerate(BARS):
        got = pixel(bar * WIDTH // 6 + WIDTH // 12, 60)
        if any(abs(g - c) > 16 for g, c in zip(got, color)):
            return None
    number = 0
    for bit in range(16):
        grey = sum(pixel(bit * 8 + 4, 4)) // 3
        if 80 < grey < 170:
            return None
        if grey >= 170:
            number |= 1 << bit
    return number


def start_recorder(path):
    """parec on the sink's monitor with a short latency (its default hands data over in ~2 s
    chunks and drops the last one when stopped); returns once it has recorded 0.1 s."""
    out = open(path, "wb")
    recorder = subprocess.Popen(["parec", "-d", "nullsink.monitor", "--latency-msec=20",
                                 "--format=s16le", "--rate=44100", "--channels=2", "--raw"],
                                stdout=out, stderr=subprocess.DEVNULL)
    out.close()
    deadline = time.time() + 10
    while time.time() < deadline and recorder.poll() is None:
        if os.path.exists(path) and os.path.getsize(path) >= 17640:
            break
        time.sleep(0.05)
    return recorder


def recorded_ms(path):
    return os.path.getsize(path) / BYTES_PER_MS if os.path.exists(path) else 0.0


def heard_ms(at, onset_ms, gaps):
    """The tone heard by `at` ms of the recording. On a loaded machine the sound server falls
    behind now and then and plays silence meanwhile; the track resumes where it stopped, and
    its play time (the movie's clock) stood still meanwhile, so the silence is no tone heard."""
    silent = sum(max(0.0, min(at, start + length) - start) for start, length in gaps)
    return at - onset_ms - silent


def sync_failures(seen, onset_ms, length_ms, gaps):
    """seen: (frame, recording length in ms before and after the screenshot that showed it): the
    picture was taken somewhere in between. The last frame stays on the screen after the end, so
    it is not compared."""
    last = length_ms * FPS // 1000 - 1
    offsets = []
    for frame, before, after in seen:
        if frame >= last:
            continue
        middle = frame * 1000 / FPS + 500 / FPS  # the frame's time, halfway through its showing
        offsets.append((frame, round(heard_ms(before, onset_ms, gaps) - middle),
                        round(heard_ms(after, onset_ms, gaps) - middle)))
    print("picture against sound (frame, ms the sound is ahead before and after the screenshot):",
          offsets)
    if gaps:
        print(f"the sound server's silences (start, length in ms): "
              f"{[(round(start), round(length)) for start, length in gaps]}")
    # Out of step only when it was so at every moment the screenshot may have been taken.
    late = [o for o in offsets if o[1] > SYNC_MS or o[2] < -SYNC_MS]
    return [f"picture and sound out of step by more than {SYNC_MS} ms: {late}"] if late else []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--movie", required=True)
    parser.add_argument("--refused", action="store_true")
    parser.add_argument("--screenshot")
    parser.add_argument("--record", type=int, metavar="MS")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="lmmovie-")
    shutil.copy(args.exe, work)
    if args.refused:
        name = "not-a-movie.ogv"
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"This is text, neither a picture nor a movie.\r\n" * 20)
    else:
        name = "movie" + os.path.splitext(args.movie)[1]
        shutil.copy(args.movie, os.path.join(work, name))

    xvfb, display = run_app.start_xvfb("1024x768x24")
    env = dict(os.environ, DISPLAY=display, WINEDEBUG="-all",
               WINEPREFIX=os.environ.get("LMLIB_WINEPREFIX",
                                         os.path.join(run_app.ROOT, "build", "wine")))
    failures = []
    app = None
    recorder = None
    shot = args.screenshot or os.path.join(work, "screenshot.png")
    recording = os.path.join(work, "recording.raw")
    seen = []  # (frame, recording length in ms before and after its screenshot) while recording
    try:
        run_app.stop_wineserver(env)
        wine = os.environ.get("LMLIB_WINE") or subprocess.run(
            ["bash", "-c", f". {run_app.ROOT}/tools/wine/env.sh; echo $LMLIB_WINE"],
            capture_output=True, text=True).stdout.strip()
        if args.record:
            recorder = start_recorder(recording)
        app = subprocess.Popen([wine, os.path.basename(args.exe), name], cwd=work, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        frames = []
        if not args.refused:
            window = run_app.find_window(env, "LmLib", app)
            if not window:
                failures.append("the window did not appear")
            else:
                # The library presents only while its window is active, and Xvfb has no window
                # manager to activate a new window: click it first, as a person would.
                print("note: focusing the window before looking at it")
                subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
                while app.poll() is None:
                    time.sleep(0.4)
                    before = recorded_ms(recording)
                    if subprocess.run(["import", "-window", "root", shot], env=env,
                                      stderr=subprocess.DEVNULL).returncode != 0:
                        continue
                    after = recorded_ms(recording)
                    origin = run_app.client_origin(env, 640, 480)
                    frame = shown_frame(shot, origin) if origin else None
                    if frame is not None:
                        frames.append(frame)
                        if recorder:
                            seen.append((frame, before, after))
        code = app.wait(timeout=60)
        code = run_app.signed_exit_code(code)
        print(f"Exit code: {code}; frames seen: {frames}")
        lines = run_app.log_lines(os.path.join(work, "Log.txt"))
        if args.refused:
            if code != -1:
                failures.append(f"exit code {code}, not -1")
            for wanted in ("ムービーファイルオープン処理時にエラーが発生しました",
                           f"右記のグラフィックファイルのロードに失敗しました：{name} "):
                if not any(wanted in line for line in lines):
                    failures.append(f"Log.txt lacks '{wanted}'")
        else:
            if code != 0:
                failures.append(f"exit code {code}")
            # A 9 s movie seen every 0.4 s: several distinct frames, never going back.
            if len(set(frames)) < 5:
                failures.append(f"too few movie frames seen on the screen: {frames}")
            if frames != sorted(frames):
                failures.append(f"the frames shown went back: {frames}")
        if recorder:
            time.sleep(0.5)  # what is still on its way through the sound server
            recorder.terminate()
            recorder.wait()
            recorder = None
            analysis = subprocess.run(
                [sys.executable, os.path.join(os.path.dirname(HERE), "sound", "analyse_recording.py"),
                 recording, "--expect-hz", "440",
                 "--expect-ms", str(args.record)], capture_output=True, text=True)
            print("recording:", analysis.stdout.strip())
            if analysis.returncode != 0:
                failures.append(f"the movie's sound was not right in the recording: "
                                f"{analysis.stdout.strip()} {analysis.stderr.strip()}")
            onset = [float(word.split("=")[1]) for word in analysis.stdout.split()
                     if word.startswith("onset_ms=")]
            if onset:
                failures += sync_failures(seen, onset[0], args.record,
                                          analyse_recording.gaps_ms(recording))
        if not run_app.dump_is_empty(lines):
            failures.append("the allocation dump at the end of Log.txt is not empty")
    finally:
        if recorder:
            recorder.kill()
        if app and app.poll() is None:
            app.kill()
        run_app.stop_wineserver(env)
        xvfb.kill()
        xvfb.wait()
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
