#!/usr/bin/env python3
"""Ctrl-C in an Octave session during long plug-in calls.

Runs one interactive octave-cli (commands on its standard input, as typed)
and, for each case, starts a call that runs for many seconds, sends SIGINT
to the process while the call runs, and checks that the call ends within a
second of the signal without assigning its output, that the session goes
on, and that a following call of the same plug-in works.

A non-interactive octave-cli (--eval, a script) ends its whole run on
SIGINT, as Octave's own loops do there; an interactive session returns to
its prompt, which is the case a user's Ctrl-C is about.

usage: octave_interrupt_test.py <octave-cli> <folder of the Octave plug-ins>
"""
import os
import queue
import signal
import subprocess
import sys
import threading
import time

WITHIN = 1.0       # seconds from the signal to the next prompt's output
STARTUP = 120.0    # seconds for Octave to start and build an input
AFTER = 10.0       # seconds to wait for the session after the signal

# Each case: name; setup (builds the input); the long call (assigns `out`);
# how far the call's memory must have grown before the signal; seconds to
# wait after that; a short call that must then set `okay` to true.
#
# Octave zero-fills every output and mxCalloc block when it is created, and
# that cannot be interrupted (no more than Octave's own zeros()): at 0.7 s
# per GB here, it is most of a listSubsets call and half of a groupIsoFit
# call. The signal therefore comes once the call's memory exists, while the
# plug-in's own loops run; for flowPartition they are the whole call.
GB = 1e9
CASES = [
    ("flowPartition, 300x300 grid with fractional capacities (about 17 s in all)",
     "w = 300; n = w*w; id = reshape(1:n, w, w);"
     " a = id(:, 1:end-1); b = id(:, 2:end); c = id(1:end-1, :); d = id(2:end, :);"
     " I = [a(:); b(:); c(:); d(:)]; J = [b(:); a(:); d(:); c(:)];"
     " rand('seed', 1); V = 1 + rand(numel(I), 1); s = n + 1; t = n + 2;"
     " I = [I; repmat(s, w, 1); id(:, end)]; J = [J; id(:, 1); repmat(t, w, 1)];"
     " V = [V; 1 + rand(2*w, 1)]; C = sparse(I, J, V, n + 2, n + 2);"
     " clear a b c d I J V id;",
     "[out, Z] = flowPartition(C, s, t);",
     0, 2.0,
     "[v, z] = flowPartition(sparse([1 1 2], [2 3 3], [3 1 2], 3, 3), 1, 3);"
     " okay = v == 3 && isequal(z, logical([1 1 0]));"),
    # 7 x 45379620 doubles: 2.5 GB, created in about 1.8 s, then filled.
    ("listSubsets(45, 7), 2.5 GB",
     "",
     "out = listSubsets(45, 7);",
     0.97 * 7 * 45379620 * 8, 0.0,
     "okay = isequal(listSubsets(4, 2), [0 0 0 1 1 2; 1 2 3 2 3 3]);"),
    # The fitted vector, the default weights and two scratch arrays (0.8 GB
    # each) are written in about 2.4 s; the pooling and expansion take 2 s.
    ("groupIsoFit on 10^8 elements",
     "rand('seed', 2); bb = rand(1e8, 1);",
     "out = groupIsoFit(bb);",
     0.97 * 4 * 8e8, 0.2,
     "okay = isequal(groupIsoFit([1; 2; 3; 4], [1; 1; 1; 1], [0; 2; 4]), [1.5; 1.5; 3.5; 3.5]);"),
]


def resident(pid):
    """Resident bytes of a process."""
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


class Session:
    def __init__(self, octave, plugins):
        self.proc = subprocess.Popen(
            [octave, "--norc", "--quiet", "--no-history", "--no-window-system", "--interactive"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, bufsize=1, start_new_session=True)
        self.lines = queue.Queue()
        self.transcript = []
        threading.Thread(target=self._read, daemon=True).start()
        self.send("addpath('%s'); more off; page_screen_output(false);" % plugins)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put((time.monotonic(), line))
        self.lines.put((time.monotonic(), None))

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def wait_for(self, marker, timeout, avoid=None):
        """Time at which a line containing marker arrived, and the line."""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise Failure("no '%s' within %.0f s" % (marker, timeout))
            try:
                at, line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure("octave-cli ended (status %s) while waiting for '%s'"
                              % (self.proc.wait(), marker))
            self.transcript.append(line)
            if avoid and avoid in line:
                raise Failure("'%s' came first: %s" % (avoid, line.strip()))
            if marker in line:
                return at, line

    def close(self):
        """Ends Octave on every path: exit, then SIGKILL to its group."""
        try:
            if self.proc.poll() is None:
                self.send("exit")
                self.proc.wait(timeout=10)
        except Exception:
            pass
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()


class Failure(Exception):
    pass


def run_case(session, i, name, setup, call, grown, delay, check):
    session.send("%s disp('READY%d')" % (setup, i))
    session.wait_for("READY%d" % i, STARTUP)
    base = resident(session.proc.pid)
    session.send("clear out; printf('START%d\\n'); fflush(stdout); %s printf('FINISHED%d\\n');"
                 % (i, call, i))
    session.send("printf('AFTER%d %%d\\n', exist('out', 'var'));" % i)
    session.wait_for("START%d" % i, STARTUP)
    end = time.monotonic() + STARTUP
    while resident(session.proc.pid) < base + grown:
        if time.monotonic() > end or not session.lines.empty():
            raise Failure("the call's memory did not grow by %.2f GB (%.2f GB)"
                          % (grown / GB, (resident(session.proc.pid) - base) / GB))
        time.sleep(0.002)
    time.sleep(delay)
    # The call must still run: otherwise this case proves nothing.
    while not session.lines.empty():
        at, line = session.lines.get()
        if line is None or "FINISHED%d" % i in line:
            raise Failure("the call ended before the signal; the input is too small")
        session.transcript.append(line)
    signalled = time.monotonic()
    session.proc.send_signal(signal.SIGINT)
    at, line = session.wait_for("AFTER%d" % i, AFTER, avoid="FINISHED%d" % i)
    took = at - signalled
    if line.split()[-1] != "0":
        raise Failure("the interrupted call assigned its output")
    if took > WITHIN:
        raise Failure("the call ended %.2f s after the signal (at most %.1f s)" % (took, WITHIN))
    session.send("okay = false; %s printf('CHECKED%d %%d\\n', okay);" % (check, i))
    _, line = session.wait_for("CHECKED%d" % i, AFTER)
    if line.split()[-1] != "1":
        raise Failure("the following call gave a wrong answer")
    session.send("clear -x; disp('CLEARED%d')" % i)
    session.wait_for("CLEARED%d" % i, AFTER)
    return took


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    octave, plugins = sys.argv[1], sys.argv[2]
    for f in ("flowPartition", "listSubsets", "groupIsoFit"):
        if not os.path.exists(os.path.join(plugins, f + ".mex")):
            print("FAIL: %s.mex not found in %s" % (f, plugins))
            return 1
    session = Session(octave, plugins)
    status = 0
    try:
        for i, case in enumerate(CASES, 1):
            name = case[0]
            took = run_case(session, i, *case)
            print("ok: %s: ended %.3f s after SIGINT; the session went on" % (name, took))
        session.send("disp('ALIVE')")
        session.wait_for("ALIVE", AFTER)
    except Failure as e:
        print("FAIL: %s" % e)
        print("---- Octave's output:")
        sys.stdout.write("".join(session.transcript[-40:]))
        status = 1
    finally:
        session.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
