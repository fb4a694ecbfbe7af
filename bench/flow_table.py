#!/usr/bin/env python3
"""The flowPartition table of README.md from a run of bench/flow_bench.cpp.

    build/bench/flow_bench --benchmark_format=json > run.json
    bench/flow_table.py run.json

One row per family: the engine the call took and its threads, the call, the
share of it spent converting the matrix, the conversion's ns per stored
entry on one thread and on the call's threads, the fastest library peer's
solve (Boost's search trees and push-relabel, LEMON's preflow; their builds
apart), the call over that solve and over Boost's search trees' build and
solve, and the call over the strongest published solver's solve estimated
from the peer's solve in the same run (the published solvers' solve times
as fractions of Boost's on these families, measured from their authors'
codes on the same instances). The run's load average is printed above the
table.
"""
import json
import sys

ENGINES = {0: "Dinic", 1: "search trees", 2: "push-relabel"}
PEERS = {"boost_bk_ms": "Boost BK", "boost_pr_ms": "Boost PR", "lemon_preflow_ms": "LEMON"}
# family: (published solver, fraction, of which peer's solve, target)
YARDSTICK = {
    "Grid": ("BK", 0.12, "boost_bk_ms", "1.5"),
    "Grid8": ("BK", 0.16, "boost_bk_ms", "1.5"),
    "Volume": ("BK", 0.17, "boost_bk_ms", "1.5"),
    "FractionalGrid": ("BK", 0.17, "boost_bk_ms", "4; 1.0 of Boost BK build + solve"),
    "Segmentation": ("BK", 0.17, "boost_bk_ms", "4; 1.0 of Boost BK build + solve"),
    "Genrmf": ("HIPR", 0.18, "boost_pr_ms", "2"),
    "GenrmfWide": ("HPF", 0.074, "boost_pr_ms", "2"),
    "GenrmfLong": ("HIPR", 0.16, "boost_pr_ms", "2"),
    "LevelLong": ("HIPR", 0.09, "boost_pr_ms", "2"),
    "LevelWide": ("HIPR", 0.29, "boost_pr_ms", "2"),
    "Random": ("EIBFS", 0.14, "boost_bk_ms", "2"),
    "AKPublished4096": ("LEMON's solve", 1.0, "lemon_preflow_ms", "1.0"),
    "AKPublished8192": ("LEMON's solve", 1.0, "lemon_preflow_ms", "1.0"),
    "AKPublished16384": ("LEMON's solve", 1.0, "lemon_preflow_ms", "1.0"),
}
NAMES = {
    "Grid": "2-D grid 1000x1000, 4-connected",
    "Grid8": "2-D grid 700x700, 8-connected",
    "Volume": "3-D volume 80^3, 6-connected",
    "FractionalGrid": "2-D grid 1000x1000, capacities in (0, 1)",
    "Segmentation": "segmentation 1000x1000, fractional weights",
    "SegmentationWhole": "segmentation 1000x1000, whole thousandths",
    "Genrmf": "GENRMF 40x40x40",
    "GenrmfLong": "GENRMF long 16x16x256",
    "GenrmfWide": "GENRMF wide 64x64x16",
    "LevelLong": "level graph, long (2048 levels of 64)",
    "LevelWide": "level graph, wide (64 levels of 2048)",
    "Random": "random sparse (10^5, 10^6)",
    "Fractional": "random sparse (10^5, 10^6), fractional",
    "AK": "AK, k = 8192 (our layout)",
    "AKPublished4096": "AK published, k = 4096",
    "AKPublished8192": "AK published, k = 8192",
    "AKPublished16384": "AK published, k = 16384",
}


def ms(x):
    return "%.0f" % x if x >= 100 else "%.3g" % x


def family(name):
    return name.split("/")[0][len("BM_"):]


def main(paths):
    rows, loads = [], []
    for path in paths:
        with open(path) as f:
            run = json.load(f)
        loads.append(run.get("context", {}).get("load_avg", []))
        rows.extend(b for b in run["benchmarks"] if "call_ms" in b)
    if not rows:
        sys.exit("flow_table.py: no flowPartition calls in " + ", ".join(paths))
    for load in loads:
        print("load average at the start of the run: " + ", ".join("%.2f" % x for x in load))
    print()
    print("| network | engine, threads | call, ms | conversion share | conversion, ns per entry (1 thread / the call's) "
          "| fastest peer's solve, ms | call / that solve | call / Boost BK build + solve "
          "| call / published solver (yardstick) | target |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for b in rows:
        fam = family(b["name"])
        peers = {k: b[k] for k in PEERS if k in b}
        best = min(peers, key=peers.get) if peers else None
        bk = b.get("boost_bk_ms", 0) + b.get("boost_bk_build_ms", 0)
        stick = YARDSTICK.get(fam)
        yard, target = "-", "-"
        if stick and stick[2] in b:
            yard = "%.2f (%s)" % (b["call_ms"] / (stick[1] * b[stick[2]]), stick[0])
            target = stick[3]
        print("| %s | %s, %d | %s | %.0f %% | %.1f / %.1f | %s | %s | %s | %s | %s |" % (
            NAMES.get(fam, fam), ENGINES.get(int(b.get("engine", -1)), "?"), int(b.get("threads", 0)),
            ms(b["call_ms"]), 100 * b.get("convert_share", 0), b.get("convert_ns_per_entry_1", 0),
            b.get("convert_ns_per_entry", 0),
            "%s %s" % (PEERS[best], ms(peers[best])) if best else "-",
            "%.2f" % (b["call_ms"] / peers[best]) if best else "-",
            "%.2f" % (b["call_ms"] / bk) if bk else "-", yard, target))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: bench/flow_table.py RUN.json...")
    main(sys.argv[1:])
