#!/usr/bin/env python3
"""Checks the committed daily texts (data/days.tsv) against the rules that data/README.md
writes down: the highlight set, the Lent and Easter records, texts of the moving feasts only
on records that fall in or after them in every year, texts that read right on both calendar
days a record can fall on, no season that is false south of the equator, no one-word last
line, and a link to God, Christ, Scripture, prayer, faith or grace in every text.

Usage: check_days.py DATA_DIR
"""

import datetime
import re
import sys
import unittest
from pathlib import Path

DATA = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else Path(__file__).parent.parent / "data"

TEXT_WIDTH = 160
LINE_WIDTH = 50

# New Year's Day, Epiphany, every hundredth day, and the two records that can be Christmas Day.
HIGHLIGHTS = {1: "New Year", 6: "Epiphany", 100: "Day 100", 200: "Day 200", 300: "Day 300",
              359: "Christmas", 360: "Christmas"}

# The moving feasts hang on Easter Day, which the Gregorian computus dates. A record is the day
# of the year, so it falls on a different date in a leap year from record 60 on; every year of
# these centuries is reckoned both ways.
FIRST_YEAR, LAST_YEAR = 1900, 2199
ASH_WEDNESDAY, HOLY_SATURDAY, ASCENSION, PENTECOST = -46, -1, 39, 49  # days from Easter Day


def easter_day(year):
    """Easter Day of a Gregorian year (the anonymous Gregorian algorithm)."""
    a, b, c = year % 19, year // 100, year % 100
    d, e = divmod(b, 4)
    g = (8 * b + 13) // 25
    h = (19 * a + b - d - g + 15) % 30
    i, k = divmod(c, 4)
    l = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * l) // 451
    month, day = divmod(h + l - 7 * m + 114, 31)
    return datetime.date(year, month, day + 1)


def record_of(date, leap):
    """The record a date of March or later falls on in a common or a leap year."""
    return date.replace(year=2000 if leap else 2001).timetuple().tm_yday


def feast_records(offset):
    """Every record that the day `offset` days from Easter Day can fall on, in a common or a
    leap year."""
    return {record_of(easter_day(year), leap) + offset
            for year in range(FIRST_YEAR, LAST_YEAR + 1) for leap in (False, True)}


def advent_records():
    """Every record that Advent Sunday, the fourth Sunday before Christmas Day, can fall on."""
    found = set()
    for year in range(FIRST_YEAR, LAST_YEAR + 1):
        christmas = datetime.date(year, 12, 25)
        sunday = christmas - datetime.timedelta(days=christmas.isoweekday() % 7 or 7)
        found |= {record_of(sunday - datetime.timedelta(weeks=3), leap) for leap in (False, True)}
    return found


EASTER_DAYS = feast_records(0)
ASH_WEDNESDAYS, HOLY_SATURDAYS = feast_records(ASH_WEDNESDAY), feast_records(HOLY_SATURDAY)
ASCENSION_DAYS, PENTECOST_DAYS = feast_records(ASCENSION), feast_records(PENTECOST)
ADVENT_SUNDAYS = advent_records()
CHRISTMAS_EVES = {record_of(datetime.date(2001, 12, 24), leap) for leap in (False, True)}
RECORDS = range(1, 367)


def always_between(firsts, lasts):
    """The records that fall between the first and the last day of a season in every year."""
    return range(max(firsts), min(lasts) + 1)


def never_before(days):
    """The records that never fall before the feast: its latest day and every record after it."""
    return range(max(days), RECORDS.stop)


# The records that always fall in Lent (Ash Wednesday to Holy Saturday), and the records that
# always fall between Easter Day and Pentecost.
LENT = always_between(ASH_WEDNESDAYS, HOLY_SATURDAYS)
LENT_WORDS = r"\b(lent|fast\w*|repent\w*|wilderness|ashes|dust|cross|passion|return to the lord)\b"
EASTER = range(max(EASTER_DAYS), min(PENTECOST_DAYS))
EASTER_WORDS = r"\b(easter|risen|rose|resurrection|empty tomb|raised)\b"

