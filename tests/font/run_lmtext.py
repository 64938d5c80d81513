#!/usr/bin/env python3
"""Runs examples/lmtext under Wine on a virtual display of its own: writes a CP932 text file with
iconv, starts lmtext.exe on it, checks from a screenshot that text pixels appear on each line's
band (and nowhere below the last line), presses a key, and checks the exit code and the empty
allocation dump in Log.txt. With --missing, runs it on a file that does not exist and expects
exit code -1 and the message in Log.txt.

  run_lmtext.py --exe lmtext.exe [--type 0-3] [--edge N] [--vertical] [--screenshot out.png]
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
import run_app  # noqa: E402  (Xvfb, window, key and picture helpers)

TEXT = [
    "LmLib text: ABC xyz 0123 !?",
    "日本語のテキストを表示します。",
    "表・ソ・能（２バイト目が＼）",
    "ｶﾀｶﾅ and ひらがな mixed",
]


def lit_bands(shot, origin, line_height, count, vertical):
    """Lit pixels per line band and after the last one, in the 640 x 480 client area."""
    x0, y0 = origin
    px = run_app.raw_rgba(shot, f"640x480+{x0}+{y0}")
    bands = [0] * (count + 1)
    for y in range(480):
        for x in range(640):
            i = (y * 640 + x) * 4
            if px[i] + px[i + 1] + px[i + 2] < 96:
                continue
            along = x if vertical else y
            band = (along - 16) // line_height
            if band < 0:
                band = count  # before the first line: counted as stray
            bands[min(band, count)] += 1
    return bands


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--type", type=int, default=0)
    parser.add_argument("--edge", type=int)
    parser.add_argument("--size", type=int)
    parser.add_argument("--vertical", action="store_true")
    parser.add_argument("--missing", action="store_true")
    parser.add_argument("--screenshot")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="lmtext-")
    shutil.copy(args.exe, work)
    text_file = os.path.join(work, "text.txt")
    utf8 = os.path.join(work, "text.utf8")
    with open(utf8, "w", encoding="utf-8") as f:
        f.write("\r\n".join(TEXT) + "\r\n")
    with open(text_file, "wb") as out:
        subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932", utf8], stdout=out, check=True)
    cmd = ["text.txt" if not args.missing else "no-such-file.txt", "--type", str(args.type)]
    if args.edge:
        cmd += ["--edge", str(args.edge)]
    if args.size:
        cmd += ["--size", str(args.size)]
    if args.vertical:
        cmd += ["--vertical"]

    xvfb, display = run_app.start_xvfb("1024x768x24")
    env = dict(os.environ, DISPLAY=display, WINEDEBUG="-all",
               WINEPREFIX=os.environ.get("LMLIB_WINEPREFIX", os.path.join(run_app.ROOT, "build", "wine")))
    failures = []
    app = None
    shot = args.screenshot or os.path.join(work, "screenshot.png")
    try:
        run_app.stop_wineserver(env)
        wine = os.environ.get("LMLIB_WINE") or subprocess.run(
            ["bash", "-c", f". {run_app.ROOT}/tools/wine/env.sh; echo $LMLIB_WINE"],
            capture_output=True, text=True).stdout.strip()
        app = subprocess.Popen([wine, os.path.basename(args.exe)] + cmd, cwd=work, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if args.missing:
            code = app.wait(timeout=60)
        else:
            window = run_app.find_window(env, "LmLib", app)
            if not window:
                failures.append("the window did not appear")
                code = app.wait(timeout=30)
            else:
                bands = None
                # The library presents only while its window is active, and Xvfb has no window
                # manager to activate a new window: click it first, as a person would.
                print("note: focusing the window before looking at it")
                subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
                deadline = time.time() + 30
                previous = -1
                while time.time() < deadline:
                    time.sleep(0.5)
                    subprocess.run(["import", "-window", "root", shot], env=env, check=True)
                    origin = run_app.client_origin(env, 640, 480)
                    if origin is None:
                        continue
                    # The line height comes from the log once the program has ended; here only
                    # wait until the text is on the screen and stays the same for a shot.
                    total = sum(lit_bands(shot, origin, 1000, 1, args.vertical))
                    if total > 100 and total == previous:
                        bands = (origin, )
                        break
                    previous = total
                run_app.press_key(env, window)
                try:
                    code = app.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    # A key pressed while the library was busy can be missed: press once more.
                    print("note: the key was missed; pressing it again")
                    run_app.press_key(env, window, hold=0.4)
                    code = app.wait(timeout=30)
        code = run_app.signed_exit_code(code)
        print(f"Exit code: {code}")
        lines = run_app.log_lines(os.path.join(work, "Log.txt"))
        if args.missing:
            if code != -1:
                failures.append(f"exit code {code}, not -1")
            if not any("テキストファイルを読み込めませんでした" in l and "no-such-file.txt" in l for l in lines):
                failures.append("Log.txt lacks the message about the missing file")
        else:
            if code != 0:
                failures.append(f"exit code {code}")
            height = [l for l in lines if "lmtext:" in l and "行の高さ" in l]
            if not height:
                failures.append("Log.txt lacks the line height")
            elif not bands:
                failures.append("the text did not appear (or did not stay) on the screen")
            else:
                line_height = int(height[0].split("行の高さ")[1].strip())
                got = lit_bands(shot, bands[0], line_height, len(TEXT), args.vertical)
                print(f"line height {line_height}, lit pixels per line {got[:-1]}, stray {got[-1]}")
                for i, n in enumerate(got[:-1]):
                    if n < 30:
                        failures.append(f"line {i + 1} shows only {n} lit pixels")
                if got[-1]:
                    failures.append(f"{got[-1]} lit pixels outside the lines")
        if not run_app.dump_is_empty(lines):
            failures.append("Log.txt does not end with an empty allocation dump")
        if failures:
            sys.stdout.write("---- Log.txt\n" + "\n".join(lines) + "\n----\n")
    finally:
        if app and app.poll() is None:
            app.kill()
        run_app.stop_wineserver(env)
        xvfb.terminate()
        xvfb.wait()
    return run_app.report(failures, work)


if __name__ == "__main__":
    sys.exit(main())
