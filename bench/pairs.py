#!/usr/bin/env python3
"""pairs.py: PAPYRON beside its yardstick, in paired rounds on flushed bases, one table.

    pairs.py --bases DIR --sizes 1000,10000,65535 --rounds N --set NAME=VALUE... PAIRS_FILE...

A pairs file (bench/pairs/*.txt) holds figures, each a block of lines "name: value" ending
at a blank line ('#' starts a comment line):

    figure: what is measured, as the table names it
    goal: 1.5
    papyron: PAPYRON's command
    yardstick: the yardstick's command
    options: base=d30

goal: the most the ratio (PAPYRON / yardstick, the median of the rounds' ratios) may be;
left out for a figure without one. A command that starts with "self:" prints its own time in
milliseconds as its last line (an in-process step); any other is timed from spawn to exit.
Options, comma-separated:
    base=SUFFIX   the base made with that suffix (DIR/N-SUFFIX) instead of DIR/N
    sizes=N;M     only on those sizes
    yardbase=N    the yardstick runs on the base of N messages (start-up against the empty base)
In the commands {base} is the working copy of the base (a directory), {scratch} an empty
directory on the same disk, {n} the base's message count, {scaled_N} N in proportion to it
(N of 65,535), and every --set NAME is {NAME}. A command that joins commands (&&, |, ;, >
between blanks) runs through sh -c; any other is started directly.

Before every run the base is copied afresh into {base}, both files flushed (sync) and read
once, as a base sits on disk, and {scratch} emptied. Rounds alternate which side goes first;
the first round is a warm-up and is not counted. A status of 2 or more is a failure (search
exits 1 when nothing matched, as here it should).
"""
import argparse, os, re, shlex, shutil, statistics, subprocess, sys, time

SHELL_OPERATORS = {"&&", "||", "|", ";", ">", ">>", "<", "2>"}


def argv_of(command):
    """The command's words; through sh -c when it joins commands (operators between blanks)."""
    words = shlex.split(command)
    return ["sh", "-c", command] if SHELL_OPERATORS.intersection(words) else words


class Pair:
    def __init__(self, fields, source):
        missing = {"figure", "papyron", "yardstick"} - fields.keys()
        if missing:
            sys.exit(f"pairs.py: {source}: a figure without {', '.join(sorted(missing))}: {fields}")
        self.figure, self.papyron, self.yardstick = (
            fields["figure"], fields["papyron"], fields["yardstick"])
        self.goal = float(fields["goal"]) if fields.get("goal") else None
        self.options = {}
        for option in filter(None, (o.strip() for o in fields.get("options", "").split(","))):
            name, _, value = option.partition("=")
            self.options[name] = value
        self.sizes = ([int(n) for n in self.options["sizes"].split(";")]
                      if "sizes" in self.options else None)


def read_pairs(paths):
    pairs = []
    for path in paths:
        with open(path) as file:
            blocks = file.read().split("\n\n")
        for block in blocks:
            fields = {}
            for line in block.splitlines():
                if line.strip() and not line.lstrip().startswith("#"):
                    name, _, value = line.partition(":")
                    fields[name.strip()] = value.strip()
            if fields:
                pairs.append(Pair(fields, path))
    return pairs


def fresh_base(original, work, scratch):
    """The base copied afresh, flushed and read once; the scratch directory empty."""
    for directory in (work, scratch):
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
    names = [n for n in ("pcplus.hdr", "pcplus.msg") if os.path.exists(os.path.join(original, n))]
    for name in names:
        shutil.copyfile(os.path.join(original, name), os.path.join(work, name))
    paths = [os.path.join(work, n) for n in names]
    for path in paths:
        fd = os.open(path, os.O_RDONLY)
        os.fsync(fd)
        while os.read(fd, 1 << 20):
            pass
        os.close(fd)
    dir_fd = os.open(work, os.O_RDONLY)
    os.fsync(dir_fd)
    os.close(dir_fd)