# The words that name a season or feast, or tell its event, and the records a text with them
# may stand on. Lent and the Passion belong in the records that are Lent in every year; Easter
# Day, Ascension Day and Pentecost may be named or told only once they have come in every
# year, so the weeks where Easter Day itself may fall speak of the resurrection without them.
FEASTS = {
    "Lent and the Passion": (
        r"\b(lent|lenten|ash wednesday|holy week|palm sunday|maundy thursday|good friday|"
        r"holy saturday|the passion|gethsemane|pilate|crown of thorns|not my will|"
        r"from the cross|it is finished|father, forgive them|remember me when|thief on a cross|"
        r"veil of the temple|laid him in (the tomb|a sepulchre))\b",
        LENT),
    "Easter Day": (
        r"\b(easter|paschal?|he is risen|christ is risen|the lord is risen|empty tomb|"
        r"rose (again )?(on )?the third day)\b",
        never_before(EASTER_DAYS)),
    "Ascension Day": (
        r"\b(ascension|ascended|taken up|carried up into heaven|went up into heaven|"
        r"gazing (up )?into heaven)\b",
        never_before(ASCENSION_DAYS)),
    "Pentecost": (
        r"\b(pentecost|whitsun\w*|tongues (like as )?of fire|cloven tongues|rushing mighty wind|"
        r"wonderful works of god|(when|before|until) the (holy )?(spirit|ghost) came|"
        r"spirit (was )?poured out)\b",
        never_before(PENTECOST_DAYS)),
    "Advent": (r"\badvent\b", always_between(ADVENT_SUNDAYS, CHRISTMAS_EVES)),
}
# No record is a moving feast in every year, so no text says that one is today.
FEAST_NAMES = (r"\b(easter|ascension|pentecost|whitsun\w*|ash wednesday|palm sunday|"
               r"maundy thursday|good friday|holy saturday|advent sunday)\b")
TODAY_WORDS = r"\b(today|to day|this day|tonight|this morning)\b"

# Words that tie a text to the weather or the light of one hemisphere.
SEASON_WORDS = (r"\b(spring|springtime|summer|autumn|winter|shortest|longest|solstice|equinox|"
                r"lengthen\w*|frost|snow\w*)\b")

# A text must point somewhere beyond good advice.
FAITH_WORDS = (r"\b(god|god's|lord|lord's|jesus|christ|christ's|spirit|holy ghost|pray\w*|faith\w*|"
               r"grace|scriptures?|gospel|word|psalm\w*)\b")

# A reference in the form "(Ps 23:1)", "(John 3:16-17)" or "(Gen 1)".
PLACE = r"(?:[1-3] )?[A-Z][a-z]+\.? \d+(?::\d+(?:-\d+)?)?"
REFERENCE = r"\(" + PLACE + r"(?:; ?" + PLACE + r")*\)"

# Dates that only one of a record's two calendar days can carry.
MONTHS = ("(january|february|march|april|may|june|july|august|september|october|november|"
          "december)")
DATE_WORDS = (r"\b(leap|extra day|first of (the month|" + MONTHS[1:]
              + r"|last day of (the )?(month|year)|" + MONTHS + r" \d+|\d+ " + MONTHS
              + r"|second half|halfway)\b")


def read_days(path):
    rows = {}
    lines = path.read_text(encoding="utf-8").splitlines()
    assert lines[0] == "day\thighlight\theading\ttext", lines[0]
    for line in lines[1:]:
        if not line:
            continue
        day, highlight, heading, text = line.split("\t")
        rows[int(day)] = (highlight == "yes", heading, text)
    return rows


def split_text(text):
    """The four screen lines of a text, broken as the day screen breaks them."""
    field = text.ljust(TEXT_WIDTH)
    breaks = []
    start = 0
    for _ in range(3):
        found = None
        for pos in range(start + LINE_WIDTH, start, -1):
            if field[pos - 1] == " ":
                found = pos
                break
        if found is None:
            found = start + LINE_WIDTH
        breaks.append(found)
        start = found
    b1, b2, b3 = breaks
    lines = [field[:b1], field[b1:b2], field[b2:b3], field[b3:]]
    return [lines[0]] + [line[1:] if line.startswith(" ") else line for line in lines[1:]]


def last_line(text):
    shown = [line.strip() for line in split_text(text) if line.strip()]
    return shown[-1] if shown else ""


