#!/usr/bin/env python3
"""Writes the two reading-plan sources of the sample data, and checks them first.

  readings.tsv               the whole Bible in order, 1,189 chapters over 366 plan days
  side-by-side/readings.tsv  two readings a day, each track in order: the Old Testament
                             without the Psalms, then the Psalms and the New Testament

Days are balanced by reading length, the words of each chapter in chapter_counts.tsv (made
by chapter_counts.py): of the cuts of the chapters into 366 days whose references fit the
20-character field, the generator takes the one whose days come closest to the mean (least
sum of squared differences), after keeping every day within the bounds where it can.
Psalm 119 has a day of its own. A reference names every book it reads, each by its one
short name ("Gen 1-3", "Amos 7-9; Obad", "Ps 119", "Jude"), with "; " between parts.

A plan is written only when it passes every check: every chapter once and in order on its
track, every book it reads named, each reference within 20 characters and in that style,
two readings a day in the side-by-side plan, and the balance rule of its track (RULES).

Usage: make_plans.py DATA_DIR            (writes the two files)
       make_plans.py --check DATA_DIR    (fails when the files differ from what it makes)
       make_plans.py --report DATA_DIR   (prints the balance of the written files)
"""

import re
import statistics
import sys
from pathlib import Path
from typing import NamedTuple

DAYS = 366
FIELD = 20
SEPARATOR = "; "
LOW, HIGH = 0.6, 1.4  # the bounds of a day, times the mean
COUNTS = Path(__file__).parent / "chapter_counts.tsv"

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
# Chapters read on a day of their own: (book index, chapter).
ALONE = {(PSALMS, 119)}


class Rule(NamedTuple):
    """How even a track's days must be: each day's words between `low` and `high` times
    the mean (a day of a single chapter exempt when `uncut`, since a chapter cannot be
    cut), and the standard deviation at most `spread` times the mean."""
    low: float
    high: float
    spread: float
    uncut: bool = False


WHOLE = [("whole Bible", lambda book: True, Rule(LOW, HIGH, 0.15))]
# The side-by-side tracks, in the order they stand in a reference. They cannot keep the
# whole-Bible rule: the second track has 410 chapters for 366 days (at most 44 days with
# more than one chapter) and many chapters over 1.4 times its mean of about 600 words,
# and on the first track the field that the second leaves it keeps some chapters apart
# that the whole-Bible plan joins (Judges 21 cannot share a day with Ruth 1). Their rules
# are what the best cut reaches, so that no change can make the balance worse unseen.
TRACKS = [("Old Testament without the Psalms",
           lambda book: BOOKS[book][3] == "OT" and book != PSALMS, Rule(0.55, 1.45, 0.18)),
          ("Psalms and New Testament",
           lambda book: BOOKS[book][3] == "NT" or book == PSALMS, Rule(0.0, HIGH, 0.55, True))]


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


def reference(run):
    """A run of chapters as text, one part per book."""
    parts, start = [], 0
    while start < len(run):
        end = start
        while end + 1 < len(run) and run[end + 1].book == run[start].book:
            end += 1
        parts.append(part(run[start].book, run[start].chapter, run[end].chapter))
        start = end + 1
    return SEPARATOR.join(parts)


def candidates(chapters, days, width):
    """For each start, the runs worth a day: (end, reference width, relative length). A
    run grows until it passes the upper bound or its reference passes `width`."""
    total = sum(c.words for c in chapters)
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
            here.append((j, len(text), words * days / total))
            if words * days / total > HIGH:
                break
        runs.append(here)
    return runs


def partition(chapters, budgets, weights=(1e9, 1.0)):
    """Cuts `chapters` into len(budgets) runs, the run of day d with a reference of at most
    budgets[d] characters, at the least total price (see `price`). Dynamic programming
    over (day, chapters read so far)."""
    days, n = len(budgets), len(chapters)
    runs = candidates(chapters, days, max(budgets))
    best = [0.0] + [None] * n
    back = []
    for day in range(days):
        nxt, came = [None] * (n + 1), [0] * (n + 1)
        last = n - (days - day - 1)  # leave a chapter for each later day
        for i in range(day, last):
            if best[i] is None:
                continue
            for j, width, ratio in runs[i]:
                if j > last:
                    break
                if width <= budgets[day]:
                    value = best[i] + price(ratio, weights)
                    if nxt[j] is None or value < nxt[j]:
                        nxt[j], came[j] = value, i
        best = nxt
        back.append(came)
    if best[n] is None:
        raise PlanFault("no cut of the chapters into days fits the field")
    cuts, j = [], n
    for day in reversed(range(days)):
        cuts.append(chapters[back[day][j]:j])
        j = back[day][j]
    return list(reversed(cuts))


def whole_bible(table):
    return [reference(run) for run in partition(table, [FIELD] * DAYS)]


def price(ratio, weights):
    """A day's cost on a track: its excess over the bounds squared and its difference from
    the mean squared, each times its weight."""
    over = max(0.0, LOW - ratio) + max(0.0, ratio - HIGH)
    return weights[0] * over * over + weights[1] * (ratio - 1.0) ** 2


