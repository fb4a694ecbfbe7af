#!/usr/bin/python3
"""numpy's eigh on the cases of spectrum_threads_bench, for the README's
comparison: numpy with its OpenBLAS at the library's default thread count.

    spectrum_numpy.py [idle|load]

load starts one busy process per core of the affinity mask for the run
(each ends itself after 15 minutes at the latest) and stops them at the
end. Prints best-of times in ms. A benchmark aid only: numpy is never a
dependency of the plug-ins.
"""
import os
import signal
import sys
import time

import numpy as np


def best(fn, reps):
    t = float("inf")
    for _ in range(reps):
        t0 = time.perf_counter()
        fn()
        t = min(t, time.perf_counter() - t0)
    return t


def busy():
    signal.alarm(900)
    while True:
        pass


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "idle"
    cores = len(os.sched_getaffinity(0))
    children = []
    if mode == "load":
        for _ in range(cores):
            pid = os.fork()
            if pid == 0:
                busy()
            children.append(pid)
        time.sleep(0.2)
    rng = np.random.default_rng(7)
    try:
        print(f"numpy {np.__version__}, {mode}, {cores} cores")
        for n in (100, 300, 1000, 2000, 4000):
            a = rng.uniform(-1, 1, (n, n))
            a = np.triu(a) + np.triu(a, 1).T
            reps = 1 if n >= 2000 else 3 if n >= 1000 else 7
            t = best(lambda: np.linalg.eigh(a), reps)
            print(f"| eigh n={n} | {t * 1e3:.2f} |", flush=True)
        for b, count in ((3, 100000), (10, 10000), (30, 1000)):
            a = rng.uniform(-1, 1, (count, b, b))
            a = np.triu(a) + np.swapaxes(np.triu(a, 1), 1, 2)
            t = best(lambda: np.linalg.eigh(a), 7)
            print(f"| batched eigh {count} x {b}x{b} | {t * 1e3:.2f} |", flush=True)
    finally:
        for pid in children:
            os.kill(pid, signal.SIGKILL)
        for pid in children:
            os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
