#!/usr/bin/env python3
"""Writes the two reading-plan sources of the sample data, and checks them first.

  readings.tsv               the whole Bible in order, 1,189 chapters over 366 plan days
  side-by-side/readings.tsv  two readings a day: the Old Testament without the Psalms in
                             order, and beside it the Psalms and the New Testament, each in
                             order, the Psalms spread over the whole year

Days are balanced by reading length, the words of each chapter in chapter_counts.tsv (made
by chapter_counts.py). Of the cuts of the chapters into 366 days whose references fit the
20-character field, the generator takes the one of least price: every day within the
bounds of its plan where it can, then the least sum of squared differences of each day's
words (all its readings together) from the mean, plus a small price for every day that
runs from one book into the next. A day never holds a book's last chapter alone before
the next book when the book has more than three chapters ("Mark 16; Luke 1"), and Psalm
119 is the only chapter of its reading. A reference names every book it reads, each by
its one short name ("Gen 1-3", "Obad; Jonah 1-4", "Ps 119", "Jude"), with "; " between
parts, in canonical order within each reading.

A plan is written only when it passes every check: every chapter once and in order on its
strand, every book it reads named, each reference within 20 characters and in that style,
two readings a day in the side-by-side plan, and the rule of its plan (Rule).

Usage: make_plans.py DATA_DIR            (writes the two files)
       make_plans.py --check DATA_DIR    (fails when the files differ from what it makes)
       make_plans.py --report DATA_DIR   (prints the balance of the written files)
"""

import itertools
import re
import statistics
import sys
from pathlib import Path
from typing import NamedTuple, Optional

DAYS = 366
FIELD = 20
SEPARATOR = "; "
WORDS_A_MINUTE = 250
COUNTS = Path(__file__).parent / "chapter_counts.tsv"

# The price of a day that runs from one book into the next, beside the squared difference
# of each day from the mean: enough to keep books apart except where small books must share
# a day (Obadiah, Philemon, 2 and 3 John), not so much that the days grow uneven.
JOIN = 0.14
# How many chapters the side-by-side cut may stand from an even pace, on each reading.
REACH = (20, 6)

