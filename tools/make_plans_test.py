#!/usr/bin/env python3
"""Checks the per-chapter facts table, the committed reading plans as a reader would take
them (every chapter once and in order, every book named, one style, 20 characters, balanced
days), that the generator refuses each kind of faulty plan, and that the files are what it
makes.

Usage: make_plans_test.py DATA_DIR
"""

import re
import statistics
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import make_plans  # noqa: E402

DATA = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else Path(__file__).parent.parent / "data"
TABLE = make_plans.load_counts()
WORDS = {(c.book, c.chapter): c.words for c in TABLE}
SHORT = {abbreviation: index for index, (_, abbreviation, _, _) in enumerate(make_plans.BOOKS)}
PSALM_119 = (SHORT["Ps"], 119)

CANON = ["Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth",
         "1 Samuel", "2 Samuel", "1 Kings", "2 Kings", "1 Chronicles", "2 Chronicles", "Ezra",
         "Nehemiah", "Esther", "Job", "Psalms", "Proverbs", "Ecclesiastes", "Song of Songs",
         "Isaiah", "Jeremiah", "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos",
         "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah",
         "Malachi", "Matthew", "Mark", "Luke", "John", "Acts", "Romans", "1 Corinthians",
         "2 Corinthians", "Galatians", "Ephesians", "Philippians", "Colossians",
         "1 Thessalonians", "2 Thessalonians", "1 Timothy", "2 Timothy", "Titus", "Philemon",
         "Hebrews", "James", "1 Peter", "2 Peter", "1 John", "2 John", "3 John", "Jude",
         "Revelation"]


def read_plan(path):
    lines = path.read_text(encoding="utf-8").splitlines()
    assert lines[0] == "day\treading", lines[0]
    days = [line.split("\t") for line in lines[1:]]
    assert [int(day) for day, _ in days] == list(range(1, 367)), path
    return [reading for _, reading in days]


def parts_of(reading):
    """[(book, [chapters])] of one day, read without the generator: a part is a short
    name with a chapter or a chapter range, or the bare name of a one-chapter book."""
    result = []
    for part in reading.split("; "):
        match = re.fullmatch(r"(\d? ?[A-Z][a-z]+)(?: ([1-9]\d*)(?:-([1-9]\d*))?)?", part)
        assert match and match.group(1) in SHORT, f"{reading!r}: {part!r} is no book's part"
        book = SHORT[match.group(1)]
        size = make_plans.BOOKS[book][2]
        if match.group(2) is None:
            assert size == 1, f"{reading!r}: {part!r} names no chapter"
            result.append((book, [1]))
            continue
        first = int(match.group(2))
        last = int(match.group(3) or first)
        assert size > 1 and first <= last <= size, f"{reading!r}: {part!r}"
        assert match.group(3) is None or first < last, f"{reading!r}: {part!r}"
        result.append((book, list(range(first, last + 1))))
    return result


