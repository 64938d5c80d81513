#!/usr/bin/env python3
"""tools/bench_report.py on benchmark lines as the programs print them: the ratio and target
read, the target judged, and one figure keeping its key from run to run while its numbers move."""
import io
import json
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import bench_report  # noqa: E402


def Write(folder, files):
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


class FiguresTest(unittest.TestCase):
    # (line, ratio, target, met)
    CASES = [
        ("  32x32 x 1000: library/raw throughput ratio 0.950 (target >= 1.00)", 0.95, ">= 1.00",
         False),
        ("  2x2 x 10000: library/SDL2 processor time per frame ratio 0.905 (target <= 0.91)",
         0.905, "<= 0.91", True),
        ("text         8.0 MiB | LZ   1234 MiB/s  zlib   456 MiB/s  memcpy   7890 MiB/s | "
         "LZ/memcpy 0.156 | LZ/zlib ratio  3.00 (target >= 3.0) | size lmarc   1234567 ( 14.7%)",
         3.0, ">= 3.0", True),
        ("640x480 32-bit fill: 1.234 ms per frame, ratio to memset 0.42", 0.42, None, None),
        ("pipeline time ratio to bare 1.21 (target <= 1.20)", 1.21, "<= 1.20", False),
        ("one thread    tracked    45.1 ns/pair   HeapAlloc    24.3 ns/pair   ratio 1.85", 1.85,
         None, None),
        ("first glyphs: new page's cost over cached / GetGlyphOutlineA: ratio -0.10 (target <= 1.5)",
         -0.1, "<= 1.5", True),
        ("  cmyk.jpg   7.000 ms (plain 3.500 ms)  memcpy 1.000 ms  x  ratio  2.00 (target <= 2)",
         2.0, "<= 2", True),
    ]

    def testEachLineGivesItsRatioTargetAndVerdict(self):
        with tempfile.TemporaryDirectory() as folder:
            Write(folder, {"b.txt": "heading without a figure\n" +
                           "\n".join(c[0] for c in self.CASES) + "\nFAILED (exit 3)\n"})
            rows = bench_report.Figures(folder)
        self.assertEqual(len(rows), len(self.CASES) + 1)
        for row, (line, ratio, target, met) in zip(rows, self.CASES):
            with self.subTest(line=line):
                self.assertAlmostEqual(row["ratio"], ratio)
                self.assertEqual(row["target"], target)
                self.assertIs(row["met"], met)
        self.assertIsNone(rows[-1]["ratio"])

    def testKeyKeepsTheCaseAndDropsTheMeasurements(self):
        a = bench_report.Key("s", "  32x32 x 1000: library/raw throughput ratio 0.950 (target >= 1)")
        b = bench_report.Key("s", "  32x32 x 1000: library/raw throughput ratio 1.250 (target >= 1)")
        c = bench_report.Key("s", "  2x2 x 10000: library/raw throughput ratio 0.950 (target >= 1)")
        self.assertEqual(a, b)
        self.assertNotEqual(a, c)
        lz = [bench_report.Key("l", "text 8.0 MiB | LZ %d MiB/s | LZ/zlib ratio %s | size lmarc %d"
                               % (speed, ratio, size))
              for speed, ratio, size in ((1234, "2.71", 99), (987, "3.10", 120))]
        self.assertEqual(lz[0], lz[1])


class RunTest(unittest.TestCase):
    def testTwoRunsCompareFigureByFigure(self):
        with tempfile.TemporaryDirectory() as folder:
            first, second = os.path.join(folder, "1"), os.path.join(folder, "2")
            os.mkdir(first)
            os.mkdir(second)
            line = "  32x32 x 1000: library/raw throughput ratio %s (target >= 1.00)\n"
            Write(first, {"sprites.txt": line % "0.800"})
            Write(second, {"sprites.txt": line % "1.000", "sound.txt": "FAILED (exit 1)\n"})
            old, new = os.path.join(folder, "old.json"), os.path.join(folder, "new.json")
            with redirect_stdout(io.StringIO()):
                self.assertEqual(bench_report.Table(first, old, ["load_before=3.1 2.0 1.5"]), 0)
                self.assertEqual(bench_report.Table(second, new, []), 1)  # a benchmark failed
            with open(old, encoding="utf-8") as f:
                data = json.load(f)
            self.assertEqual(data["run"], {"load_before": "3.1 2.0 1.5"})
            self.assertEqual(data["figures"][0]["met"], False)
            out = io.StringIO()
            with redirect_stdout(out):
                bench_report.Compare(old, new)
        row = [l for l in out.getvalue().splitlines() if "library/raw" in l]
        self.assertEqual(len(row), 1)
        self.assertIn("+25.0%", row[0])
        self.assertIn("NO>yes", row[0])


if __name__ == "__main__":
    unittest.main()