# (name, short name, chapters, testament)
BOOKS = [
    ("Genesis", "Gen", 50, "OT"), ("Exodus", "Exod", 40, "OT"), ("Leviticus", "Lev", 27, "OT"),
    ("Numbers", "Num", 36, "OT"), ("Deuteronomy", "Deut", 34, "OT"), ("Joshua", "Josh", 24, "OT"),
    ("Judges", "Judg", 21, "OT"), ("Ruth", "Ruth", 4, "OT"), ("1 Samuel", "1 Sam", 31, "OT"),
    ("2 Samuel", "2 Sam", 24, "OT"), ("1 Kings", "1 Kgs", 22, "OT"), ("2 Kings", "2 Kgs", 25, "OT"),
    ("1 Chronicles", "1 Chr", 29, "OT"), ("2 Chronicles", "2 Chr", 36, "OT"),
    ("Ezra", "Ezra", 10, "OT"), ("Nehemiah", "Neh", 13, "OT"), ("Esther", "Esth", 10, "OT"),
    ("Job", "Job", 42, "OT"), ("Psalms", "Ps", 150, "OT"), ("Proverbs", "Prov", 31, "OT"),
    ("Ecclesiastes", "Eccl", 12, "OT"), ("Song of Songs", "Song", 8, "OT"),
    ("Isaiah", "Isa", 66, "OT"), ("Jeremiah", "Jer", 52, "OT"), ("Lamentations", "Lam", 5, "OT"),
    ("Ezekiel", "Ezek", 48, "OT"), ("Daniel", "Dan", 12, "OT"), ("Hosea", "Hos", 14, "OT"),
    ("Joel", "Joel", 3, "OT"), ("Amos", "Amos", 9, "OT"), ("Obadiah", "Obad", 1, "OT"),
    ("Jonah", "Jonah", 4, "OT"), ("Micah", "Mic", 7, "OT"), ("Nahum", "Nah", 3, "OT"),
    ("Habakkuk", "Hab", 3, "OT"), ("Zephaniah", "Zeph", 3, "OT"), ("Haggai", "Hag", 2, "OT"),
    ("Zechariah", "Zech", 14, "OT"), ("Malachi", "Mal", 4, "OT"),
    ("Matthew", "Matt", 28, "NT"), ("Mark", "Mark", 16, "NT"), ("Luke", "Luke", 24, "NT"),
    ("John", "John", 21, "NT"), ("Acts", "Acts", 28, "NT"), ("Romans", "Rom", 16, "NT"),
    ("1 Corinthians", "1 Cor", 16, "NT"), ("2 Corinthians", "2 Cor", 13, "NT"),
    ("Galatians", "Gal", 6, "NT"), ("Ephesians", "Eph", 6, "NT"), ("Philippians", "Phil", 4, "NT"),
    ("Colossians", "Col", 4, "NT"), ("1 Thessalonians", "1 Thess", 5, "NT"),
    ("2 Thessalonians", "2 Thess", 3, "NT"), ("1 Timothy", "1 Tim", 6, "NT"),
    ("2 Timothy", "2 Tim", 4, "NT"), ("Titus", "Titus", 3, "NT"), ("Philemon", "Phlm", 1, "NT"),
    ("Hebrews", "Heb", 13, "NT"), ("James", "Jas", 5, "NT"), ("1 Peter", "1 Pet", 5, "NT"),
    ("2 Peter", "2 Pet", 3, "NT"), ("1 John", "1 John", 5, "NT"), ("2 John", "2 John", 1, "NT"),
    ("3 John", "3 John", 1, "NT"), ("Jude", "Jude", 1, "NT"), ("Revelation", "Rev", 22, "NT"),
]
PSALMS = 18
# Chapters that are the only chapter of their reading: (book index, chapter).
ALONE = {(PSALMS, 119)}
# A book of more chapters than this keeps its last chapter with the one before it.
SHORT_BOOK = 3


class Rule(NamedTuple):
    """What a plan's days must keep, counting a day's readings together: each day's words
    between `low` and `high` times the mean, the standard deviation at most `spread` times
    the mean, at most `joined` days that run from one book into the next (None: no limit),
    and, when `paced` names a strand, each of its chapters read within `lag` days of the
    day an even pace of chapters through the year reaches the middle of it."""
    low: float
    high: float
    spread: float
    joined: Optional[int] = None
    paced: Optional[int] = None
    lag: float = 0.0


class Plan(NamedTuple):
    """A plan's shape: `strands`, (name, has book), each read once and in canonical order;
    `readings`, for each reading of a day in the order they stand, the strands it draws on;
    and the Rule its days keep."""
    strands: list
    readings: list
    rule: Rule


def old_testament(book):
    return BOOKS[book][3] == "OT" and book != PSALMS


def new_testament(book):
    return BOOKS[book][3] == "NT"


WHOLE = Plan([("whole Bible", lambda book: True)], [("whole Bible", (0,))],
             Rule(0.6, 1.4, 0.13, joined=10))
# The Old Testament, and beside it the Psalms with the New Testament, the two at an even
# pace of chapters through the year: the second reading is mostly one psalm or one New
# Testament chapter, and the first makes up each day's whole.
SIDE_BY_SIDE = Plan([("Old Testament without the Psalms", old_testament),
                     ("Psalms", lambda book: book == PSALMS),
                     ("New Testament", new_testament)],
                    [("Old Testament", (0,)), ("Psalms and New Testament", (1, 2))],
                    Rule(0.6, 1.5, 0.2, paced=1, lag=7.0))


class Chapter(NamedTuple):
    book: int
    chapter: int
    verses: int
    words: int


class PlanFault(Exception):
    """A plan that must not be written."""


