#!/usr/bin/python3
"""numpy's and scipy's eigen solvers on the cases of spectrum_threads_bench's
"peers" set, for docs/performance.md's comparison (bench/spectrum_peers runs it beside
the plug-ins):

    fullSpectrum   -> numpy.linalg.eigh (dsyevd)
    selectSpectrum -> scipy.linalg.eigh(..., driver='evx') (dsyevx), by
                      index (the top tenth, the 10 lowest) and by value
                      (about 5% of the spectrum around 0)
    blockSpectrum  -> numpy.linalg.eigh on a stack of blocks

    spectrum_numpy.py [idle|load]

Each case is timed with the library held to one thread (threadpoolctl) and
at its own default count. load starts one busy process per core of the
affinity mask for the run (each ends itself after 15 minutes at the latest)
and stops them at the end; bench/spectrum_peers starts its own load and runs
this in idle mode. The first lines say which BLAS numpy and scipy run on and
its core type (OpenBLAS's choice of kernels, which OPENBLAS_CORETYPE
overrides). Prints best-of times in ms as Markdown. A benchmark aid only:
numpy and scipy are never dependencies of the plug-ins.
"""
import math
import os
import signal
import sys
import time

import numpy as np
import scipy
import scipy.linalg

try:
    import threadpoolctl
except ImportError:  # the report then says the thread count is not known
    threadpoolctl = None


def best(fn, reps):
    """Best wall-clock seconds of reps calls, and the best CPU seconds of
    the calling thread (which leave out the waits for a core)."""
    t = c = float("inf")
    for _ in range(reps):
        t0, c0 = time.perf_counter(), time.thread_time()
        fn()
        t, c = min(t, time.perf_counter() - t0), min(c, time.thread_time() - c0)
    return t, c


def busy():
    signal.alarm(900)
    while True:
        pass


def symmetric(rng, n):
    a = rng.uniform(-1, 1, (n, n))
    return np.triu(a) + np.triu(a, 1).T


def cases(rng):
    """(name, call, estimated seconds) in the order of the C++ side."""
    out = []
    for n in (1000, 2000, 4000):
        a = symmetric(rng, n)
        out.append((f"fullSpectrum n={n}", lambda a=a: np.linalg.eigh(a), 2.5e-10 * n**3))
    for n in (1000, 2000, 4000):
        a = symmetric(rng, n)
        # the semicircle of radius 2 sqrt(n / 3) holds 4x / (pi r) of its
        # eigenvalues in [-x, x]: about 5%
        x = 0.05 * math.pi / 4 * 2 * math.sqrt(n / 3)
        for what, kw in (("top n/10", {"subset_by_index": [n - n // 10, n - 1]}),
                         ("10 lowest", {"subset_by_index": [0, 9]}),
                         ("values in [-x, x], about 5%", {"subset_by_value": [-x, x]})):
            out.append((f"selectSpectrum n={n} ({what})",
                        lambda a=a, kw=kw: scipy.linalg.eigh(a, driver="evx", **kw), 2e-10 * n**3))
    for b, count in ((3, 100000), (10, 10000), (100, 100)):
        a = rng.uniform(-1, 1, (count, b, b))
        a = np.triu(a) + np.swapaxes(np.triu(a, 1), 1, 2)
        out.append((f"blockSpectrum {count} x {b}x{b}", lambda a=a: np.linalg.eigh(a), 0.1))
    return out


def libraries():
    if threadpoolctl is None:
        return "threadpoolctl missing: BLAS and core type unknown"
    found = threadpoolctl.threadpool_info()
    if not found:
        return "no BLAS threadpoolctl knows (Debian's reference BLAS/LAPACK: single-threaded, no core type)"
    return "; ".join(f"{i.get('internal_api')} {i.get('version')} ({i.get('threading_layer', '?')}), "
                     f"core type {i.get('architecture', '?')}, {i.get('num_threads')} threads, {i.get('filepath')}"
                     for i in found)


def timed(call, reps, one=True, default=True):
    """best() of the call with the library held to one thread, then at its
    default count (each only when asked for)."""
    times = []
    for threads, wanted in ((1, one), (None, default)):
        if not wanted:
            continue
        limit = threadpoolctl.threadpool_limits(limits=threads) if threads and threadpoolctl else None
        try:
            times.append(best(call, reps))
        finally:
            if limit is not None:
                limit.restore_original_limits()
    return times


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
        print(f"numpy {np.__version__}, scipy {scipy.__version__}, {mode}, {cores} cores, "
              f"load average {open('/proc/loadavg').read().split()[0]}")
        print(f"BLAS: {libraries()}; OPENBLAS_CORETYPE {os.environ.get('OPENBLAS_CORETYPE', 'unset')}")
        print()
        print("| case | one thread ms | default threads ms |")
        print("|---|---|---|")
        for name, call, estimate in cases(rng):
            reps = 1 if estimate > 5 else 3 if estimate > 0.5 else 7
            times = timed(call, reps)
            print(f"| {name} | {times[0][0] * 1e3:.2f} | {times[1][0] * 1e3:.2f} |", flush=True)
    finally:
        for pid in children:
            os.kill(pid, signal.SIGKILL)
        for pid in children:
            os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
