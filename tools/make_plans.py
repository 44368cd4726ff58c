#!/usr/bin/env python3
"""Writes the two reading-plan sources of the sample data.

  readings.tsv               the whole Bible in order, 1,189 chapters over 366 plan days
  side-by-side/readings.tsv  the Old and the New Testament side by side, each in order

Days are balanced by chapter count: every day of the first plan reads three or four
chapters, spread evenly. A reference uses full book names where it fits the 20-character
field and standard abbreviations where it does not.

Usage: make_plans.py DATA_DIR      (writes the two files)
       make_plans.py --check DATA_DIR   (fails when the files differ from what it makes)
"""

import sys
from pathlib import Path

DAYS = 366
FIELD = 20

# (name, abbreviation, chapters, testament)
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


def chapters(testament=None):
    """Every chapter in canonical order as (book index, chapter)."""
    return [(i, c) for i, book in enumerate(BOOKS) if testament in (None, book[3])
            for c in range(1, book[2] + 1)]


def spread(items, days, early=False):
    """Cuts `items` into `days` consecutive runs whose lengths differ by at most one; with
    `early` a longer run comes first, so that a reading with fewer items than days begins
    on day 1."""
    runs, start = [], 0
    for day in range(1, days + 1):
        end = -(-len(items) * day // days) if early else len(items) * day // days
        runs.append(items[start:end])
        start = end
    return runs


def book_name(index, short):
    name, abbreviation, count, _ = BOOKS[index]
    if not short and name == "Psalms":
        return name
    return abbreviation if short else name


def part(index, first, last, short):
    """One book's share of a day: "Genesis 1-3", "Psalm 23", "Jude"."""
    name = book_name(index, short)
    if BOOKS[index][2] == 1:
        return name
    if first == last:
        if name == "Psalms":
            name = "Psalm"
        return f"{name} {first}"
    return f"{name} {first}-{last}"


def reference(run, short):
    """A day's chapters as text; books of the same day are joined by "; "."""
    parts, start = [], 0
    while start < len(run):
        end = start
        while end + 1 < len(run) and run[end + 1][0] == run[start][0]:
            end += 1
        parts.append(part(run[start][0], run[start][1], run[end][1], short))
        start = end + 1
    return "; ".join(parts)


def fitting(run):
    """Full names where they fit, otherwise abbreviations; empty for a day without chapters."""
    if not run:
        return ""
    for short in (False, True):
        text = reference(run, short)
        if len(text) <= FIELD:
            return text
    # Several books in one day: name the first and last chapter as a span.
    first, last = run[0], run[-1]
    text = part(first[0], first[1], first[1], True) + "-" + part(last[0], last[1], last[1], True)
    if len(text) > FIELD:
        raise SystemExit(f"no reference fits {FIELD} characters for {run}")
    return text


def whole_bible():
    return [fitting(run) for run in spread(chapters(), DAYS)]


def ot_runs():
    """Old Testament days that stay within one book, so that there is room for the New."""
    counts = [b[2] for b in BOOKS if b[3] == "OT"]
    total = sum(counts)
    # Days per book by largest remainder, at least one each.
    shares = [max(1, c * DAYS / total) for c in counts]
    days = [int(s) for s in shares]
    order = sorted(range(len(counts)), key=lambda i: shares[i] - days[i], reverse=True)
    k = 0
    while sum(days) < DAYS:
        days[order[k % len(order)]] += 1
        k += 1
    while sum(days) > DAYS:
        big = max(range(len(days)), key=lambda i: days[i])
        days[big] -= 1
    runs = []
    for index, (count, n) in enumerate(zip(counts, days)):
        runs += spread([(index, c) for c in range(1, count + 1)], min(n, count))
    return runs


def side_by_side():
    old = ot_runs()
    new = spread(chapters("NT"), DAYS, early=True)
    plan = []
    for o, n in zip(old, new):
        parts = [p for p in (fitting(o), fitting(n)) if p]
        text = "; ".join(parts)
        if len(text) > FIELD:
            text = "; ".join(p for p in (reference(o, True), reference(n, True)) if p)
        if len(text) > FIELD:
            text = ";".join(p for p in (reference(o, True), reference(n, True)) if p)
        if len(text) > FIELD:
            raise SystemExit(f"no reference fits {FIELD} characters for {o} and {n}")
        plan.append(text)
    return plan


def tsv(plan):
    return "day\treading\n" + "".join(f"{day}\t{ref}\n" for day, ref in enumerate(plan, 1))


def main(argv):
    check = len(argv) == 3 and argv[1] == "--check"
    if len(argv) != (3 if check else 2):
        raise SystemExit(__doc__)
    data = Path(argv[-1])
    outputs = {data / "readings.tsv": tsv(whole_bible()),
               data / "side-by-side" / "readings.tsv": tsv(side_by_side())}
    for path, text in outputs.items():
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                raise SystemExit(f"{path} is not what the generator makes")
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