def load_counts(path=COUNTS):
    """The facts table as [Chapter] in canonical order; refuses a table that does not hold
    every chapter of the 66 books once, in order, with positive counts."""
    lines = path.read_text(encoding="utf-8").splitlines()
    if not lines or lines[0] != "book\tchapter\tverses\twords":
        raise SystemExit(f"{path}: the header must be book, chapter, verses, words")
    names = {book[0]: index for index, book in enumerate(BOOKS)}
    table = []
    for number, line in enumerate(lines[1:], 2):
        fields = line.split("\t")
        if (len(fields) != 4 or fields[0] not in names
                or not all(f.isdigit() and int(f) > 0 for f in fields[1:])):
            raise SystemExit(f"{path}:{number}: not a book, chapter, verses and words")
        table.append(Chapter(names[fields[0]], *map(int, fields[1:])))
    expected = [(index, c) for index, book in enumerate(BOOKS) for c in range(1, book[2] + 1)]
    if [(c.book, c.chapter) for c in table] != expected:
        raise SystemExit(f"{path}: not every chapter of the 66 books once and in order")
    return table


def part(book, first, last):
    """One book's share of a day: "Gen 1-3", "Ps 23", "Jude"."""
    name = BOOKS[book][1]
    if BOOKS[book][2] == 1:
        return name
    return f"{name} {first}" if first == last else f"{name} {first}-{last}"


def shares(chapters):
    """[(book, [chapter numbers])] of chapters in canonical order, one entry per book."""
    return [(book, [c for _, c in group])
            for book, group in itertools.groupby(sorted(chapters), key=lambda c: c[0])]


def reference(run):
    """One reading's chapters as text, one part per book in canonical order."""
    return SEPARATOR.join(part(book, numbers[0], numbers[-1])
                          for book, numbers in shares((c.book, c.chapter) for c in run))


def joins(chapters, strands):
    """How a day's chapters (book, chapter) run across books: (the number of times a strand
    runs from one book into the next, whether one of them leaves a book of more than
    SHORT_BOOK chapters with only its last chapter on the day)."""
    count, parted = 0, False
    for _, has in strands:
        books = shares(c for c in chapters if has(c[0]))
        count += max(0, len(books) - 1)
        for book, numbers in books[:-1]:
            size = BOOKS[book][2]
            if size > SHORT_BOOK and numbers == [size]:
                parted = True
    return count, parted


def even_days(chapters, by_words=False):
    """For each chapter of a strand, the day an even pace through the year reaches the
    middle of it, counting chapters or, `by_words`, words."""
    sizes = [c.words if by_words else 1 for c in chapters]
    total, before, days = sum(sizes), 0, {}
    for c, size in zip(chapters, sizes):
        days[(c.book, c.chapter)] = (before + size / 2) * DAYS / total
        before += size
    return days


def candidates(chapters, cap, width, strands):
    """For each start, the runs worth a reading: (end, reference width, words, joins). A run
    grows until its words pass `cap` or its reference passes `width`; runs that part a
    book's last chapter from the chapters before it are left out."""
    runs = []
    for i in range(len(chapters)):
        here, words = [], 0
        for j in range(i + 1, len(chapters) + 1):
            if j > i + 1 and ((chapters[i].book, chapters[i].chapter) in ALONE
                              or (chapters[j - 1].book, chapters[j - 1].chapter) in ALONE):
                break
            text = reference(chapters[i:j])
            if len(text) > width:
                break
            words += chapters[j - 1].words
            count, parted = joins([(c.book, c.chapter) for c in chapters[i:j]], strands)
            if not parted:
                here.append((j, len(text), words, count))
            if words > cap:
                break
        runs.append(here)
    return runs


class Weights(NamedTuple):
    """The price of a day: its words outside the bounds of the rule (times the mean)
    squared times `over`, its difference from the mean squared, and `join` for each time
    it runs from one book into the next."""
    over: float
    join: float


def price(ratio, count, rule, weights):
    over = max(0.0, rule.low - ratio) + max(0.0, ratio - rule.high)
    return weights.over * over * over + (ratio - 1.0) ** 2 + weights.join * count


