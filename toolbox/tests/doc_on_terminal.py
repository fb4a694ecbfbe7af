#!/usr/bin/env python3
"""Octave's doc on a terminal: runs one command (an octave-cli that ends in
doc <name>) on a pseudo-terminal, as a user's session would, waits until
the screen shows the expected text (the Info reader open at the function's
node), then quits the reader with q and lets the command end.

Exit status 0 when the text appeared; 1, with what the screen showed, when
it did not within the time limit or the command failed.

usage: doc_on_terminal.py <expected text> <seconds> <command> [arguments...]
"""
import os
import pty
import re
import select
import sys
import time


def plain(screen):
    """The terminal's output without its control sequences."""
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Z0-9]|\x1b[=>]", "", screen.decode("utf-8", "replace"))


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    expected, seconds, command = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"   # the Info reader refuses a dumb terminal
        os.execvp(command[0], command)
    screen = b""
    found = False
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:   # the command ended and closed the terminal
            break
        if not data:
            break
        screen += data
        if not found and expected in plain(screen):
            found = True
            os.write(fd, b"q")
    # The terminal closes as the command ends; give it a moment to be gone.
    ended, status = 0, 0
    grace = max(deadline, time.monotonic()) + 5
    while not ended and time.monotonic() < grace:
        ended, status = os.waitpid(pid, os.WNOHANG)
        if not ended:
            time.sleep(0.05)
    if not ended:   # still running at the time limit: ended here
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    shown = plain(screen)
    if not found:
        print("doc_on_terminal: '%s' did not appear within %g s; the terminal showed:\n%s"
              % (expected, seconds, shown[-3000:]))
        return 1
    if not ended:
        print("doc_on_terminal: the command did not end within %g s; the terminal showed:\n%s"
              % (seconds, shown[-3000:]))
        return 1
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        print("doc_on_terminal: the command ended with status %d; the terminal showed:\n%s"
              % (status, shown[-3000:]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
