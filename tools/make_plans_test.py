#!/usr/bin/env python3
"""Checks the per-chapter facts table, the committed reading plans as a reader would take
them (every chapter once and in order, every book named, one style, 20 characters, balanced
days, books kept whole, the Psalms through the year), that the generator refuses each kind
of faulty plan, and that the files are what it makes.

Usage: make_plans_test.py DATA_DIR
"""

import itertools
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
VERSES = {(c.book, c.chapter): c.verses for c in TABLE}
SHORT = {abbreviation: index for index, (_, abbreviation, _, _) in enumerate(make_plans.BOOKS)}
PSALM_119 = (SHORT["Ps"], 119)
PSALMS = SHORT["Ps"]
EVERY = lambda book: True  # noqa: E731
OLD = lambda book: book < SHORT["Matt"] and book != PSALMS  # noqa: E731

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
    name with a chapter or a chapter range, or the bare name of a one-chapter book; a part
    of a chapter ("Ps 119:1-88") is its chapter as (chapter, first verse, last verse)."""
    result = []
    for part in reading.split("; "):
        number = r"([1-9]\d*)"
        match = re.fullmatch(rf"(\d? ?[A-Z][a-z]+)(?: {number}(?:-{number}|:{number}-{number})?)?",
                             part)
        assert match and match.group(1) in SHORT, f"{reading!r}: {part!r} is no book's part"
        book = SHORT[match.group(1)]
        size = make_plans.BOOKS[book][2]
        if match.group(2) is None:
            assert size == 1, f"{reading!r}: {part!r} names no chapter"
            result.append((book, [1]))
            continue
        first = int(match.group(2))
        if match.group(4):
            verses = int(match.group(4)), int(match.group(5))
            assert first <= size and verses[0] < verses[1] <= VERSES[(book, first)], part
            result.append((book, [(first, *verses)]))
            continue
        last = int(match.group(3) or first)
        assert size > 1 and first <= last <= size, f"{reading!r}: {part!r}"
        assert match.group(3) is None or first < last, f"{reading!r}: {part!r}"
        result.append((book, list(range(first, last + 1))))
    return result


def whole_chapters(read):
    """Chapters read as (book, chapter) or (book, (chapter, first, last)), in the order
    read, with the parts of a chapter joined back into it: each chapter read in parts must
    be read in them one after the other from its first verse to its last."""
    result, parts = [], []
    for book, chapter in read:
        if isinstance(chapter, tuple):
            number, first, last = chapter
            expected = parts[-1][2] + 1 if parts else 1
            assert first == expected, f"{book} {number}: verse {first} after {expected - 1}"
            parts.append(chapter)
            if last == VERSES[(book, number)]:
                result.append((book, number))
                parts = []
            continue
        assert not parts, f"{book} {parts[0][0]} read only in part"
        result.append((book, chapter))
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


def written(chapters):
    """(book, chapter) pairs in canonical order as one reading in the plan's style."""
    return "; ".join(make_plans.part(book, group[0][1], group[-1][1])
                     for book, group in ((book, list(group)) for book, group
                                         in itertools.groupby(chapters, key=lambda c: c[0])))


def ends_a_book(reading, following):
    """Whether a day reads the last two or more chapters of one book of more than three,
    and the day after begins the next."""
    parts = parts_of(reading)
    book, chapters = parts[0]
    size = make_plans.BOOKS[book][2]
    return (len(parts) == 1 and size > 3 and chapters[-2:] == [size - 1, size]
            and parts_of(following)[0][1][0] == 1)


def moved(plan, day, forward, has=EVERY):
    """The plan with one chapter of the first reading (the books `has` picks) carried over
    the end of plan day `day`: its last chapter onto the next day, or, not `forward`, the
    next day's first chapter back onto it."""
    plan = list(plan)
    halves = []
    for text in plan[day - 1:day + 1]:
        pieces = text.split("; ")
        mine = [p for p in pieces if has(parts_of(p)[0][0])]
        halves.append(([(book, c) for p in mine for book, cs in parts_of(p) for c in cs],
                       pieces[len(mine):]))
    (here, rest_here), (there, rest_there) = halves
    if forward:
        here, there = here[:-1], here[-1:] + there
    else:
        here, there = here + there[:1], there[1:]
    plan[day - 1] = "; ".join([written(here)] + rest_here)
    plan[day] = "; ".join([written(there)] + rest_there)
    return plan


def words_of(key):
    """A chapter's words, or a part's share of them by its verses."""
    book, chapter = key
    if isinstance(chapter, tuple):
        number, first, last = chapter
        return WORDS[(book, number)] * (last - first + 1) / VERSES[(book, number)]
    return WORDS[key]