def whole_bible(table, weights=Weights(1e9, JOIN)):
    """The chapters cut into DAYS runs at the least total price: dynamic programming over
    (day, chapters read so far)."""
    rule, n = WHOLE.rule, len(table)
    mean = sum(c.words for c in table) / DAYS
    runs = candidates(table, rule.high * mean, FIELD, WHOLE.strands)
    best = [0.0] + [None] * n
    back = []
    for day in range(DAYS):
        nxt, came = [None] * (n + 1), [0] * (n + 1)
        last = n - (DAYS - day - 1)  # leave a chapter for each later day
        for i in range(day, last):
            if best[i] is None:
                continue
            for j, _, words, count in runs[i]:
                if j > last:
                    break
                value = best[i] + price(words / mean, count, rule, weights)
                if nxt[j] is None or value < nxt[j]:
                    nxt[j], came[j] = value, i
        best = nxt
        back.append(came)
    if best[n] is None:
        raise PlanFault("no cut of the chapters into days fits the field")
    plan, j = [], n
    for day in reversed(range(DAYS)):
        plan.append(reference(table[back[day][j]:j]))
        j = back[day][j]
    return list(reversed(plan))


def side_by_side(table, reach=REACH, weights=Weights(1e9, JOIN)):
    """Both readings cut at once, since they share each day's field and the day's price
    counts them together: dynamic programming over (day, chapters read on each reading),
    each kept within `reach` chapters of an even pace (of words on the first reading, of
    chapters on the second). The second reading takes the Psalms and the New Testament in
    one order, each chapter where an even pace of its strand reaches the middle of it, so
    that the Psalms run through the whole year."""
    rule, strands = SIDE_BY_SIDE.rule, SIDE_BY_SIDE.strands
    first = [c for c in table if strands[0][1](c.book)]
    psalms, new = ([c for c in table if has(c.book)] for _, has in strands[1:])
    pace = {**even_days(psalms), **even_days(new)}
    tracks = [first, sorted(psalms + new, key=lambda c: pace[(c.book, c.chapter)])]
    mean = sum(c.words for c in table) / DAYS
    room = FIELD - len(SEPARATOR)
    runs = [candidates(chapters, rule.high * mean, room, strands) for chapters in tracks]
    pace.update(even_days(first, by_words=True))
    centres = [[sum(pace[(c.book, c.chapter)] <= day for c in chapters)
                for day in range(DAYS + 1)] for chapters in tracks]
    ends = [len(chapters) for chapters in tracks]

    def near(track, day, at):
        return (abs(at - centres[track][day]) <= reach[track]
                and day <= at <= ends[track] - (DAYS - day))

    layer = {(0, 0): 0.0}
    back = []
    for day in range(DAYS):
        nxt, came = {}, {}
        for (a, b), cost in layer.items():
            for ja, wa, words_a, count_a in runs[0][a]:
                if not near(0, day + 1, ja):
                    continue
                for jb, wb, words_b, count_b in runs[1][b]:
                    if wa + wb > room:
                        break
                    if not near(1, day + 1, jb):
                        continue
                    value = cost + price((words_a + words_b) / mean, count_a + count_b,
                                         rule, weights)
                    key = (ja, jb)
                    if key not in nxt or value < nxt[key]:
                        nxt[key] = value
                        came[key] = (a, b)
        if not nxt:
            raise PlanFault(f"no two readings fit the field on day {day + 1}")
        layer = nxt
        back.append(came)
    key = tuple(ends)
    if key not in layer:
        raise PlanFault("the two readings cannot end together on the last day")
    plan = []
    for day in reversed(range(DAYS)):
        a, b = back[day][key]
        plan.append(reference(tracks[0][a:key[0]]) + SEPARATOR
                    + reference(tracks[1][b:key[1]]))
        key = (a, b)
    return list(reversed(plan))


# Reading a written plan back, as a reader would: names and chapters only.

SHORT = {book[1]: index for index, book in enumerate(BOOKS)}
PART = re.compile(r"(.+?)(?: (\d+)(?:-(\d+))?)?")


