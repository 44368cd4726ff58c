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

A plan is written only when it passes every check of plan_check.py: every chapter once and
in order on its strand, every book it reads named, each reference within 20 characters and
in that style, two readings a day in the side-by-side plan, and the rule of its plan (Rule).

Usage: make_plans.py DATA_DIR            (writes the two files)
       make_plans.py --check DATA_DIR    (fails when the files differ from what it makes)
       make_plans.py --report DATA_DIR   (prints the balance of the written files)
"""

import sys
from pathlib import Path
from typing import NamedTuple

# The check, and the facts of books and days it shares with the generator, are in
# plan_check.py beside this script. The tests and chapter_counts.py reach BOOKS, PlanFault,
# check, part and tsv through this module.
sys.path.insert(0, str(Path(__file__).parent))
from plan_check import (  # noqa: E402
    ALONE, BOOKS, DAYS, FIELD, PSALMS, SEPARATOR, Chapter, Plan, PlanFault, Rule, check,
    even_days, joins, named, part, read_tsv, report, shares, tsv, units, whole_books)

COUNTS = Path(__file__).parent / "chapter_counts.tsv"

# The price of a day that runs from one book into the next, beside the squared difference
# of each day from the mean: enough to keep books apart except where small books must share
# a day (Obadiah, Philemon, 2 and 3 John), not so much that the days grow uneven.
JOIN = 0.05
# How many chapters the side-by-side cut may stand from an even pace, on each reading.
REACH = (20, 6)
# The price of each side-by-side reading's own difference from its mean, beside the day's.
OWN = (0.1, 0.05)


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


def reference(run):
    """One reading's chapters as text, one part per book in canonical order; a part of a
    chapter, always alone in its reading, as "Ps 119:1-88"."""
    if len(run) == 1 and run[0].part:
        return named(run[0].key)
    return SEPARATOR.join(part(book, numbers[0], numbers[-1])
                          for book, numbers in shares(c.key for c in run))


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
