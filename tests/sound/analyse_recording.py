#!/usr/bin/env python3
"""Analyses a raw recording (s16le stereo 44.1 kHz) of the null sink's monitor: the sounding
part (left channel above a threshold), its duration and its frequency by zero crossings.
On a loaded machine the sound server can fall behind and insert short silences (the sound
resumes where it stopped, nothing is lost); such gaps (at least 1 ms of near-zero samples) are
reported and left out of the duration and the frequency.

  analyse_recording.py REC.raw [--expect-hz F --expect-ms D] [--peak-at-least P]
Prints "duration_ms=... frequency_hz=... peak=... gaps=... gap_ms=... onset_ms=..." (onset: where
the sounding part starts in the recording) and exits 1 when an expectation (±5 %) fails.
"""
import argparse
import array
import sys

RATE = 44100


def sounding_span(left, threshold):
    first = next((i for i, v in enumerate(left) if abs(v) > threshold), None)
    if first is None:
        return None
    last = len(left) - 1 - next(i for i, v in enumerate(reversed(left)) if abs(v) > threshold)
    return first, last


def gaps(left, first, last, quiet=50, shortest=44):
    """Runs of near-zero samples inside the span: (start, length) in samples."""
    found = []
    run = 0
    for i in range(first, last + 1):
        if abs(left[i]) < quiet:
            run += 1
            continue
        if run >= shortest:
            found.append((i - run, run))
        run = 0
    return found


def frequency(left, first, last, holes):
    in_hole = bytearray(last - first + 1)
    for start, length in holes:
        for i in range(start, start + length):
            in_hole[i - first] = 1
    crossings = 0
    sounding = 0
    for i in range(first + 1, last + 1):
        if in_hole[i - first] or in_hole[i - 1 - first]:
            continue
        sounding += 1
        if (left[i - 1] < 0) != (left[i] < 0):
            crossings += 1
    seconds = sounding / RATE
    return crossings / 2 / seconds if seconds > 0 else 0.0


def read_left(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples[0::2]


def gaps_ms(path):
    """The gaps of the sounding part as (start, length) in ms from the recording's start."""
    left = read_left(path)
    span = sounding_span(left, 1000)
    if span is None:
        return []
    return [(start * 1000.0 / RATE, length * 1000.0 / RATE)
            for start, length in gaps(left, *span)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("recording")
    parser.add_argument("--expect-hz", type=float)
    parser.add_argument("--expect-ms", type=float)
    parser.add_argument("--peak-at-least", type=int, default=0)
    parser.add_argument("--peak-at-most", type=int, default=40000)
    args = parser.parse_args()
    left = read_left(args.recording)
    span = sounding_span(left, 1000)
    if span is None:
        print("silent recording")
        return 1
    first, last = span
    holes = gaps(left, first, last)
    hole_samples = sum(length for _, length in holes)
    duration_ms = (last - first + 1 - hole_samples) * 1000.0 / RATE
    hz = frequency(left, first, last, holes)
    peak = max(abs(v) for v in left[first : last + 1])
    print(f"duration_ms={duration_ms:.1f} frequency_hz={hz:.1f} peak={peak} "
          f"gaps={len(holes)} gap_ms={hole_samples * 1000.0 / RATE:.1f} "
          f"onset_ms={first * 1000.0 / RATE:.1f}")
    ok = True
    if args.expect_hz and abs(hz - args.expect_hz) > args.expect_hz * 0.05:
        print(f"frequency {hz:.1f} Hz is not {args.expect_hz} Hz +-5 %")
        ok = False
    if args.expect_ms and abs(duration_ms - args.expect_ms) > args.expect_ms * 0.05:
        print(f"duration {duration_ms:.1f} ms is not {args.expect_ms} ms +-5 %")
        ok = False
    if peak < args.peak_at_least or peak > args.peak_at_most:
        print(f"peak {peak} outside {args.peak_at_least}...{args.peak_at_most}")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