def read_part(text):
    """The chapters one reference part names, or None when it is not one book's part in
    the plan's style."""
    match = PART.fullmatch(text)
    if not match or match.group(1) not in SHORT:
        return None
    book = SHORT[match.group(1)]
    size = BOOKS[book][2]
    if match.group(2) is None:
        return [(book, 1)] if size == 1 else None
    first = int(match.group(2))
    last = int(match.group(3)) if match.group(3) else first
    if size == 1 or str(first) != match.group(2) or not 1 <= first <= last <= size:
        return None
    if match.group(3) and (first == last or str(last) != match.group(3)):
        return None
    return [(book, c) for c in range(first, last + 1)]


class Measure(NamedTuple):
    """What check() finds in a sound plan: the words of each reading, day by day; the days
    that run from one book into the next; and for a paced strand, how far its chapters
    stand at most from an even pace, in days, and the days of its first and last."""
    words: list
    joined: int
    lag: Optional[float] = None
    span: Optional[tuple] = None


def check(plan, table, shape):
    """Raises PlanFault for a plan that must not be written; gives its Measure otherwise.
    `shape` is the Plan it must have."""
    if len(plan) != DAYS:
        raise PlanFault(f"{len(plan)} plan days, not {DAYS}")
    words = {(c.book, c.chapter): c.words for c in table}
    strands, rule = shape.strands, shape.rule
    strand_of = {book: next(k for k, (_, has) in enumerate(strands) if has(book))
                 for book in range(len(BOOKS))}
    reading_of = {s: k for k, (_, own) in enumerate(shape.readings) for s in own}
    read = [[] for _ in strands]
    daily, day_of, joined = [], {}, 0
    for day, text in enumerate(plan, 1):
        if len(text) > FIELD:
            raise PlanFault(f"day {day}: {text!r} is longer than {FIELD} characters")
        readings = [[] for _ in shape.readings]
        books_seen, at = set(), (0, -1)
        for piece in text.split(SEPARATOR):
            chapters = read_part(piece)
            if chapters is None:
                raise PlanFault(f"day {day}: {piece!r} is not one book's chapters in the "
                                "plan's style (every book read on a day is named on it)")
            book = chapters[0][0]
            if book in books_seen:
                raise PlanFault(f"day {day}: {text!r} names {BOOKS[book][1]} twice")
            books_seen.add(book)
            place = (reading_of[strand_of[book]], book)
            if place < at:
                raise PlanFault(f"day {day}: the parts of {text!r} stand out of order")
            at = place
            readings[place[0]] += chapters
            read[strand_of[book]] += chapters
            day_of.update((c, day) for c in chapters)
        for k, share in enumerate(readings):
            if not share:
                raise PlanFault(f"day {day}: nothing to read from the "
                                f"{shape.readings[k][0]}")
            lone = [c for c in share if c in ALONE]
            if lone and len(share) > 1:
                raise PlanFault(f"day {day}: {part(lone[0][0], lone[0][1], lone[0][1])} "
                                f"does not have its reading of {text!r} to itself")
        count, parted = joins([c for share in readings for c in share], strands)
        if parted:
            raise PlanFault(f"day {day}: {text!r} parts a book's last chapter from the "
                            "chapters before it")
        joined += count > 0
        daily.append([sum(words[c] for c in share) for share in readings])
    for k, (name, has) in enumerate(strands):
        expected = [(c.book, c.chapter) for c in table if has(c.book)]
        if read[k] != expected:
            at = next((i for i, (x, y) in enumerate(zip(read[k], expected)) if x != y),
                      min(len(read[k]), len(expected)))
            raise PlanFault(f"{name}: chapters missing, repeated or out of order from the "
                            f"{at + 1}th on")
    if rule.joined is not None and joined > rule.joined:
        raise PlanFault(f"{joined} days run from one book into the next, "
                        f"more than {rule.joined}")
    lag = span = None
    if rule.paced is not None:
        chapters = [c for c in table if strands[rule.paced][1](c.book)]
        lags = {key: day_of[key] - even for key, even in even_days(chapters).items()}
        worst = max(lags, key=lambda key: abs(lags[key]))
        lag = abs(lags[worst])
        if lag > rule.lag:
            raise PlanFault(f"day {day_of[worst]}: {part(*worst, worst[1])} is read {lag:.1f} "
                            f"days from where an even pace reads it, more than {rule.lag}")
        span = (day_of[(chapters[0].book, chapters[0].chapter)],
                day_of[(chapters[-1].book, chapters[-1].chapter)])
    totals = [sum(day) for day in daily]
    mean = statistics.fmean(totals)
    for day, length in enumerate(totals, 1):
        if not rule.low * mean <= length <= rule.high * mean:
            raise PlanFault(f"day {day}: {length} words, outside {rule.low} to {rule.high} "
                            f"times the mean of {mean:.0f}")
    spread = balance(totals)[3]
    if spread > rule.spread:
        raise PlanFault(f"the standard deviation is {spread:.3f} of the mean, "
                        f"more than {rule.spread}")
    return Measure(daily, joined, lag, span)


