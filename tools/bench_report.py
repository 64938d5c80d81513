#!/usr/bin/env python3
"""The figures of one tools/bench.sh run: its table, its JSON file, and two runs side by side.

  bench_report.py table RESULTS_DIR JSON_FILE [KEY=VALUE...]
      prints one row per figure of the programs' outputs in RESULTS_DIR (every line carrying a
      ratio, with its target and whether it is met) and writes the same rows, with the KEY=VALUE
      facts about the run, to JSON_FILE
  bench_report.py compare OLD.json NEW.json
      prints each figure of both runs with the change from the old to the new

A figure is known across runs by its key: its benchmark and its line with the measured numbers
(decimals, and counts before a unit) taken out, so "32x32 x 1000: library/raw throughput ratio"
stays one figure while "2x2 x 10000: ..." is another.
"""
import json
import os
import re
import sys

# A ratio below zero is a measurement gone wrong, still a figure to show.
RATIO = re.compile(r"ratio((?: [a-z]+)*) +(-?\d+\.\d+)")
TARGET = re.compile(r"\(target ([^)]*)\)")
CONDITION = re.compile(r"^\s*(>=|<=|>|<|=)\s*(\d+(?:\.\d+)?)\s*$")
# A count followed by one of these is a measurement, not part of the case's name.
UNITS = r"(?:MiB/s|MiB|GiB/s|ms|us|ns/pair|ns|sprites/s|glyphs/s|bytes|%)"
MEASURED = re.compile(r"\d+\.\d+|\d+(?=\s*" + UNITS + r"(?![A-Za-z]))")


def Met(ratio, target):
    """True or False when the target is a plain comparison ("<= 1.2"), else None."""
    m = CONDITION.match(target or "")
    if not m:
        return None
    op, bound = m.group(1), float(m.group(2))
    return {
        ">=": ratio >= bound,
        "<=": ratio <= bound,
        ">": ratio > bound,
        "<": ratio < bound,
        "=": ratio == bound,
    }[op]


def Key(benchmark, line):
    # Up to the ratio's own words, so that its value and what follows it (sizes, targets) stay
    # out of the key; the measured numbers before it are taken out as well.
    matches = list(RATIO.finditer(line))
    head = line[: matches[-1].start(2)] if matches else line
    head = MEASURED.sub("#", head)
    return benchmark + " | " + re.sub(r"\s+", " ", head).strip()


def Figures(results):
    rows = []
    for name in sorted(os.listdir(results)):
        if not name.endswith(".txt"):
            continue
        benchmark = name[:-4]
        with open(os.path.join(results, name), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for line in lines:
            text = re.sub(r"\s+", " ", line).strip()
            if "FAILED" in line:
                rows.append({"benchmark": benchmark, "case": text, "key": benchmark + " | FAILED",
                             "ratio": None, "target": None, "met": None})
                continue
            matches = list(RATIO.finditer(line))
            if not matches:
                continue
            ratio = float(matches[-1].group(2))
            t = TARGET.search(line)
            target = t.group(1).strip() if t else None
            rows.append({"benchmark": benchmark, "case": text, "key": Key(benchmark, line),
                         "ratio": ratio, "target": target, "met": Met(ratio, target)})
    # Lines alike but for their figures stay apart by their order.
    count = {}
    for r in rows:
        count[r["key"]] = count.get(r["key"], 0) + 1
        if count[r["key"]] > 1:
            r["key"] += " [%d]" % count[r["key"]]
    return rows


def MetText(met):
    return "-" if met is None else ("yes" if met else "NO")


def Table(results, json_file, facts):
    rows = Figures(results)
    print("%-30s %-100s %8s %12s %4s" % ("benchmark", "case", "ratio", "target", "met"))
    for r in rows:
        ratio = "-" if r["ratio"] is None else "%g" % r["ratio"]
        print("%-30s %-100.100s %8s %12s %4s" % (r["benchmark"], r["case"], ratio,
                                               r["target"] or "-", MetText(r["met"])))
    run = {}
    for fact in facts:
        key, _, value = fact.partition("=")
        run[key] = value
    missed = [r for r in rows if r["met"] is False]
    failed = [r["benchmark"] for r in rows if r["ratio"] is None]
    print("%d figures, %d with a target missed, %d benchmarks failed" %
          (len(rows), len(missed), len(failed)))
    with open(json_file, "w", encoding="utf-8") as f:
        json.dump({"run": run, "figures": rows, "failed": failed}, f, indent=1)
        f.write("\n")
    return 1 if failed else 0


def Compare(old_file, new_file):
    with open(old_file, encoding="utf-8") as f:
        old = json.load(f)
    with open(new_file, encoding="utf-8") as f:
        new = json.load(f)
    for label, data in (("old", old), ("new", new)):
        run = data.get("run", {})
        print("%s: %s" % (label, ", ".join("%s %s" % kv for kv in sorted(run.items()))))
    before = {}
    for r in old["figures"]:
        before.setdefault(r["key"], r)
    seen = set()
    print("%-90s %8s %8s %8s %12s %7s" % ("figure", "old", "new", "change", "target", "met"))

    def Row(key, a, b):
        ra = a["ratio"] if a else None
        rb = b["ratio"] if b else None
        change = "%+.1f%%" % (100.0 * (rb - ra) / ra) if ra and rb is not None else "-"
        target = (b or a)["target"] or "-"
        met = "%s>%s" % (MetText(a["met"] if a else None), MetText(b["met"] if b else None))
        print("%-90.90s %8s %8s %8s %12s %7s" % (key, "-" if ra is None else "%g" % ra,
                                                 "-" if rb is None else "%g" % rb, change,
                                                 target, met))

    for r in new["figures"]:
        if r["key"] in seen:
            continue
        seen.add(r["key"])
        Row(r["key"], before.get(r["key"]), r)
    for key, r in before.items():
        if key not in seen:
            Row(key, r, None)
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "table":
        return Table(argv[2], argv[3], argv[4:])
    if len(argv) == 4 and argv[1] == "compare":
        return Compare(argv[2], argv[3])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
