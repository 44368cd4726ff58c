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
words (all its readings together) from the mean, and side by side of each reading's words
from its own mean, plus a small price for every day that runs from one book into the
next. A day never holds a book's last chapter alone before the next book, nor its first
alone after the book before, when the book has more than three chapters ("Mark 16; Luke
1", "Jude; Rev 1"); the short books each plan names are read on one day; and Psalm 119, or
each half of it side by side, is the only chapter of its reading. A reference names every
book it reads, each by its one short name ("Gen 1-3", "Obad; Jonah 1-4", "Ps 119", "Jude",
"Ps 119:1-88" for a half), with "; " between parts, in canonical order within each
reading.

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
from typing import Callable, NamedTuple, Optional

DAYS = 366
FIELD = 20
SEPARATOR = "; "
WORDS_A_MINUTE = 250
COUNTS = Path(__file__).parent / "chapter_counts.tsv"

# The price of a day that runs from one book into the next, beside the squared difference
# of each day from the mean: enough to keep books apart except where small books must share
# a day (Obadiah, Philemon, 2 and 3 John), not so much that the days grow uneven.
JOIN = 0.05
# How many chapters the side-by-side cut may stand from an even pace, on each reading.
REACH = (20, 6)
# The price of each side-by-side reading's own difference from its mean, beside the day's.
OWN = (0.1, 0.05)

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
# A book of more chapters than this keeps its first chapter with the one after it and its
# last with the one before it.
SHORT_BOOK = 3


class Rule(NamedTuple):
    """What a plan's days must keep, counting a day's readings together: each day's words
    between `low` and `high` times the mean (down to `whole_low` on a day that reads only
    whole books), the standard deviation at most `spread` times the mean, at most `joined`
    days that run from one book into the next (None: no limit), and, when `paced` names a
    strand, each of its chapters read within `lag` days of the day an even pace of chapters
    through the year reaches the middle of it. Each reading k on its own reads at least
    `floors[k]` times its own mean, and a psalm of fewer than `paired` words never stands
    alone as a reading."""
    low: float
    high: float
    spread: float
    joined: Optional[int] = None
    paced: Optional[int] = None
    lag: float = 0.0
    whole_low: Optional[float] = None
    floors: tuple = ()
    paired: int = 0


class Plan(NamedTuple):
    """A plan's shape: `strands`, (name, has book), each read once and in canonical order;
    `readings`, for each reading of a day in the order they stand, the strands it draws on;
    the Rule its days keep; `whole`, (book, its words over the mean day) -> whether the book
    is read on one day; and `parts`, the chapters read in parts, (book, chapter) -> the
    (first verse, last verse) of each part."""
    strands: list
    readings: list
    rule: Rule
    whole: Callable = lambda book, share: False
    parts: dict = {}


def old_testament(book):
    return BOOKS[book][3] == "OT" and book != PSALMS


def new_testament(book):
    return BOOKS[book][3] == "NT"


# A book that fits one day is read on one day. The short letters 2 Thessalonians and 2 John,
# 3 John and Jude then make days of their own below the plan's bounds: no neighbour can take
# them within the 20 characters ("2 Thess 1-3; 1 Tim 1-6" is 22) or the upper bound.
WHOLE = Plan([("whole Bible", lambda book: True)], [("whole Bible", (0,))],
             Rule(0.6, 1.4, 0.135, joined=10, whole_low=0.45),
             whole=lambda book, share: share <= 1.4)
# The Old Testament, and beside it the Psalms with the New Testament, the two at an even
# pace of chapters through the year: the second reading is mostly a psalm or two or one New
# Testament chapter, and the first makes up each day's whole. Each reading is kept even on
# its own too: the first never below 0.4 of its mean, a short psalm never alone, and Psalm
# 119, four times the second reading's mean, in two halves of eleven of its stanzas each.
SIDE_BY_SIDE = Plan([("Old Testament without the Psalms", old_testament),
                     ("Psalms", lambda book: book == PSALMS),
                     ("New Testament", new_testament)],
                    [("Old Testament", (0,)), ("Psalms and New Testament", (1, 2))],
                    Rule(0.6, 1.5, 0.2, paced=1, lag=7.0, floors=(0.4, 0.0), paired=110),
                    whole=lambda book, share: old_testament(book) and BOOKS[book][2] <= 4,
                    parts={(PSALMS, 119): ((1, 88), (89, 176))})


class Chapter(NamedTuple):
    """A chapter, or with `part` (first verse, last verse) the part of one that a plan reads
    on its own day; a part's words are the chapter's shared out by verses."""
    book: int
    chapter: int
    verses: int
    words: int
    part: Optional[tuple] = None

    @property
    def key(self):
        """(book, chapter), or (book, chapter, first verse, last verse) for a part."""
        return (self.book, self.chapter) + (self.part or ())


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


def units(table, shape):
    """The table's chapters as a plan reads them: each chapter `shape.parts` names in its
    parts, the words shared out by verses (the table counts only whole chapters)."""
    result = []
    for c in table:
        parts = shape.parts.get((c.book, c.chapter))
        if not parts:
            result.append(c)
            continue
        bounds = [verse for part in parts for verse in part]
        assert bounds[0] == 1 and bounds[-1] == c.verses and all(
            a + 1 == b for a, b in zip(bounds[1:-1:2], bounds[2::2])), parts
        done = 0
        for first, last in parts:
            upto = round(c.words * last / c.verses)
            result.append(c._replace(verses=last - first + 1, words=upto - done,
                                     part=(first, last)))
            done = upto
    return result


def part(book, first, last):
    """One book's share of a day: "Gen 1-3", "Ps 23", "Jude"."""
    name = BOOKS[book][1]
    if BOOKS[book][2] == 1:
        return name
    return f"{name} {first}" if first == last else f"{name} {first}-{last}"


def shares(keys):
    """[(book, [chapter numbers])] of chapters (their keys) in canonical order, one entry per
    book."""
    return [(book, [key[1] for key in group])
            for book, group in itertools.groupby(sorted(keys), key=lambda key: key[0])]


def reference(run):
    """One reading's chapters as text, one part per book in canonical order; a part of a
    chapter, always alone in its reading, as "Ps 119:1-88"."""
    if len(run) == 1 and run[0].part:
        return f"{BOOKS[run[0].book][1]} {run[0].chapter}:{run[0].part[0]}-{run[0].part[1]}"
    return SEPARATOR.join(part(book, numbers[0], numbers[-1])
                          for book, numbers in shares(c.key for c in run))


def joins(keys, strands):
    """How a day's chapters (their keys) run across books: (the number of times a strand
    runs from one book into the next, and what a book of more than SHORT_BOOK chapters is
    left with on the day when only its first chapter follows the book before ("first") or
    only its last comes before the next ("last"), or None)."""
    count, parted = 0, None
    for _, has in strands:
        books = shares(key for key in keys if has(key[0]))
        count += max(0, len(books) - 1)
        for k, (book, numbers) in enumerate(books):
            size = BOOKS[book][2]
            if size <= SHORT_BOOK or len(books) == 1:
                continue
            if k < len(books) - 1 and numbers == [size]:
                parted = "last"
            if k > 0 and numbers == [1]:
                parted = "first"
    return count, parted


def whole_books(table, shape):
    """The books `shape` reads on one day each."""
    mean = sum(c.words for c in table) / DAYS
    words = {}
    for c in table:
        words[c.book] = words.get(c.book, 0) + c.words
    return {book for book, total in words.items() if shape.whole(book, total / mean)}


def even_days(chapters, by_words=False):
    """For each chapter of a strand (by its key), the day an even pace through the year
    reaches the middle of it, counting chapters or, `by_words`, words."""
    sizes = [c.words if by_words else 1 for c in chapters]
    total, before, days = sum(sizes), 0, {}
    for c, size in zip(chapters, sizes):
        days[c.key] = (before + size / 2) * DAYS / total
        before += size
    return days


class Run(NamedTuple):
    """A reading worth a day: the chapters up to `end`, its reference's `width`, its
    `words`, how often it runs from one book into the next, and whether it reads only
    whole books."""
    end: int
    width: int
    words: int
    joins: int
    complete: bool


def candidates(chapters, cap, width, shape, whole, least=0, paired=0):
    """For each start, the runs worth a reading ([Run]). A run grows until its words pass
    `cap` or its reference passes `width`; runs of fewer than `least` words, a lone psalm of
    fewer than `paired`, and runs that part a book's first or last chapter from the rest or
    a book of `whole` (read on one day) are left out."""
    sizes = {}
    for c in chapters:
        sizes[c.book] = sizes.get(c.book, 0) + 1
    runs = []
    for i in range(len(chapters)):
        here, words = [], 0
        for j in range(i + 1, len(chapters) + 1):
            if j > i + 1 and (chapters[i].key[:2] in ALONE
                              or chapters[j - 1].key[:2] in ALONE):
                break
            text = reference(chapters[i:j])
            if len(text) > width:
                break
            words += chapters[j - 1].words
            keys = [c.key for c in chapters[i:j]]
            count, parted = joins(keys, shape.strands)
            books = shares(keys)
            complete = all(len(numbers) == sizes[book] for book, numbers in books)
            lone_psalm = j == i + 1 and chapters[i].book == PSALMS and words < paired
            if (not parted and words >= least and not lone_psalm
                    and all(len(numbers) == sizes[book] for book, numbers in books
                            if book in whole)):
                here.append(Run(j, len(text), words, count, complete))
            if words > cap:
                break
        runs.append(here)
    return runs


class Weights(NamedTuple):
    """The price of a day: its words outside the bounds of the rule (times the mean)
    squared times `over`, its difference from the mean squared, `join` for each time it
    runs from one book into the next, and for each reading k its difference from its own
    mean squared times `readings[k]`."""
    over: float
    join: float
    readings: tuple = ()


def price(ratio, count, rule, weights, complete=False, shares=()):
    low = rule.whole_low if complete and rule.whole_low is not None else rule.low
    over = max(0.0, low - ratio) + max(0.0, ratio - rule.high)
    own = sum(w * (share - 1.0) ** 2 for w, share in zip(weights.readings, shares))
    return weights.over * over * over + (ratio - 1.0) ** 2 + weights.join * count + own


def whole_bible(table, weights=Weights(1e9, JOIN)):
    """The chapters cut into DAYS runs at the least total price: dynamic programming over
    (day, chapters read so far)."""
    rule, n = WHOLE.rule, len(table)
    mean = sum(c.words for c in table) / DAYS
    runs = candidates(table, rule.high * mean, FIELD, WHOLE, whole_books(table, WHOLE))
    best = [0.0] + [None] * n
    back = []
    for day in range(DAYS):
        nxt, came = [None] * (n + 1), [0] * (n + 1)
        last = n - (DAYS - day - 1)  # leave a chapter for each later day
        for i in range(day, last):
            if best[i] is None:
                continue
            for run in runs[i]:
                if run.end > last:
                    break
                value = best[i] + price(run.words / mean, run.joins, rule, weights,
                                        run.complete)
                if nxt[run.end] is None or value < nxt[run.end]:
                    nxt[run.end], came[run.end] = value, i
        best = nxt
        back.append(came)
    if best[n] is None:
        raise PlanFault("no cut of the chapters into days fits the field")
    plan, j = [], n
    for day in reversed(range(DAYS)):
        plan.append(reference(table[back[day][j]:j]))
        j = back[day][j]
    return list(reversed(plan))


def side_by_side(table, reach=REACH, weights=Weights(1e9, JOIN, OWN)):
    """Both readings cut at once, since they share each day's field and the day's price
    counts them together: dynamic programming over (day, chapters read on each reading),
    each kept within `reach` chapters of an even pace (of words on the first reading, of
    chapters on the second). The second reading takes the Psalms and the New Testament in
    one order, each chapter where an even pace of its strand reaches the middle of it, so
    that the Psalms run through the whole year."""
    shape = SIDE_BY_SIDE
    rule, strands = shape.rule, shape.strands
    whole = whole_books(table, shape)
    table = units(table, shape)
    first = [c for c in table if strands[0][1](c.book)]
    psalms, new = ([c for c in table if has(c.book)] for _, has in strands[1:])
    pace = {**even_days(psalms), **even_days(new)}
    order = dict(pace)
    # A psalm too short to stand alone is read with the psalm before it (after Psalm 119,
    # with the one after), and may be with the one after it too: the psalms of each such
    # group stand together in the second reading's order, at the pace of the first, so that any
    # two of them can be one reading within the field ("Ps 116-117", "Ps 117-118").
    groups = []
    for k, c in enumerate(psalms):
        if c.words >= rule.paired:
            continue
        if k > 0 and psalms[k - 1].key[:2] not in ALONE:
            if groups and groups[-1][-1] == k - 1:
                groups[-1].append(k)
            else:
                groups.append([k - 1, k])
        else:
            groups.append([k, k + 1])
    for group in groups:
        after = group[-1] + 1
        if (psalms[group[-1]].words < rule.paired and after < len(psalms)
                and not any(after in other for other in groups)):
            group.append(after)
        for n, k in enumerate(group):
            order[psalms[k].key] = pace[psalms[group[0]].key] + n * 1e-6
    tracks = [first, sorted(psalms + new, key=lambda c: order[c.key])]
    mean = sum(c.words for c in table) / DAYS
    means = [sum(c.words for c in chapters) / DAYS for chapters in tracks]
    room = FIELD - len(SEPARATOR)
    runs = [candidates(chapters, rule.high * mean, room, shape, whole, floor * own, rule.paired)
            for chapters, floor, own in zip(tracks, rule.floors, means)]
    # The days a run of the second reading may stand on, so that every psalm in it is
    # read within the rule's lag of its even pace.
    window = [[(max((pace[c.key] - rule.lag for c in tracks[1][b:run.end] if c.book == PSALMS),
                    default=0.0),
                min((pace[c.key] + rule.lag for c in tracks[1][b:run.end] if c.book == PSALMS),
                    default=DAYS + 1.0)) for run in here] for b, here in enumerate(runs[1])]
    pace.update(even_days(first, by_words=True))
    centres = [[sum(pace[c.key] <= day for c in chapters)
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
            for ra in runs[0][a]:
                if not near(0, day + 1, ra.end):
                    continue
                for rb, (earliest, latest) in zip(runs[1][b], window[b]):
                    if ra.width + rb.width > room:
                        break
                    if not near(1, day + 1, rb.end) or not earliest <= day + 1 <= latest:
                        continue
                    value = cost + price((ra.words + rb.words) / mean, ra.joins + rb.joins,
                                         rule, weights, ra.complete and rb.complete,
                                         (ra.words / means[0], rb.words / means[1]))
                    key = (ra.end, rb.end)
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
PART = re.compile(r"(.+?)(?: (\d+)(?:-(\d+)|:(\d+)-(\d+))?)?")


def read_part(text):
    """The chapters (their keys) one reference part names, or None when it is not one
    book's part in the plan's style."""
    match = PART.fullmatch(text)
    if not match or match.group(1) not in SHORT:
        return None
    book = SHORT[match.group(1)]
    size = BOOKS[book][2]
    if match.group(2) is None:
        return [(book, 1)] if size == 1 else None
    numbers = [n for n in match.groups()[1:] if n is not None]
    if size == 1 or any(str(int(n)) != n or int(n) < 1 for n in numbers):
        return None
    first = int(match.group(2))
    if match.group(4):
        verses = (int(match.group(4)), int(match.group(5)))
        return [(book, first, *verses)] if first <= size and verses[0] < verses[1] else None
    last = int(match.group(3)) if match.group(3) else first
    if not first <= last <= size or (match.group(3) and first == last):
        return None
    return [(book, c) for c in range(first, last + 1)]


def named(key):
    """A chapter or a part of one by its key: "Ps 23", "Ps 119:1-88"."""
    if len(key) > 2:
        return f"{BOOKS[key[0]][1]} {key[1]}:{key[2]}-{key[3]}"
    return part(key[0], key[1], key[1])


class Measure(NamedTuple):
    """What check() finds in a sound plan: the words of each reading, day by day; the days
    that run from one book into the next; for a paced strand, how far its chapters stand at
    most from an even pace, in days, and the days of its first and last; and the days on
    which a reading is one psalm alone."""
    words: list
    joined: int
    lag: Optional[float] = None
    span: Optional[tuple] = None
    lone_psalms: int = 0


def check(plan, table, shape):
    """Raises PlanFault for a plan that must not be written; gives its Measure otherwise.
    `shape` is the Plan it must have."""
    if len(plan) != DAYS:
        raise PlanFault(f"{len(plan)} plan days, not {DAYS}")
    whole = whole_books(table, shape)
    table = units(table, shape)
    words = {c.key: c.words for c in table}
    strands, rule = shape.strands, shape.rule
    strand_of = {book: next(k for k, (_, has) in enumerate(strands) if has(book))
                 for book in range(len(BOOKS))}
    reading_of = {s: k for k, (_, own) in enumerate(shape.readings) for s in own}
    read = [[] for _ in strands]
    daily, day_of, joined, complete, lone_psalms = [], {}, 0, [], 0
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
            lone = [c for c in share if c[:2] in ALONE]
            if lone and len(share) > 1:
                raise PlanFault(f"day {day}: {named(lone[0])} does not have its reading of "
                                f"{text!r} to itself")
            if len(share) == 1 and share[0][0] == PSALMS:
                lone_psalms += 1
                if words.get(share[0], rule.paired) < rule.paired:
                    raise PlanFault(f"day {day}: {named(share[0])} stands alone as the "
                                    f"{shape.readings[k][0]} reading, with fewer than "
                                    f"{rule.paired} words")
        count, parted = joins([c for share in readings for c in share], strands)
        if parted == "last":
            raise PlanFault(f"day {day}: {text!r} parts a book's last chapter from the "
                            "chapters before it")
        if parted == "first":
            raise PlanFault(f"day {day}: {text!r} parts a book's first chapter from the "
                            "chapters after it")
        joined += count > 0
        daily.append([sum(words.get(c, 0) for c in share) for share in readings])
        complete.append({c[0] for share in readings for c in share})
    for k, (name, has) in enumerate(strands):
        expected = [c.key for c in table if has(c.book)]
        if read[k] != expected:
            at = next((i for i, (x, y) in enumerate(zip(read[k], expected)) if x != y),
                      min(len(read[k]), len(expected)))
            raise PlanFault(f"{name}: chapters missing, repeated or out of order from the "
                            f"{at + 1}th on")
    days_of = {}
    for c in table:
        days_of.setdefault(c.book, set()).add(day_of[c.key])
    for book in sorted(whole):
        if len(days_of[book]) > 1:
            raise PlanFault(f"{BOOKS[book][0]} is read on days {min(days_of[book])} to "
                            f"{max(days_of[book])}, not on one day")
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
            raise PlanFault(f"day {day_of[worst]}: {named(worst)} is read {lag:.1f} days "
                            f"from where an even pace reads it, more than {rule.lag}")
        span = (day_of[chapters[0].key], day_of[chapters[-1].key])
    for k, floor in enumerate(rule.floors):
        own = statistics.fmean(day[k] for day in daily)
        for day, words_read in enumerate(daily, 1):
            if words_read[k] < floor * own:
                raise PlanFault(f"day {day}: the {shape.readings[k][0]} reading has "
                                f"{words_read[k]} words, less than {floor} of its mean of "
                                f"{own:.0f}")
    totals = [sum(day) for day in daily]
    mean = statistics.fmean(totals)
    for day, (length, books) in enumerate(zip(totals, complete), 1):
        low = rule.low
        if rule.whole_low is not None and all(days_of[book] == {day} for book in books):
            low = rule.whole_low
        if not low * mean <= length <= rule.high * mean:
            raise PlanFault(f"day {day}: {length} words, outside {low} to {rule.high} "
                            f"times the mean of {mean:.0f}")
    spread = balance(totals)[3]
    if spread > rule.spread:
        raise PlanFault(f"the standard deviation is {spread:.3f} of the mean, "
                        f"more than {rule.spread}")
    return Measure(daily, joined, lag, span, lone_psalms)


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
            own, low, high, spread = balance(lengths)
            lines.append(f"{path}: {name}: mean {own:.0f} words, lightest {min(lengths)} "
                         f"({low:.3f} of its mean), heaviest {max(lengths)} ({high:.3f}), "
                         f"standard deviation {spread:.3f} of its mean")
        lines.append(f"{path}: a psalm alone is a reading on {measure.lone_psalms} days")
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