def words(text):
    return re.findall(r"[a-z']+", text.lower())


class DaysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.days = read_days(DATA / "days.tsv")

    def test_every_day_once(self):
        self.assertEqual(sorted(self.days), list(range(1, 367)))

    def test_highlights_follow_the_rule(self):
        marked = {day for day, (highlight, _, _) in self.days.items() if highlight}
        self.assertEqual(marked, set(HIGHLIGHTS))
        for day, name in HIGHLIGHTS.items():
            self.assertIn(name, self.days[day][1], f"day {day} does not name why it is marked")

    def test_lengths_and_characters(self):
        for day, (_, heading, text) in self.days.items():
            with self.subTest(day=day):
                self.assertTrue(text.isascii() and heading.isascii())
                self.assertGreaterEqual(len(text), 75)
                self.assertLessEqual(len(text), 152)
                self.assertLessEqual(len(heading), 40)
                self.assertNotIn("*", heading)

    def test_split_fits_the_card_and_ends_on_more_than_one_word(self):
        for day, (_, _, text) in self.days.items():
            with self.subTest(day=day):
                lines = split_text(text)
                self.assertLessEqual(len(lines[3].rstrip()), LINE_WIDTH)
                self.assertEqual(" ".join(line.strip() for line in lines if line.strip()),
                                 " ".join(text.split()), "a 50-character window without a blank")
                self.assertGreaterEqual(len(last_line(text).split()), 2, last_line(text))

    def test_every_text_points_to_faith(self):
        for day, (_, _, text) in self.days.items():
            with self.subTest(day=day):
                self.assertRegex(text.lower(), FAITH_WORDS)

    def test_seasons_of_the_church(self):
        for day in LENT:
            with self.subTest(day=day):
                self.assertRegex(self.days[day][2].lower(), LENT_WORDS)
        for day in EASTER:
            with self.subTest(day=day):
                self.assertRegex(self.days[day][2].lower(), EASTER_WORDS)
        for day in (358, 359, 360):
            self.assertIn("Christmas", self.days[day][1] + self.days[day][2])

    def test_moving_feasts_only_where_every_year_has_them(self):
        for day, (_, heading, text) in self.days.items():
            for feast, (pattern, records) in FEASTS.items():
                with self.subTest(day=day, feast=feast):
                    found = re.search(pattern, (heading + " " + text).lower())
                    if found:
                        self.assertIn(day, records, f"{found.group()}: only on records "
                                      f"{records.start}..{records.stop - 1}")
            for sentence in re.split(r"(?<=[.!?])\s", heading + ". " + text):
                with self.subTest(day=day, sentence=sentence):
                    if re.search(TODAY_WORDS, sentence.lower()):
                        self.assertNotRegex(sentence.lower(), FEAST_NAMES)

    def test_no_text_bound_to_one_hemisphere_or_one_calendar_day(self):
        for day, (_, heading, text) in self.days.items():
            with self.subTest(day=day):
                self.assertNotRegex((heading + " " + text).lower(), SEASON_WORDS)
                if day not in (1, 6, 366) and day >= 60:
                    self.assertNotRegex((heading + " " + text).lower(), DATE_WORDS)
        for day in range(1, 358):
            self.assertNotIn("Christmas Day", self.days[day][2])

    def test_quotations_carry_their_reference(self):
        for day, (_, _, text) in self.days.items():
            with self.subTest(day=day):
                for quote in re.finditer(r'"[^"]*"', text):
                    self.assertRegex(text[quote.end():], r"^[.,;:!?]? ?" + REFERENCE, quote.group())

    def test_no_two_texts_alike(self):
        headings = [heading.lower() for _, heading, _ in self.days.values()]
        self.assertEqual(len(headings), len(set(headings)))
        seen, repeats = {}, []
        for day, (_, _, text) in sorted(self.days.items()):
            found = words(text)
            for i in range(len(found) - 5):
                run = " ".join(found[i:i + 6])
                if run in seen and seen[run] != day:
                    repeats.append(f"day {day} repeats day {seen[run]}: {run}")
                seen.setdefault(run, day)
        self.assertEqual(repeats, [])


if __name__ == "__main__":
    unittest.main()