def book_words(has):
    words = {}
    for c in TABLE:
        if has(c.book):
            words[c.book] = words.get(c.book, 0) + c.words
    return words


class CommittedPlans(unittest.TestCase):
    """The shipped files, measured the way a reader meets them."""

    def days_of(self, path, readings):
        """Each day's chapters, reading by reading (`readings` picks each one's books), with
        the checks every plan shares."""
        days = []
        for day, reading in enumerate(read_plan(path), 1):
            self.assertLessEqual(len(reading), 20, f"day {day}: {reading}")
            self.assertNotRegex(reading, r";(?! )|  |^ | $", f"day {day}: {reading}")
            parts = parts_of(reading)
            books = [book for book, _ in parts]
            self.assertEqual(len(books), len(set(books)), f"day {day}: {reading}")
            owners = [next(k for k, has in enumerate(readings) if has(book)) for book in books]
            self.assertEqual(owners, sorted(owners), f"day {day}: readings out of order")
            shares = []
            for k, has in enumerate(readings):
                share = [(book, c) for book, chapters in parts for c in chapters if has(book)]
                self.assertTrue(share, f"day {day}: no reading {k + 1}: {reading}")
                if any(key == PSALM_119 or key[0] == PSALMS and isinstance(key[1], tuple)
                       for key in share):
                    self.assertEqual(len(share), 1, f"day {day}: {reading}")
                shares.append(share)
            days.append(shares)
        return days

    def assert_in_order(self, days, strands):
        """Each strand (its books) read once and in canonical order."""
        for name, has in strands.items():
            read = [c for shares in days for share in shares for c in share if has(c[0])]
            self.assertEqual(whole_chapters(read),
                             [(c.book, c.chapter) for c in TABLE if has(c.book)],
                             f"{name}: not every chapter once and in order")

    def assert_first_and_last_chapters_kept(self, plan, strands):
        """No day leaves a book of more than three chapters with only its last chapter
        before the next book of its strand ("Mark 16; Luke 1"), or only its first after the
        book before ("Jude; Rev 1")."""
        for day, reading in enumerate(plan, 1):
            for has in strands.values():
                parts = [(book, chapters) for book, chapters in parts_of(reading) if has(book)]
                for k, (book, chapters) in enumerate(parts):
                    size = make_plans.BOOKS[book][2]
                    if k < len(parts) - 1:
                        self.assertFalse(size > 3 and chapters == [size], f"day {day}: {reading}")
                    if k > 0:
                        self.assertFalse(size > 3 and chapters == [1], f"day {day}: {reading}")

    def assert_books_on_one_day(self, days, books):
        """Each of `books` read all on one day."""
        on = {}
        for day, shares in enumerate(days, 1):
            for share in shares:
                for book, _ in share:
                    on.setdefault(book, set()).add(day)
        for book in books:
            self.assertEqual(len(on[book]), 1, f"{make_plans.BOOKS[book][0]}: days {on[book]}")

    def lengths(self, days, reading=None):
        return [sum(words_of(c) for k, share in enumerate(shares) for c in share
                    if reading in (None, k)) for shares in days]

    def assert_balanced(self, days, low, high, spread):
        lengths = self.lengths(days)
        mean = statistics.fmean(lengths)
        self.assertTrue(all(low * mean <= n <= high * mean for n in lengths),
                        (min(lengths) / mean, max(lengths) / mean))
        self.assertLessEqual(statistics.pstdev(lengths) / mean, spread)

    def test_whole_bible(self):
        plan = read_plan(DATA / "readings.tsv")
        days = self.days_of(DATA / "readings.tsv", [EVERY])
        self.assert_in_order(days, {"whole Bible": EVERY})
        self.assert_first_and_last_chapters_kept(plan, {"whole Bible": EVERY})
        joined = [reading for reading in plan if len(parts_of(reading)) > 1]
        self.assertLessEqual(len(joined), 10, joined)
        # A book that fits one day (Zephaniah, 1 Timothy, 2 Thessalonians) is read on one.
        lengths = self.lengths(days)
        mean = statistics.fmean(lengths)
        fits = [book for book, words in book_words(EVERY).items() if words <= 1.4 * mean]
        self.assertIn(SHORT["Zeph"], fits)
        self.assertIn(SHORT["1 Tim"], fits)
        self.assert_books_on_one_day(days, fits)
        # The days it leaves below 0.6 of the mean are short books read whole, which no day
        # beside them can take within 20 characters: 2 Thessalonians; 2 and 3 John with Jude.
        self.assert_balanced(days, 0.45, 1.4, 0.135)
        light = [reading for reading, n in zip(plan, lengths) if n < 0.6 * mean]
        self.assertEqual(light, ["2 Thess 1-3", "2 John; 3 John; Jude"])

    def test_side_by_side(self):
        path = DATA / "side-by-side" / "readings.tsv"
        plan = read_plan(path)
        days = self.days_of(path, [OLD, lambda book: not OLD(book)])
        strands = {"Old Testament": OLD, "Psalms": lambda book: book == PSALMS,
                   "New Testament": lambda book: book >= SHORT["Matt"]}
        self.assert_in_order(days, strands)
        # The day's readings together; each half of Psalm 119 needs a light day beside it.
        self.assert_balanced(days, 0.6, 1.5, 0.2)
        self.assert_first_and_last_chapters_kept(plan, strands)
        # Each Old Testament book of four chapters or fewer (Ruth, Joel, Obadiah, Jonah,
        # Nahum, Habakkuk, Zephaniah, Haggai, Malachi) on one day.
        short = [book for book in book_words(OLD) if make_plans.BOOKS[book][2] <= 4]
        self.assertEqual(len(short), 9)
        self.assert_books_on_one_day(days, short)
        # The first reading on its own: never below 0.4 of its mean (Deut 34 is 320 words).
        first = self.lengths(days, 0)
        self.assertGreaterEqual(min(first), 0.4 * statistics.fmean(first),
                                plan[first.index(min(first))])
        # The second: a psalm of fewer than 110 words (Ps 117 has 33) never stands alone.
        for day, shares in enumerate(days, 1):
            if len(shares[1]) == 1 and shares[1][0][0] == PSALMS:
                self.assertGreaterEqual(words_of(shares[1][0]), 110, f"day {day}: {plan[day - 1]}")
        # Psalm n is read within a week of the day an even pace through the year reaches it.
        for day, shares in enumerate(days, 1):
            for book, psalm in shares[1]:
                if book == PSALMS:
                    psalm = psalm[0] if isinstance(psalm, tuple) else psalm
                    self.assertLessEqual(abs(day - (psalm - 0.5) * 366 / 150), 7,
                                         f"day {day}: Ps {psalm}")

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

    def refuses(self, plan, shape, why):
        with self.assertRaises(make_plans.PlanFault) as caught:
            make_plans.check(plan, TABLE, shape)
        self.assertRegex(str(caught.exception), why)

    def tighter(self, shape, **rule):
        return shape._replace(rule=shape.rule._replace(**rule))

    def test_faults_in_the_whole_bible_plan(self):
        plan = read_plan(DATA / "readings.tsv")
        shape = make_plans.WHOLE
        measure = make_plans.check(plan, TABLE, shape)
        at = plan.index("Obad; Jonah 1-4") + 1
        psalm = plan.index("Ps 119") + 1
        after = plan[psalm]
        self.assertEqual((plan[at][:6], after[:7]), ("Mic 1-", "Ps 120-"))
        # Moving the last chapter of a book on to the day the next book begins parts it;
        # moving the next book's first chapter back joins one more day across books.
        ends = next(day for day, pair in enumerate(zip(plan, plan[1:]), 1)
                    if ends_a_book(*pair))
        short = moved(moved(plan, 1, True), 1, True)
        self.assertEqual(short[0], "Gen 1")
        zeph = plan.index("Zeph 1-3; Hag 1-2") + 1
        letters = plan.index("2 John; 3 John; Jude") + 1
        cases = {
            "hidden book": (edited(plan, {at: "Obad-Jonah 4"}), "is not one book's chapters"),
            "book left out": (edited(plan, {at: "Jonah 1-4"}), "missing, repeated or out of"),
            "days swapped": (edited(plan, {1: plan[1], 2: plan[0]}), "missing, repeated or"),
            "full name": (edited(plan, {1: "Genesis 1-3"}), "is not one book's chapters"),
            "no blank": (edited(plan, {at: "Obad;Jonah 1-4"}), "is not one book's chapters"),
            "book twice": (edited(plan, {1: "Gen 1; Gen 2-3"}), "twice"),
            "over long": (edited(plan, {at: "Obad; Jonah 1-4; Mic 1",
                                        at + 1: plan[at].replace("Mic 1-", "Mic 2-")}),
                          "longer than 20"),
            "psalm 119 shared": (edited(plan, {psalm: "Ps 119-120",
                                               psalm + 1: after.replace("120", "121")}),
                                 "does not have its reading"),
            "last chapter parted": (moved(plan, ends, True), "parts a book's last chapter"),
            "first chapter parted": (moved(plan, ends, False), "parts a book's first chapter"),
            # "Hab 1-3; Zeph 1", then "Zeph 2-3; Hag 1-2".
            "book that fits a day split": (moved(plan, zeph - 1, False),
                                           "Zephaniah is read on days 278 to 279"),
            # "2 John; 3 John", then "Jude; Rev 1-3": whole books, but too light even so.
            "short books too light": (moved(plan, letters, True),
                                      rf"day {letters}: 592 words, outside 0.45 to 1.4"),
            "short day": (short, r"day 1: \d+ words, outside 0.6 to 1.4"),
            "365 days": (plan[:-1], "365 plan days"),
        }
        for name, (faulty, why) in cases.items():
            with self.subTest(name):
                self.refuses(faulty, shape, why)
        self.refuses(plan, self.tighter(shape, joined=measure.joined - 1),
                     f"{measure.joined} days run from one book into the next")
        lengths = [sum(day) for day in measure.words]
        spread = statistics.pstdev(lengths) / statistics.fmean(lengths)
        self.refuses(plan, self.tighter(shape, spread=0.9 * spread), "standard deviation")

    def test_faults_in_the_side_by_side_plan(self):
        plan = read_plan(DATA / "side-by-side" / "readings.tsv")
        shape = make_plans.SIDE_BY_SIDE
        measure = make_plans.check(plan, TABLE, shape)
        first, second = plan[0].split("; ")
        words = [sum(words_of((book, c)) for book, chapters in parts_of(reading) for c in chapters
                     if not OLD(book)) for reading in plan]
        # The second readings of two days swapped, a psalm for a New Testament chapter, so
        # that one day grows too heavy.
        mean = statistics.fmean(sum(day) for day in measure.words)

        def swapped(day):
            (a, b), (c, d) = (plan[k].split("; ", 1) for k in (day - 1, day))
            return edited(plan, {day: f"{a}; {d}", day + 1: f"{c}; {b}"})

        heavy = next(day for day in range(1, 366)
                     if plan[day - 1].count(";") == plan[day].count(";") == 1
                     and ("; Ps " in plan[day - 1]) != ("; Ps " in plan[day])
                     and measure.words[day - 1][0] + words[day] > 1.5 * mean)
        # "Ezek 16; Ps 133-134" with Psalm 134 carried on to the next day: Psalm 133 alone.
        pair = next(day for day, reading in enumerate(plan, 1) if reading.endswith("; Ps 133-134"))
        ot, rest = plan[pair].split("; ", 1)
        lone = edited(plan, {pair: plan[pair - 1].replace("133-134", "133"),
                             pair + 1: f"{ot}; Ps 134; {rest}"})
        half = next(day for day, reading in enumerate(plan, 1) if reading.endswith("; Ps 119:1-88"))
        cases = {
            "no second reading": (edited(plan, {1: first}), "nothing to read"),
            "half of Psalm 119 short": (edited(plan, {half: plan[half - 1].replace("88", "80")}),
                                        "Psalms: chapters missing, repeated or out of order"),
            "Psalm 119 whole beside": (edited(plan, {half: plan[half - 1].replace(":1-88", "")}),
                                       "Psalms: chapters missing, repeated or out of order"),
            "readings swapped": (edited(plan, {1: f"{second}; {first}"}), "stand out of order"),
            "no blank": (edited(plan, {1: f"{first};{second}"}), "is not one book's chapters"),
            "too heavy": (swapped(heavy), rf"day {heavy}: \d+ words, outside 0.6 to 1.5"),
            "short psalm alone": (lone, rf"day {pair}: Ps 133 stands alone .* fewer than 110"),
        }
        for name, (faulty, why) in cases.items():
            with self.subTest(name):
                self.refuses(faulty, shape, why)
        self.refuses(plan, self.tighter(shape, lag=0.9 * measure.lag), "from where an even pace")
        lightest = min(day[0] for day in measure.words)
        own = statistics.fmean(day[0] for day in measure.words)
        self.refuses(plan, self.tighter(shape, floors=(1.01 * lightest / own, 0.0)),
                     rf"the Old Testament reading has {lightest} words, less than")
        # Lamentations, of five chapters, is read over two days.
        self.refuses(plan, shape._replace(whole=lambda book, share: OLD(book)
                                          and make_plans.BOOKS[book][2] <= 5),
                     "Lamentations is read on days")


if __name__ == "__main__":
    unittest.main()
