"""Reads `perf script -F tid,time,ip,sym,dso` (with call chains) on stdin and the fill probe's output
(argument 1), and prints where the program's window thread was during the fill's gaps above 16 ms:
per gap, the program's own functions nearest the samples, and the leaf functions overall."""
import collections
import re
import sys

probe = open(sys.argv[1]).read()
start_ns = int(re.search(r"^fill-start-monotonic-ns (\d+)", probe, re.M).group(1))
gaps = [(float(a), float(g)) for a, g in re.findall(r"^fill-long-gap at ([\d.]+) ms: ([\d.]+) ms", probe, re.M)]

samples = []  # (tid, ms since the fill's start, [(symbol, dso), ...] leaf first)
current = None
for line in sys.stdin:
    if not line.strip():
        if current:
            samples.append(current)
        current = None
        continue
    head = re.match(r"^\s*(\d+)\s+([\d.]+):\s*$", line)
    if head:
        # A sample's first line: the thread and the time (perf pads the thread id with spaces).
        if current:
            samples.append(current)
        current = (int(head.group(1)), float(head.group(2)) * 1000 - start_ns / 1e6, [])
        continue
    if current is not None:
        parts = line.strip().split(None, 1)
        if len(parts) == 2:
            rest = parts[1]
            dso = rest[rest.rfind("(") + 1:-1] if rest.endswith(")") else ""
            sym = rest[: rest.rfind("(")].strip() if "(" in rest else rest
            current[2].append((re.sub(r"\+0x[0-9a-f]+$", "", sym), dso))
if current:
    samples.append(current)

if not samples:
    sys.exit("no samples")
main_tid = collections.Counter(s[0] for s in samples if -1 < s[1] < 10).most_common(1)
main_tid = main_tid[0][0] if main_tid else samples[0][0]


def own(chain):
    """The program's own function nearest the leaf (app module or host), else the leaf."""
    for sym, dso in chain:
        if "app" in dso.rsplit("/", 1)[-1] or "kestovar" in dso:
            return sym
    return chain[0][0] if chain else "?"


for at, gap in gaps:
    inside = [s for s in samples if s[0] == main_tid and at <= s[1] <= at + gap]
    counts = collections.Counter(own(s[2]) for s in inside)
    leaves = collections.Counter(s[2][0][0] if s[2] else "?" for s in inside)
    print(f"gap at {at:.1f} ms, {gap:.1f} ms: {len(inside)} samples of the window thread")
    for sym, n in counts.most_common(8):
        print(f"  {n:4d}  {sym[:150]}")
    print("  leaves: " + "; ".join(f"{n} {sym[:60]}" for sym, n in leaves.most_common(5)))