def run(command):
    """The milliseconds of one run: from spawn to exit, or as the step itself prints them."""
    self_timed = command.startswith("self:")
    command = command.removeprefix("self:")
    argv = argv_of(command)
    start = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.PIPE if self_timed else subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    out, err = process.communicate()
    elapsed = (time.perf_counter() - start) * 1000
    if process.returncode >= 2 or process.returncode < 0:
        sys.exit(f"pairs.py: {command}: status {process.returncode}: {err.decode(errors='replace')}")
    if self_timed:
        elapsed = float(out.decode().split()[-1])
    return elapsed


def peak_kib(command, scratch):
    """The peak resident size of one run of the command (GNU time: a process forked from
    this one would carry this one's size)."""
    report = os.path.join(scratch, "..", "peak")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv_of(command),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as file:
        return int(file.read().split()[-1])


def command_for(template, size, fill):
    """The command on this base: {scaled_N} is N in proportion to the base (N of 65,535)."""
    scaled = re.sub(r"\{scaled_(\d+)\}",
                    lambda m: str(round(int(m.group(1)) * size / 65535)), template)
    return scaled.format(**fill)


def spread(values):
    return f"{statistics.median(values):.4g} ({min(values):.4g}–{max(values):.4g})"


def measure(pair, size, args, values):
    """The paired rounds of one figure on one base; a row of the table."""
    suffix = pair.options.get("base")
    original = os.path.join(args.bases, f"{size}-{suffix}" if suffix else str(size))
    yard_size = int(pair.options.get("yardbase", size))
    yard_original = os.path.join(args.bases, f"{yard_size}-{suffix}" if suffix else str(yard_size))
    work, scratch = os.path.join(args.work, "base"), os.path.join(args.work, "scratch")
    fill = dict(values, base=work, scratch=scratch, n=size)
    papyron, yardstick = (command_for(c, size, fill) for c in (pair.papyron, pair.yardstick))
    times = {"papyron": [], "yardstick": []}
    ratios = []
    for round_number in range(args.rounds + 1):
        order = ["papyron", "yardstick"] if round_number % 2 == 0 else ["yardstick", "papyron"]
        got = {}
        for side in order:
            fresh_base(original if side == "papyron" else yard_original, work, scratch)
            got[side] = run(papyron if side == "papyron" else yardstick)
        if round_number == 0:
            continue  # the warm-up
        for side in order:
            times[side].append(got[side])
        ratios.append(got["papyron"] / got["yardstick"])
    fresh_base(original, work, scratch)
    memory = peak_kib(papyron.removeprefix("self:"), scratch)
    ratio = statistics.median(ratios)
    met = "" if pair.goal is None else ("yes" if ratio <= pair.goal else "no")
    goal = "" if pair.goal is None else f"≤ {pair.goal:g}"
    return (f"| {pair.figure} | {size:,} | {spread(times['papyron'])} | "
            f"{spread(times['yardstick'])} | {ratio:.2f} ({min(ratios):.2f}–{max(ratios):.2f}) | "
            f"{goal} | {met} | {memory:,} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bases", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--sizes", default="65535")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--set", action="append", default=[])
    parser.add_argument("pairs", nargs="+")
    args = parser.parse_args()
    values = dict(s.split("=", 1) for s in args.set)
    sizes = [int(n) for n in args.sizes.split(",")]
    print("| Figure | Messages | PAPYRON ms, median (least–most) | Yardstick ms | Ratio | Goal | Met "
          "| Peak resident KiB |")
    print("|---|---|---|---|---|---|---|---|")
    for pair in read_pairs(args.pairs):
        # The goal's base first, then the smaller ones: growth reads down the rows.
        for size in sorted((s for s in sizes if pair.sizes is None or s in pair.sizes), reverse=True):
            print(measure(pair, size, args, values), flush=True)


main()
