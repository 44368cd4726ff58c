#!/usr/bin/env python3
"""Checks the committed daily texts (data/days.tsv) against the rules that data/README.md
writes down: the highlight set, the Lent and Easter records, texts that read right on both
calendar days a record can fall on, no season that is false south of the equator, no
one-word last line, and a link to God, Christ, Scripture, prayer, faith or grace in every
text.

Usage: check_days.py DATA_DIR
"""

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

# Records 70..80 always fall in Lent, 116..130 always between Easter Day and Pentecost.
LENT = range(70, 81)
LENT_WORDS = r"\b(lent|fast\w*|repent\w*|wilderness|ashes|dust|cross|passion|return to the lord)\b"
EASTER = range(116, 131)
EASTER_WORDS = r"\b(easter|risen|rose|resurrection|empty tomb|raised)\b"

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
