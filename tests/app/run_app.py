#!/usr/bin/env python3
"""Runs the test application under Wine on a virtual display of its own, the way a player would:
waits for its window, takes screenshots until the picture is there and a few more in which it
must stay, presses a key, and checks the exit code, the picture and Log.txt (decoded from CP932).

  run_app.py --exe lmapp.exe --picture 816x880.png --screen 1024x768x24 [--compare] [--workdir D]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STAY_SHOTS = 6  # screenshots after the picture first appears, all of which must show it


def start_xvfb(geometry):
    """A virtual display of our own. Xvfb picks a free display number itself and writes it to a
    pipe once it accepts connections: choosing a number by looking for free lock files races
    with every other test starting a display at the same time."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", geometry,
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        proc.kill()
        raise RuntimeError("could not start Xvfb")
    return proc, f":{number}"


def stop_wineserver(env):
    """Ends the prefix's wineserver and waits until it is gone: a program started while the old
    server is still going down gets no desktop ("the explorer process failed to start")."""
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL, timeout=60)


def find_window(env, name, app, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        out = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=env,
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        if app.poll() is not None:
            return None
        time.sleep(0.1)
    return None


def press_key(env, window, key="space", hold=0.1):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    subprocess.run(["xdotool", "keydown", key], env=env, check=True)
    time.sleep(hold)
    subprocess.run(["xdotool", "keyup", key], env=env, check=True)


def raw_rgba(path, crop=None):
    """Pixels of an image file as RGBA bytes through ImageMagick."""
    args = ["convert", path]
    if crop:
        args += ["-crop", crop, "+repage"]
    args += ["-depth", "8", "rgba:-"]
    return subprocess.run(args, check=True, capture_output=True).stdout


def client_origin(env, width, height):
    """Screen position of an X window of exactly the drawing size: Wine gives the client area a
    window of its own when Direct3D draws into it, and a full-screen window is that size too."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True).stdout
    for line in tree.splitlines():
        parts = line.split()
        # Wine keeps spare windows of that size off screen at (-1, -1): skip those.
        if (len(parts) >= 2 and parts[-2].startswith(f"{width}x{height}+")
                and parts[-1].startswith("+") and "-" not in parts[-1]):
            x, y = parts[-1][1:].split("+")
            return int(x), int(y)
    return None


def compare_picture(shot, picture, origin, width=640, height=480):
    x, y = origin
    got = raw_rgba(shot, f"{width}x{height}+{x}+{y}")
    src = raw_rgba(picture, f"{width}x{height}+0+0")
    worst = 0
    bad = 0
    for i in range(0, len(src), 4):
        a = src[i + 3]
        for c in range(3):
            expected = (src[i + c] * a + 127) // 255  # blended over black
            d = abs(got[i + c] - expected)
            if d > 1:
                bad += 1
            worst = max(worst, d)
    return bad, worst


def log_lines(path):
    """The lines of a Log.txt (CP932, CR LF), or no lines when there is none."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return f.read().decode("cp932").split("\r\n")


def dump_is_empty(lines):
    """Whether the log ends with the memory manager's empty allocation dump."""
    return any("Total size:0(0.000kb)  Alloc num:0" in line for line in lines[-4:])


def signed_exit_code(code):
    """A Windows exit code of -1 reaches Linux as 255."""
    return code - 256 if code and code > 127 else code


def check_log(path, expected):
    lines = log_lines(path)
    at = 0
    missing = []
    for want in expected:
        while at < len(lines) and want not in lines[at]:
            at += 1
        if at == len(lines):
            missing.append(want)
            at = 0
    return lines, missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--screen", default="1024x768x24")
    parser.add_argument("--compare", action="store_true", help="compare the screenshot")
    parser.add_argument("--expect-log", help="file of texts (UTF-8) Log.txt must hold in order")
    parser.add_argument("--screenshot", help="where to keep the screenshot")
    parser.add_argument("--keep-log", help="where to keep a copy of Log.txt")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="lmapp-")
    shutil.copy(args.exe, work)
    shutil.copy(args.picture, os.path.join(work, "816x880.png"))
    xvfb, display = start_xvfb(args.screen)
    env = dict(os.environ, DISPLAY=display, WINEDEBUG=os.environ.get("LMLIB_E2E_WINEDEBUG", "-all"),
               WINEPREFIX=os.environ.get("LMLIB_WINEPREFIX", os.path.join(ROOT, "build", "wine")))
    # A prefix's wineserver serves one display at a time: this run restarts it on its own.
    failures = []
    app = None
    wine_out = None
    try:
        stop_wineserver(env)
        wine = os.environ.get("LMLIB_WINE") or subprocess.run(
            ["bash", "-c", f". {ROOT}/tools/wine/env.sh; echo $LMLIB_WINE"],
            capture_output=True, text=True).stdout.strip()
        wine_out = open(os.path.join(work, "wine.txt"), "wb")
        app = subprocess.Popen([wine, os.path.basename(args.exe)], cwd=work, env=env,
                               stdout=wine_out, stderr=subprocess.STDOUT)
        window = find_window(env, "LmLib", app)
        if not window:
            failures.append("the window did not appear")
        else:
            shot = args.screenshot or os.path.join(work, "screenshot.png")
            if args.compare:
                # Start-up goes on after the window appears (input, device, the load): take
                # screenshots until the picture is there, for at most 30 seconds. A new window
                # should come up in front by itself; if the picture is still missing after
                # 10 seconds, click it as a person would (focus it) and say so.
                bad = worst = None
                deadline = time.time() + 30
                focus_at = time.time() + 10
                while time.time() < deadline:
                    time.sleep(0.5)
                    if focus_at and time.time() > focus_at:
                        focus_at = None
                        focused = subprocess.run(["xdotool", "getwindowfocus"], env=env,
                                                 capture_output=True, text=True).stdout.strip()
                        if focused == window:
                            print("note: slow start: no picture after 10 s although the window"
                                  " has the focus")
                        else:
                            print(f"note: no picture after 10 s and the focus on"
                                  f" {focused or 'nothing'}: focusing window {window} as a"
                                  " click would")
                            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           timeout=10)
                    subprocess.run(["import", "-window", "root", shot], env=env, check=True)
                    origin = client_origin(env, 640, 480)
                    if origin is None:
                        continue
                    bad, worst = compare_picture(shot, args.picture, origin)
                    if bad == 0:
                        break
                if bad is None:
                    failures.append("no 640x480 drawing area on the screen")
                elif bad:
                    failures.append(f"{bad} channels differ by more than 1 (worst {worst})")
                else:
                    # Drawn once, the picture must stay: the library presents it again and again,
                    # and nothing may paint over it in between.
                    kept = []
                    for _ in range(STAY_SHOTS):
                        time.sleep(0.2)
                        subprocess.run(["import", "-window", "root", shot], env=env, check=True)
                        origin = client_origin(env, 640, 480)
                        kept.append(origin is not None and
                                    compare_picture(shot, args.picture, origin)[0] == 0)
                    if not all(kept):
                        failures.append(f"the picture did not stay on the screen: seen in "
                                        f"{sum(kept)} of {STAY_SHOTS} later screenshots")
            else:
                time.sleep(2)
                subprocess.run(["import", "-window", "root", shot], env=env, check=True)
            press_key(env, window)
        try:
            code = app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            # Tell a missed key from a program that no longer answers: press once more.
            if window:
                press_key(env, window, hold=0.4)
            try:
                code = app.wait(timeout=15)
                failures.append("the application ended only on a second key press")
            except subprocess.TimeoutExpired:
                failures.append("the application did not end after the key (nor a second one)")
                app.kill()
                code = None
        if code is not None:
            print(f"Exit code: {signed_exit_code(code)}")
        if code not in (0, None):
            failures.append(f"exit code {code}")
        log = os.path.join(work, "Log.txt")
        if args.keep_log and os.path.exists(log):
            shutil.copy(log, args.keep_log)
            print(f"Log: {args.keep_log}")
        if not os.path.exists(log):
            failures.append("no Log.txt")
        else:
            expected = []
            if args.expect_log:
                with open(args.expect_log, encoding="utf-8") as f:
                    expected = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
            lines, missing = check_log(log, expected)
            for m in missing:
                failures.append(f"Log.txt lacks (in order): {m}")
            if not dump_is_empty(lines):
                failures.append("Log.txt does not end with an empty allocation dump")
            if failures:
                sys.stdout.write("---- Log.txt\n" + "\n".join(lines) + "\n----\n")
    finally:
        if wine_out:
            wine_out.close()
        if app and app.poll() is None:
            app.kill()
        stop_wineserver(env)
        xvfb.terminate()
        xvfb.wait()
    return report(failures, work)


def report(failures, work):
    """Prints the outcome; keeps the run folder of a failed run for a look, removes it else."""
    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        print(f"(run folder kept: {work})")
        return 1
    print("passed")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
