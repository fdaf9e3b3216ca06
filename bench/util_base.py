#!/usr/bin/env python3
"""util_base.py DIR [N [DELETED_PERCENT]]: a base for papyron-util's benchmarks, N messages
(default 65,535) with ordinary text bodies of about 1,530 bytes (about 100 MB in all), stored
as the editor stores them: lines of up to 68 characters ending in CR. Every twelfth message is
marked for deletion (or DELETED_PERCENT of them, spread evenly), every tenth private. The same
files every time (a fixed seed)."""
import random, struct, sys

WORDS = ("the board modem file upload download call night message system disk program thanks "
         "again today should would could about before after please help problem works fine now "
         "slow fast baud line busy sysop user new old version software keyboard screen drive "
         "floppy memory card install setup and but with from for that this when where you we "
         "it is was will not very").split()
NAMES = ["JOHN SMITH", "MARY JONES", "SYSOP", "ALL", "PETER BROWN", "CAROL WHITE", "DAVID KING",
         "LINDA HALL", "FRANK MOORE", "HELEN CLARK", "RAY YOUNG", "JUDY ALLEN"]

def body(rng, size=1530):
    lines, line, total = [], "", 0
    while total < size:
        word = rng.choice(WORDS)
        if len(line) + 1 + len(word) > 66:
            lines.append(line)
            total += len(line) + 1
            line = word
        else:
            line = f"{line} {word}" if line else word
    return "\r".join(lines).encode()[:size]

def deleted(n, percent):
    if percent is None:
        return n % 12 == 0
    return n * percent // 100 != (n - 1) * percent // 100

def record(n, offset, length, rng, percent):
    pad = lambda text, size: text.encode() + b"\0" * (size - len(text))
    day = n // 8
    date = f"{1 + day // 28 % 12:02d}/{1 + day % 28:02d}/{(88 + day // 336) % 100:02d}"
    time = f"{rng.randrange(24):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}"
    flags = (2 if deleted(n, percent) else 0) | (1 if n % 10 == 0 else 0)
    return (struct.pack("<HIHB", n, offset, length, flags) + pad(rng.choice(NAMES), 31)
            + pad(rng.choice(NAMES), 31) + pad(f"Subject {n}", 37) + pad(date, 9) + pad(time, 9)
            + b"\0\0")

def main():
    directory, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 65535
    percent = int(sys.argv[3]) if len(sys.argv) > 3 else None
    rng = random.Random(1)
    offset = 0
    with open(f"{directory}/pcplus.hdr", "wb") as headers, open(f"{directory}/pcplus.msg", "wb") as texts:
        for n in range(1, count + 1):
            text = body(rng)
            headers.write(record(n, offset, len(text), rng, percent))
            texts.write(text)
            offset += len(text)

main()
