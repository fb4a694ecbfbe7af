#!/usr/bin/python3
"""The phases of dsyevx as scipy's eigh(driver='evx') runs them, in the
library numpy and scipy load (through ctypes, one thread), beside
spectrum_phases.cpp's figures for the plug-ins' library: reduction to
tridiagonal form (dsytrd), bisection (dstebz), inverse iteration (dstein),
back-transformation (dormtr), and the whole driver, with the driver's
optimum workspace, on numpy's arrays (which numpy asks to be on huge pages).
Both triangles: the plug-ins pass the upper one, scipy's eigh the lower.
Times are CPU seconds of the calling thread, as spectrum_phases.cpp's.

    spectrum_phases.py [n] [top|low|value]

Run it with LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu/openblas-pthread to
time Debian's OpenBLAS when it is not the system's BLAS (bench/spectrum_peers
does the same). A benchmark aid only.
"""
import ctypes
import ctypes.util
import math
import sys
import time

import numpy as np
import scipy.linalg  # noqa: F401  (loads the LAPACK scipy runs on)
import threadpoolctl

I = ctypes.c_int  # the system's LAPACK has 32-bit integers
D = ctypes.c_double
# gfortran's hidden lengths of the one-letter arguments, after the others
LEN1 = [ctypes.c_size_t(1)]
LEN2 = LEN1 * 2
LEN3 = LEN1 * 3


def library():
    for info in threadpoolctl.threadpool_info():
        if info.get("internal_api") == "openblas":
            return info["filepath"], f"OpenBLAS {info.get('version')}, core type {info.get('architecture')}"
    return ctypes.util.find_library("lapack"), "the system's LAPACK (not OpenBLAS: no core type)"


def ptr(a, kind=D):
    return a.ctypes.data_as(ctypes.POINTER(kind))


def byref(*values):
    return [ctypes.byref(v) for v in values]


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    what = sys.argv[2] if len(sys.argv) > 2 else "top"
    path, name = library()
    lib = ctypes.CDLL(path)
    threadpoolctl.threadpool_limits(limits=1)
    rng = np.random.default_rng(8)
    a0 = rng.uniform(-1, 1, (n, n))
    a0 = np.asfortranarray(np.triu(a0) + np.triu(a0, 1).T)
    rng_letter, il, iu, vl, vu = b"I", n - n // 10 + 1, n, 0.0, 0.0
    if what == "low":
        il, iu = 1, 10
    if what == "value":
        rng_letter = b"V"
        vu = 0.05 * math.pi / 4 * 2 * math.sqrt(n / 3)
        vl = -vu
    print(f"n = {n}, {what}, one thread, {name}: {path}")
    print("| triangle | dsyevx s | dsytrd | dstebz | dstein | dormtr |\n|---|---|---|---|---|---|")
    nn, lda, m, info, nsplit = I(n), I(n), I(0), I(0), I(0)
    cil, ciu, cvl, cvu, tol = I(il), I(iu), D(vl), D(vu), D(0.0)
    for uplo in (b"U", b"L"):
        # the driver's optimum workspace, from a query
        q, query = np.zeros(1), I(-1)
        w, z = np.zeros(n), np.zeros((n, n), order="F")
        iwork, ifail = np.zeros(5 * n, np.int32), np.zeros(n, np.int32)
        a = a0.copy(order="F")
        lib.dsyevx_(b"V", rng_letter, uplo, *byref(nn), ptr(a), *byref(lda, cvl, cvu, cil, ciu, tol, m), ptr(w),
                    ptr(z), *byref(lda), ptr(q), *byref(query), ptr(iwork, I), ptr(ifail, I), *byref(info), *LEN3)
        lwork = I(int(q[0]))
        work = np.zeros(lwork.value)
        t = time.thread_time()
        lib.dsyevx_(b"V", rng_letter, uplo, *byref(nn), ptr(a), *byref(lda, cvl, cvu, cil, ciu, tol, m), ptr(w),
                    ptr(z), *byref(lda), ptr(work), *byref(lwork), ptr(iwork, I), ptr(ifail, I), *byref(info), *LEN3)
        whole = time.thread_time() - t
        a = a0.copy(order="F")
        d, e, tau = np.zeros(n), np.zeros(n), np.zeros(n)
        rest = I(lwork.value - 3 * n)
        t = time.thread_time()
        lib.dsytrd_(uplo, *byref(nn), ptr(a), *byref(lda), ptr(d), ptr(e), ptr(tau), ptr(work), *byref(rest, info), *LEN1)
        reduce = time.thread_time() - t
        iblock, isplit, iw = np.zeros(n, np.int32), np.zeros(n, np.int32), np.zeros(3 * n, np.int32)
        wb, wk = np.zeros(n), np.zeros(5 * n)
        t = time.thread_time()
        lib.dstebz_(rng_letter, b"B", *byref(nn, cvl, cvu, cil, ciu, tol), ptr(d), ptr(e), *byref(m, nsplit),
                    ptr(wb), ptr(iblock, I), ptr(isplit, I), ptr(wk), ptr(iw, I), *byref(info), *LEN2)
        bisect = time.thread_time() - t
        t = time.thread_time()
        lib.dstein_(*byref(nn), ptr(d), ptr(e), *byref(m), ptr(wb), ptr(iblock, I), ptr(isplit, I), ptr(z),
                    *byref(lda), ptr(wk), ptr(iw, I), ptr(ifail, I), *byref(info))
        iterate = time.thread_time() - t
        t = time.thread_time()
        lib.dormtr_(b"L", uplo, b"N", *byref(nn, m), ptr(a), *byref(lda), ptr(tau), ptr(z), *byref(lda),
                    ptr(work), *byref(rest, info), *LEN3)
        back = time.thread_time() - t
        print(f"| {uplo.decode()} | {whole:.3f} | {reduce:.3f} | {bisect:.3f} | {iterate:.3f} | {back:.3f} |",
              flush=True)


if __name__ == "__main__":
    main()