def side_by_side(table, reach=12):
    """Both tracks cut at once, since they share each day's field: dynamic programming over
    (day, chapters read on each track), kept within `reach` chapters of where each track
    stands when cut alone. The first track comes close to the bounds, so its days outside
    them weigh most; the second has too few words for its chapters to come close."""
    tracks = [[c for c in table if has(c.book)] for _, has, _ in TRACKS]
    room = FIELD - len(SEPARATOR)
    weights = ((1e9, 10.0), (1e3, 1.0))
    runs = [candidates(chapters, DAYS, room) for chapters in tracks]
    centres = []
    for chapters in tracks:
        alone = partition(chapters, [room] * DAYS)
        cuts, at = [0], 0
        for run in alone:
            at += len(run)
            cuts.append(at)
        centres.append(cuts)
    ends = [len(chapters) for chapters in tracks]

    def near(track, day, at):
        return (abs(at - centres[track][day]) <= reach
                and day <= at <= ends[track] - (DAYS - day))

    layer = {(0, 0): 0.0}
    back = []
    for day in range(DAYS):
        nxt, came = {}, {}
        for (a, b), cost in layer.items():
            for ja, wa, ra in runs[0][a]:
                if not near(0, day + 1, ja):
                    continue
                ca = cost + price(ra, weights[0])
                for jb, wb, rb in runs[1][b]:
                    if wa + wb > room:
                        break
                    if not near(1, day + 1, jb):
                        continue
                    value = ca + price(rb, weights[1])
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
        raise PlanFault("the two tracks cannot end together on the last day")
    plan = []
    for day in reversed(range(DAYS)):
        a, b = back[day][key]
        plan.append(reference(tracks[0][a:key[0]]) + SEPARATOR + reference(tracks[1][b:key[1]]))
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


def check(plan, table, tracks):
    """Raises PlanFault for a plan that must not be written; gives each track's day lengths
    in words otherwise. `tracks` is a list of (name, books, Rule), in the order the tracks
    stand in a reference."""
    if len(plan) != DAYS:
        raise PlanFault(f"{len(plan)} plan days, not {DAYS}")
    words = {(c.book, c.chapter): c.words for c in table}
    read = [[] for _ in tracks]
    daily = [[] for _ in tracks]
    for day, text in enumerate(plan, 1):
        if len(text) > FIELD:
            raise PlanFault(f"day {day}: {text!r} is longer than {FIELD} characters")
        shares = [[] for _ in tracks]
        track_seen, books_seen = 0, set()
        for piece in text.split(SEPARATOR):
            chapters = read_part(piece)
            if chapters is None:
                raise PlanFault(f"day {day}: {piece!r} is not one book's chapters in the "
                                "plan's style (every book read on a day is named on it)")
            book = chapters[0][0]
            if book in books_seen:
                raise PlanFault(f"day {day}: {text!r} names {BOOKS[book][1]} twice")
            books_seen.add(book)
            owner = next(k for k, track in enumerate(tracks) if track[1](book))
            if owner < track_seen:
                raise PlanFault(f"day {day}: the readings of {text!r} stand out of order")
            track_seen = owner
            shares[owner] += chapters
        for k, share in enumerate(shares):
            if not share:
                raise PlanFault(f"day {day}: nothing to read on the {tracks[k][0]} track")
            lone = [c for c in share if c in ALONE]
            if lone and len(share) > 1:
                raise PlanFault(f"day {day}: {part(lone[0][0], lone[0][1], lone[0][1])} "
                                f"does not have the day of {text!r} to itself")
            read[k] += share
            daily[k].append((sum(words[c] for c in share), len(share)))
    for k, (name, has, rule) in enumerate(tracks):
        expected = [(c.book, c.chapter) for c in table if has(c.book)]
        if read[k] != expected:
            at = next((i for i, (x, y) in enumerate(zip(read[k], expected)) if x != y),
                      min(len(read[k]), len(expected)))
            raise PlanFault(f"{name}: chapters missing, repeated or out of order from the "
                            f"{at + 1}th on")
        mean = statistics.fmean(length for length, _ in daily[k])
        for day, (length, count) in enumerate(daily[k], 1):
            if count == 1 and rule.uncut:
                continue
            if not rule.low * mean <= length <= rule.high * mean:
                raise PlanFault(f"day {day}: {length} words on the {name} track, outside "
                                f"{rule.low} to {rule.high} times the mean of {mean:.0f}")
        spread = balance([length for length, _ in daily[k]])[3]
        if spread > rule.spread:
            raise PlanFault(f"{name}: the standard deviation is {spread:.3f} of the mean, "
                            f"more than {rule.spread}")
    return [[length for length, _ in lengths] for lengths in daily]


def balance(lengths):
    """(mean, shortest / mean, longest / mean, standard deviation / mean)."""
    mean = statistics.fmean(lengths)
    return mean, min(lengths) / mean, max(lengths) / mean, statistics.pstdev(lengths) / mean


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
             data / "side-by-side" / "readings.tsv": (side_by_side, TRACKS)}
    texts = {}
    for path, (make, tracks) in plans.items():
        try:
            if mode == "--report":
                for (name, _, _), lengths in zip(tracks, check(read_tsv(path), table, tracks)):
                    mean, low, high, spread = balance(lengths)
                    print(f"{path.relative_to(data)}: {name}: mean {mean:.0f} words, "
                          f"shortest {low:.3f}, longest {high:.3f} of the mean, "
                          f"standard deviation {spread:.3f} of the mean")
                continue
            plan = make(table)
            check(plan, table, tracks)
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
