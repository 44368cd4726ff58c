"""What a reading plan is and the check every plan passes before make_plans.py writes it.

It holds the books, the shape of a plan (Rule, Plan) and its chapters (Chapter, units), a
written plan read back from its references as a reader takes them (read_part), check() with
the Measure of a sound plan, the figures of --report, and the plan file's lines (tsv,
read_tsv). The two plans and how they are cut are in make_plans.py, which imports this
module: the check leans on nothing of the cutting, so it judges a plan only as it is read.
"""

import itertools
import re
import statistics
from typing import Callable, NamedTuple, Optional

DAYS = 366
FIELD = 20
SEPARATOR = "; "
WORDS_A_MINUTE = 250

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