def balance(lengths):
    """(mean, shortest / mean, longest / mean, standard deviation / mean)."""
    mean = statistics.fmean(lengths)
    return mean, min(lengths) / mean, max(lengths) / mean, statistics.pstdev(lengths) / mean


def minutes(words):
    return words / WORDS_A_MINUTE


def report(path, shape, measure):
    """The figures of a sound plan, as README.md gives them."""
    totals = [sum(day) for day in measure.words]
    mean, low, high, spread = balance(totals)
    lines = [f"{path}: mean {mean:.0f} words a day ({minutes(mean):.1f} minutes at "
             f"{WORDS_A_MINUTE} words a minute), lightest {low:.3f} of the mean "
             f"({minutes(min(totals)):.1f} minutes), heaviest {high:.3f} "
             f"({minutes(max(totals)):.1f} minutes), standard deviation {spread:.3f} of the "
             f"mean; {measure.joined} days run from one book into the next"]
    if len(shape.readings) > 1:
        for k, (name, _) in enumerate(shape.readings):
            lengths = [day[k] for day in measure.words]
            lines.append(f"{path}: {name}: mean {statistics.fmean(lengths):.0f} words, "
                         f"{min(lengths)} to {max(lengths)}")
    if measure.span:
        lines.append(f"{path}: {shape.strands[shape.rule.paced][0]} from day "
                     f"{measure.span[0]} to day {measure.span[1]}, each chapter within "
                     f"{measure.lag:.1f} days of an even pace")
    return "\n".join(lines)


def tsv(plan):
    return "day\treading\n" + "".join(f"{day}\t{ref}\n" for day, ref in enumerate(plan, 1))


def read_tsv(path):
    """The references of a written plan file, day by day."""
    lines = path.read_text(encoding="utf-8").splitlines()
    if not lines or lines[0] != "day\treading":
        raise PlanFault(f"{path}: the header must be day, reading")
    plan = []
    for number, line in enumerate(lines[1:], 1):
        fields = line.split("\t")
        if len(fields) != 2 or fields[0] != str(number):
            raise PlanFault(f"{path}: line {number + 1} is not plan day {number}")
        plan.append(fields[1])
    return plan


def main(argv):
    modes = {"--check", "--report"}
    mode = argv[1] if len(argv) == 3 and argv[1] in modes else None
    if len(argv) != (3 if mode else 2):
        raise SystemExit(__doc__)
    data = Path(argv[-1])
    table = load_counts()
    plans = {data / "readings.tsv": (whole_bible, WHOLE),
             data / "side-by-side" / "readings.tsv": (side_by_side, SIDE_BY_SIDE)}
    texts = {}
    for path, (make, shape) in plans.items():
        try:
            if mode == "--report":
                print(report(path.relative_to(data), shape, check(read_tsv(path), table, shape)))
                continue
            plan = make(table)
            check(plan, table, shape)
        except PlanFault as fault:
            raise SystemExit(f"{path}: {fault}")
        texts[path] = tsv(plan)
    # Both plans pass before either file is touched.
    for path, text in texts.items():
        if mode == "--check":
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                raise SystemExit(f"{path} is not what the generator makes")
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