class Table(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.tmp = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def test_facts_of_the_66_books(self):
        self.assertEqual(len(TABLE), 1189)
        self.assertEqual(sum(c.verses for c in TABLE), 31102)
        books = [make_plans.BOOKS[c.book][0] for c in TABLE]
        self.assertEqual(list(dict.fromkeys(books)), CANON)
        self.assertEqual(books.count("Psalms"), 150)
        self.assertEqual(books.index("Matthew"), 929)
        self.assertEqual(WORDS[PSALM_119], max(WORDS.values()))

    def test_a_table_with_a_chapter_missing_or_out_of_place_is_refused(self):
        text = make_plans.COUNTS.read_text(encoding="utf-8").splitlines(keepends=True)
        broken = {"missing": text[:3] + text[4:], "swapped": text[:2] + [text[3], text[2]]
                  + text[4:], "no count": text[:2] + ["Genesis\t2\t25\t\n"] + text[3:]}
        for name, lines in broken.items():
            with self.subTest(name), self.assertRaises(SystemExit):
                path = Path(self.tmp) / name
                path.write_text("".join(lines), encoding="utf-8")
                make_plans.load_counts(path)


class CommittedPlans(unittest.TestCase):
    """The shipped files, measured the way a reader meets them."""

    def tracks_of(self, path, tracks):
        """Each track's chapters and its day lengths, with the checks every plan shares."""
        read = [[] for _ in tracks]
        lengths = [[] for _ in tracks]
        for day, reading in enumerate(read_plan(path), 1):
            self.assertLessEqual(len(reading), 20, f"day {day}: {reading}")
            self.assertNotRegex(reading, r";(?! )|  |^ | $", f"day {day}: {reading}")
            parts = parts_of(reading)
            books = [book for book, _ in parts]
            self.assertEqual(len(books), len(set(books)), f"day {day}: {reading}")
            owners = [next(k for k, has in enumerate(tracks) if has(book)) for book in books]
            self.assertEqual(owners, sorted(owners), f"day {day}: tracks out of order")
            for k in range(len(tracks)):
                share = [(book, c) for book, chapters in parts for c in chapters
                         if tracks[k](book)]
                self.assertTrue(share, f"day {day}: no reading on track {k + 1}: {reading}")
                if PSALM_119 in share:
                    self.assertEqual(share, [PSALM_119], f"day {day}: {reading}")
                read[k] += share
                lengths[k].append(sum(WORDS[c] for c in share))
        for k, has in enumerate(tracks):
            self.assertEqual(read[k], [(c.book, c.chapter) for c in TABLE if has(c.book)],
                             f"{path}: track {k + 1} is not every chapter once and in order")
        return lengths

    def test_whole_bible(self):
        [lengths] = self.tracks_of(DATA / "readings.tsv", [lambda book: True])
        mean = statistics.fmean(lengths)
        self.assertTrue(all(0.6 * mean <= n <= 1.4 * mean for n in lengths),
                        (min(lengths) / mean, max(lengths) / mean))
        self.assertLessEqual(statistics.pstdev(lengths) / mean, 0.15)

    def test_side_by_side(self):
        psalms = SHORT["Ps"]
        old = lambda book: book < SHORT["Matt"] and book != psalms  # noqa: E731
        new = lambda book: book >= SHORT["Matt"] or book == psalms  # noqa: E731
        plan = read_plan(DATA / "side-by-side" / "readings.tsv")
        first, second = self.tracks_of(DATA / "side-by-side" / "readings.tsv", [old, new])
        # As even as chapters and the shared field allow (see make_plans.TRACKS).
        mean = statistics.fmean(first)
        self.assertTrue(all(0.55 * mean <= n <= 1.45 * mean for n in first))
        self.assertLessEqual(statistics.pstdev(first) / mean, 0.18)
        mean = statistics.fmean(second)
        for day, n in enumerate(second):
            share = [p for book, chapters in parts_of(plan[day]) if new(book) for p in chapters]
            if len(share) > 1:
                self.assertLessEqual(n, 1.4 * mean, f"day {day + 1}: {plan[day]}")
        self.assertLessEqual(statistics.pstdev(second) / mean, 0.55)

    def test_committed_files_are_the_generators_output(self):
        self.assertEqual((DATA / "readings.tsv").read_text(encoding="utf-8"),
                         make_plans.tsv(make_plans.whole_bible(TABLE)))
        self.assertEqual((DATA / "side-by-side" / "readings.tsv").read_text(encoding="utf-8"),
                         make_plans.tsv(make_plans.side_by_side(TABLE)))


def edited(plan, changes):
    plan = list(plan)
    for day, reading in changes.items():
        plan[day - 1] = reading
    return plan


class GeneratorRefuses(unittest.TestCase):
    """The check that stands between the generator and the files refuses each fault."""

    def refuses(self, plan, tracks, why):
        with self.assertRaises(make_plans.PlanFault) as caught:
            make_plans.check(plan, TABLE, tracks)
        self.assertIn(why, str(caught.exception))

    def test_faults_in_the_whole_bible_plan(self):
        plan = read_plan(DATA / "readings.tsv")
        make_plans.check(plan, TABLE, make_plans.WHOLE)
        at = plan.index("Amos 7-9; Obad")
        psalm = plan.index("Ps 119") + 1
        after = plan[psalm]
        self.assertEqual((plan[:2], plan[at + 1][:9], after[:7]),
                         (["Gen 1-3", "Gen 4-6"], "Jonah 1-4", "Ps 120-"))
        cases = {
            "hidden book": ({at + 1: "Amos 7-Obad"}, "is not one book's chapters"),
            "book left out": ({at + 1: "Amos 7-9"}, "missing, repeated or out of order"),
            "days swapped": ({1: plan[1], 2: plan[0]}, "missing, repeated or out of order"),
            "full name": ({1: "Genesis 1-3"}, "is not one book's chapters"),
            "no blank": ({at + 1: "Amos 7-9;Obad"}, "is not one book's chapters"),
            "book twice": ({1: "Gen 1; Gen 2-3"}, "twice"),
            "over long": ({at + 1: "Amos 7-9; Obad; Jonah 1",
                           at + 2: plan[at + 1].replace("Jonah 1-", "Jonah 2-")},
                          "longer than 20"),
            "short day": ({1: "Gen 1", 2: "Gen 2-6"}, "outside 0.6 to 1.4"),
            "psalm 119 shared": ({psalm: "Ps 119-120", psalm + 1: after.replace("120", "121")},
                                 "does not have the day"),
        }
        for name, (changes, why) in cases.items():
            with self.subTest(name):
                self.refuses(edited(plan, changes), make_plans.WHOLE, why)
        self.refuses(plan[:-1], make_plans.WHOLE, "365 plan days")
        [lengths] = make_plans.check(plan, TABLE, make_plans.WHOLE)
        spread = statistics.pstdev(lengths) / statistics.fmean(lengths)
        tighter = [("whole Bible", lambda book: True, make_plans.Rule(0.6, 1.4, 0.9 * spread))]
        self.refuses(plan, tighter, "standard deviation")

    def test_faults_in_the_side_by_side_plan(self):
        plan = read_plan(DATA / "side-by-side" / "readings.tsv")
        make_plans.check(plan, TABLE, make_plans.TRACKS)
        first, second = plan[0].split("; ")
        [later] = re.fullmatch(r"(.*); Ps \d+-\d+", plan[1]).groups()
        last = plan[1].rsplit("-", 1)[1]
        self.assertEqual(second, "Ps 1-2")
        cases = {
            "no second reading": ({1: first, 2: f"{later}; Ps 1-{last}"}, "nothing to read"),
            "tracks swapped": ({1: f"{second}; {first}"}, "stand out of order"),
            "no blank": ({1: f"{first};{second}"}, "is not one book's chapters"),
            "short day": ({1: f"Gen 1; {second}", 2: "Gen 2-4; " + plan[1].split("; ")[1]},
                          "outside 0.55 to 1.45"),
        }
        for name, (changes, why) in cases.items():
            with self.subTest(name):
                self.refuses(edited(plan, changes), make_plans.TRACKS, why)


if __name__ == "__main__":
    unittest.main()
