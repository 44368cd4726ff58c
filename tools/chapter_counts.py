#!/usr/bin/env python3
"""Derives the per-chapter facts table that the reading plans are balanced on.

The counts come from the King James Version (standard 1769 text) as the Debian package bible-kjv
prints it (with bible-kjv-text), chapter by chapter: a line "Genesis 1", then one line per
verse, "  1 In the beginning ...". Only counts are kept: verses, and words (runs of
non-blank characters holding a letter or a digit). No text is written anywhere.

Usage: chapter_counts.py [TABLE]     (runs `bible`; writes TABLE, by default
                                      chapter_counts.tsv beside this script)
       chapter_counts.py --stdin [TABLE]   (reads the printed text from standard input)

The package is needed only to derive the table again; the plans and their tests read the
committed table.
"""

import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import make_plans  # noqa: E402

# The printed text names one book differently from the plans.
PRINTED_NAMES = {"Song of Solomon": "Song of Songs"}

HEADING = re.compile(r"(\S.*) (\d+)")
VERSE = re.compile(r"\s+(\d+) (.*)")
WORD = re.compile(r"[A-Za-z0-9]")


def count(lines):
    """[(book, chapter, verses, words)] from the printed text, checked against the book
    list: every book in canonical order, every chapter once, verses numbered from 1."""
    rows = []
    for number, line in enumerate(lines, 1):
        line = line.rstrip("\n")
        if not line.strip():
            continue
        verse = VERSE.fullmatch(line)
        if verse and rows:
            book, chapter, verses, words = rows[-1]
            if int(verse.group(1)) != verses + 1:
                raise SystemExit(f"line {number}: verse {verse.group(1)} follows {verses} "
                                 f"in {book} {chapter}")
            words += sum(1 for token in verse.group(2).split() if WORD.search(token))
            rows[-1] = (book, chapter, verses + 1, words)
            continue
        heading = HEADING.fullmatch(line)
        if not heading:
            raise SystemExit(f"line {number}: neither a chapter heading nor a verse")
        book = PRINTED_NAMES.get(heading.group(1), heading.group(1))
        rows.append((book, int(heading.group(2)), 0, 0))

    expected = [(book[0], chapter) for book in make_plans.BOOKS
                for chapter in range(1, book[2] + 1)]
    if [(book, chapter) for book, chapter, _, _ in rows] != expected:
        raise SystemExit("the printed chapters are not the 66 books' chapters in order")
    if any(verses == 0 for _, _, verses, _ in rows):
        raise SystemExit("a chapter without verses")
    return rows


def main(argv):
    args = argv[1:]
    from_stdin = bool(args) and args[0] == "--stdin"
    if from_stdin:
        args = args[1:]
    if len(args) > 1:
        raise SystemExit(__doc__)
    table = Path(args[0]) if args else make_plans.COUNTS
    if from_stdin:
        lines = sys.stdin.readlines()
    else:
        try:
            printed = subprocess.run(["bible", "-l1000", "Ge1:1-Re22:21"], check=True,
                                     capture_output=True, text=True)
        except (OSError, subprocess.CalledProcessError) as error:
            raise SystemExit(f"cannot run bible (Debian packages bible-kjv and "
                             f"bible-kjv-text): {error}")
        lines = printed.stdout.splitlines()
    rows = count(lines)
    table.write_text("book\tchapter\tverses\twords\n" +
                     "".join(f"{b}\t{c}\t{v}\t{w}\n" for b, c, v, w in rows), encoding="utf-8")
    print(f"{table}: {len(rows)} chapters, {sum(r[2] for r in rows)} verses, "
          f"{sum(r[3] for r in rows)} words")


if __name__ == "__main__":
    main(sys.argv)
