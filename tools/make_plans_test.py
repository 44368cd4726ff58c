#!/usr/bin/env python3
"""Checks the committed reading plans: every chapter once and in order, every reference
within 20 characters, plan days 1 to 366, and the files as the generator makes them.

Usage: make_plans_test.py DATA_DIR
"""

import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import make_plans  # noqa: E402

DATA = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else Path(__file__).parent.parent / "data"

NAMES = {}
for index, (name, abbreviation, _, _) in enumerate(make_plans.BOOKS):
    NAMES[name] = NAMES[abbreviation] = index
NAMES["Psalm"] = NAMES["Psalms"]


def point(text):
    """"Gen 50" -> (book, 50); "Jude" -> (book, None)."""
    if text in NAMES:
        return NAMES[text], None
    match = re.fullmatch(r"(.+) (\d+)", text)
    if match and match.group(1) in NAMES:
        return NAMES[match.group(1)], int(match.group(2))
    return None


def chapters_of(part):
    """The chapters a reference part names, in reading order."""
    match = re.fullmatch(r"(.+) (\d+)-(\d+)", part)
    if match and match.group(1) in NAMES:
        book = NAMES[match.group(1)]
        return [(book, c) for c in range(int(match.group(2)), int(match.group(3)) + 1)]
    single = point(part)
    if single:
        book, chapter = single
        return [(book, chapter or 1)]
    # A span across books: "1 John 5-3 John".
    for cut in [m.start() for m in re.finditer("-", part)]:
        first, last = point(part[:cut]), point(part[cut + 1:])
        if first and last:
            everything = make_plans.chapters()
            start = everything.index((first[0], first[1] or 1))
            end = everything.index((last[0], last[1] or make_plans.BOOKS[last[0]][2]))
            return everything[start:end + 1]
    raise AssertionError(f"cannot read the reference part {part!r}")


def read_plan(path):
    lines = path.read_text(encoding="utf-8").splitlines()
    assert lines[0] == "day\treading", lines[0]
    days = [line.split("\t") for line in lines[1:]]
    return days


class Plans(unittest.TestCase):
    def test_book_facts(self):
        self.assertEqual(len(make_plans.BOOKS), 66)
        self.assertEqual(len(make_plans.chapters()), 1189)
        self.assertEqual(len(make_plans.chapters("OT")), 929)
        self.assertEqual(len(make_plans.chapters("NT")), 260)

    def check_plan(self, path, sequences):
        days = read_plan(path)
        self.assertEqual([int(d) for d, _ in days], list(range(1, 367)))
        read = {key: [] for key in sequences}
        for day, reference in days:
            self.assertLessEqual(len(reference), 20, f"day {day}: {reference}")
            self.assertTrue(reference, f"day {day} is empty")
            for part in re.split(r"; ?", reference):
                for chapter in chapters_of(part):
                    key = make_plans.BOOKS[chapter[0]][3] if len(sequences) > 1 else None
                    read[key].append(chapter)
        for key, expected in sequences.items():
            self.assertEqual(read[key], expected, f"{path}: {key or 'whole Bible'}")

    def test_whole_bible_once_and_in_order(self):
        self.check_plan(DATA / "readings.tsv", {None: make_plans.chapters()})

    def test_side_by_side_each_testament_once_and_in_order(self):
        self.check_plan(DATA / "side-by-side" / "readings.tsv",
                        {"OT": make_plans.chapters("OT"), "NT": make_plans.chapters("NT")})

    def test_days_are_balanced(self):
        counts = [len(run) for run in make_plans.spread(make_plans.chapters(), 366)]
        self.assertEqual(set(counts), {3, 4})

    def test_committed_files_are_the_generators_output(self):
        self.assertEqual((DATA / "readings.tsv").read_text(encoding="utf-8"),
                         make_plans.tsv(make_plans.whole_bible()))
        self.assertEqual((DATA / "side-by-side" / "readings.tsv").read_text(encoding="utf-8"),
                         make_plans.tsv(make_plans.side_by_side()))


if __name__ == "__main__":
    unittest.main()
