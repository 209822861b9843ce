#!/usr/bin/env python3
"""Writes src/pages/CustCodeTable.txt, the table that turns a customer number (0 to 999) into
the 16-bit customer code a reader uses.

The reader family's own table is not ours to publish; this script makes a stand-in with the
same shape, once, so the tool and its tests have a complete table. What every table of the
family holds, and what this one holds too:

  * 1000 values, one per customer number, all different;
  * the low four bits of every value are zero (a DF code keeps the last decimal digit of the
    DF number there);
  * each of the three upper nibbles is 0 to 5 or 8 to 11.

Those rules allow exactly 10 x 10 x 10 = 1000 values, so a table is a permutation of them. The
entries known from the reader family are kept where they are (customer numbers 0 to 15, 881
and 999); the others are the remaining values in an order mixed by a small fixed generator, so
the output is the same on every machine and every Python version.

The build embeds the text file as it is. To use the maker's table instead, replace the file
(one value per line, hex with or without "0x", "#" starts a comment) and rebuild; no code
changes.

Usage: scripts/make_custcode_table.py [OUTPUT]   (default: src/pages/CustCodeTable.txt)
"""
import os
import sys

# Entries the reader family fixes: customer number -> code.
KNOWN = {
    0: 0x14B0, 1: 0x9000, 2: 0xB430, 3: 0x5080, 4: 0x3440, 5: 0x41B0, 6: 0x4B00, 7: 0x10B0,
    8: 0x93A0, 9: 0xBB10, 10: 0x15A0, 11: 0x8330, 12: 0xB050, 13: 0x9990, 14: 0x0B10, 15: 0x1040,
    881: 0x0000, 999: 0x2290,
}

NIBBLES = [0, 1, 2, 3, 4, 5, 8, 9, 10, 11]
SIZE = 1000


def valid(code):
    return (code & 0xF) == 0 and all(((code >> s) & 0xF) in NIBBLES for s in (4, 8, 12))


def mixed(values, seed=0x2B5D):
    """Fisher-Yates with a 32-bit xorshift: reproducible without Python's own generator."""
    state = seed
    out = list(values)
    for i in range(len(out) - 1, 0, -1):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        j = state % (i + 1)
        out[i], out[j] = out[j], out[i]
    return out


def build():
    every = [(a << 12) | (b << 8) | (c << 4) for a in NIBBLES for b in NIBBLES for c in NIBBLES]
    assert len(every) == SIZE and all(valid(v) for v in every)
    assert all(valid(v) for v in KNOWN.values()) and len(set(KNOWN.values())) == len(KNOWN)
    rest = mixed(v for v in every if v not in KNOWN.values())
    table = []
    for n in range(SIZE):
        table.append(KNOWN[n] if n in KNOWN else rest.pop(0))
    assert len(set(table)) == SIZE and not rest
    return table


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "src", "pages", "CustCodeTable.txt")
    table = build()
    with open(path, "w", newline="\n") as f:
        f.write("# Customer code table: line n + 1 of the values is the code of customer number n.\n")
        f.write("# Written by scripts/make_custcode_table.py; may be replaced by the maker's table.\n")
        for n, code in enumerate(table):
            f.write("0x%04X\n" % code)
    print("wrote %d entries to %s" % (len(table), path))


if __name__ == "__main__":
    main()
