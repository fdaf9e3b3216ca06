#!/usr/bin/env python3
"""Runs a command with its standard output and standard error on a terminal of a given size,
as a user at a terminal runs it, and writes what the terminal received to a file.

    pty_run.py COLUMNS ROWS OUTFILE COMMAND...

The exit status is the command's. Standard input stays the caller's."""
import fcntl, os, struct, subprocess, sys, termios

columns, rows, outfile = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
master, slave = os.openpty()
# The size is set before the command starts, so its first look at the width finds it.
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
attributes = termios.tcgetattr(slave)
attributes[1] &= ~termios.ONLCR  # the bytes as written: no CR before each LF
termios.tcsetattr(slave, termios.TCSANOW, attributes)
child = subprocess.Popen(sys.argv[4:], stdout=slave, stderr=slave)
os.close(slave)
received = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # EIO: every writer has closed the terminal
        break
    if not chunk:
        break
    received += chunk
with open(outfile, "wb") as out:
    out.write(received)
sys.exit(child.wait())
