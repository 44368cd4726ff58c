#!/usr/bin/env python3
"""Checks the committed daily texts (data/days.tsv) against the rules that data/README.md
writes down: the highlight set, the Lent and Easter records, texts of the moving feasts only
on records that fall in or after them in every year, no text that places the reader inside a
moving season unless the Western and the Orthodox reckoning both put the record in it every
year, no fixed feast claimed by a record that can fall before it, texts that read right on
both calendar days a record can fall on, no season that is false south of the equator, no
one-word last line, and a link to God, Christ, Scripture, prayer, faith or grace in every text.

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


def julian_date(year, month, day):
    """The Gregorian date of a day of March to December given in the Julian calendar, which
    runs 13 days behind from March 1900 and 14 from March 2100."""
    return datetime.date(year, month, day) + datetime.timedelta(days=year // 100 - year // 400 - 2)


def julian_pascha(year):
    """Pascha of the Orthodox churches, Easter Day by the Julian computus (Meeus), as a
    Gregorian date."""
    a, b, c = year % 4, year % 7, year % 19
    d = (19 * c + 15) % 30
    e = (2 * a + 4 * b - d + 34) % 7
    month, day = divmod(d + e + 114, 31)
    return julian_date(year, month, day + 1)


def record_of(date, leap):
    """The record a date of March or later falls on in a common or a leap year."""
    return date.replace(year=2000 if leap else 2001).timetuple().tm_yday


def feast_records(offset, pascha=easter_day):
    """Every record that the day `offset` days from Easter Day (or from Pascha) can fall on, in
    a common or a leap year."""
    return {record_of(pascha(year), leap) + offset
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

# The Orthodox Great Lent runs from Clean Monday to Holy Saturday; Pentecost is seven weeks
# after Pascha in both reckonings.
CLEAN_MONDAY = -48
PASCHA_DAYS = feast_records(0, julian_pascha)
CLEAN_MONDAYS = feast_records(CLEAN_MONDAY, julian_pascha)
ORTHODOX_HOLY_SATURDAYS = feast_records(HOLY_SATURDAY, julian_pascha)
ORTHODOX_PENTECOST_DAYS = feast_records(PENTECOST, julian_pascha)
# The Orthodox fast before Christmas runs from 15 November to Christmas Eve, by the civil
# calendar or by the Julian one; the Julian fast ends in the next civil year, so the civil
# Christmas Eve is the last day that both have.
NATIVITY_FASTS = {record_of(start, leap) for year in range(FIRST_YEAR, LAST_YEAR + 1)
                  for start in (datetime.date(year, 11, 15), julian_date(year, 11, 15))
                  for leap in (False, True)}


def always_between(firsts, lasts):
    """The records that fall between the first and the last day of a season in every year."""
    return range(max(firsts), min(lasts) + 1)


def in_both(western, orthodox):
    """The records that both reckonings put inside a season in every year."""
    return range(max(western.start, orthodox.start), min(western.stop, orthodox.stop))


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
# A text may take a moving season as its theme ("Lent asks for a changed heart"), but it
# places the reader inside the season ("in Lent we", "all through the fifty days") only on a
# record that every year has inside it, by the Western and by the Orthodox Pascha alike.
WESTERN_LENT, ORTHODOX_LENT = LENT, always_between(CLEAN_MONDAYS, ORTHODOX_HOLY_SATURDAYS)
WESTERN_FIFTY_DAYS = always_between(EASTER_DAYS, PENTECOST_DAYS)
ORTHODOX_FIFTY_DAYS = always_between(PASCHA_DAYS, ORTHODOX_PENTECOST_DAYS)
WESTERN_ADVENT = always_between(ADVENT_SUNDAYS, CHRISTMAS_EVES)
ORTHODOX_ADVENT = always_between(NATIVITY_FASTS, CHRISTMAS_EVES)
INSIDE = r"(in|during|through|throughout|all through|this|these|our|let|keep|keeping)"
SEASONS = {
    "Lent": (
        r"\b" + INSIDE + r" (the )?((days|weeks|season) of )?(great )?(lent|lenten|holy week|"
        r"passiontide)\b|\b(lent|holy week) (is|has|now|again|begins|began|ends|we)\b|"
        r"\bthese forty days\b",
        in_both(WESTERN_LENT, ORTHODOX_LENT)),
    "the fifty days of Easter": (
        r"\b" + INSIDE + r" (the )?((days|weeks|season) of )?(great )?(easter|eastertide|"
        r"pascha|paschaltide|fifty days)\b|\b(the|these) (great )?fifty days\b|"
        r"\b(easter|pascha) (is|has|now|again|we)\b",
        in_both(WESTERN_FIFTY_DAYS, ORTHODOX_FIFTY_DAYS)),
    "Advent": (
        r"\b" + INSIDE + r" (the )?((days|weeks|season) of )?advent\b|"
        r"\badvent (is|has|now|again|begins|began|we)\b",
        in_both(WESTERN_ADVENT, ORTHODOX_ADVENT)),
}

# A fixed feast is claimed, by its name or by words that make the day the feast, only on a
# record that falls on it or in the days after it in both kinds of year: 25 December is record
# 359 in a common year but 360 in a leap year, where 359 is Christmas Eve. Christmas may be
# named before it as what is coming, on records that always fall before it.
FIXED_FEASTS = {
    "Christmas": ((12, 25), 6, r"^christmas:|\b(christmas day|at christmas|this christmas|"
                  r"(merry|happy) christmas|christmastide|christmas (is here|has come)|"
                  r"born (to day|today|this day|tonight))\b",
                  r"\bchristmas is (near|coming|close|at the door|at hand|days away)\b|"
                  r"\b(before|until|till) christmas\b"),
    "Epiphany": ((1, 6), 1, r"\b(epiphany|theophany)\b", None),
    "the Annunciation": ((3, 25), 1, r"\b(annunciation|lady day)\b", None),
    "the Transfiguration": ((8, 6), 1, r"\btransfiguration\b", None),
    "All Saints": ((11, 1), 1, r"\b(all saints|all hallows)\b", None),
}


def dated_records(first, last):
    """The records that fall from date `first` to date `last` (of the years 2000 and 2001,
    the leap and the common kind) in every kind of year that has them."""
    fall = {}
    for leap, year in ((True, 2000), (False, 2001)):
        day = first.replace(year=year)
        while day <= last.replace(year=year + (last.year - first.year)):
            fall.setdefault(day.timetuple().tm_yday, set()).add(leap)
            day += datetime.timedelta(days=1)
    both = {record for record, kinds in fall.items() if len(kinds) == 2}
    return both | ({366} if 366 in fall else set())


def feast_claims(month, day, days_after):
    """The records that fall on a fixed feast or in the `days_after` days after it in both
    kinds of year (366 is a leap year's only)."""
    first = datetime.date(2001, month, day)
    return dated_records(first, first + datetime.timedelta(days=days_after))


def before_feast(month, day):
    """The records that fall before a fixed feast in both kinds of year."""
    feast = datetime.date(2001, month, day)
    return dated_records(datetime.date(2001, 1, 1), feast - datetime.timedelta(days=1)) - {366}


def calendar_faults(day, heading, text):
    """What is wrong with a text on record `day` as to the moving seasons and the fixed
    feasts, one line per fault."""
    whole = (heading + ". " + text).lower()
    faults = []
    for season, (pattern, records) in SEASONS.items():
        found = re.search(pattern, whole)
        if found and day not in records:
            where = f"{records.start}..{records.stop - 1}" if records else "none"
            faults.append(f'"{found.group()}" places the reader in {season}: only on records '
                          f"that are in it every year in both reckonings ({where})")
    for feast, ((month, date), days_after, claim, ahead) in FIXED_FEASTS.items():
        found = re.search(claim, whole)
        if found and day not in feast_claims(month, date, days_after):
            faults.append(f'"{found.group()}" claims {feast} on a record that can fall before '
                          f"it or too long after it")
        found = ahead and re.search(ahead, whole)
        if found and day not in before_feast(month, date):
            faults.append(f'"{found.group()}" speaks of {feast} as coming on a record that can '
                          f"fall on it or after it")
    return faults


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

    def test_seasons_and_fixed_feasts_only_where_every_year_has_them(self):
        for day, (_, heading, text) in self.days.items():
            with self.subTest(day=day):
                self.assertEqual(calendar_faults(day, heading, text), [])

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


class CalendarTest(unittest.TestCase):
    def test_easter_day_and_pascha_as_the_churches_keep_them(self):
        for year, western, orthodox in ((1900, (4, 15), (4, 22)), (1915, (4, 4), (4, 4)),
                                        (1943, (4, 25), (4, 25)), (2008, (3, 23), (4, 27)),
                                        (2024, (3, 31), (5, 5)), (2025, (4, 20), (4, 20)),
                                        (2100, (3, 28), (5, 2))):
            with self.subTest(year=year):
                self.assertEqual(easter_day(year), datetime.date(year, *western))
                self.assertEqual(julian_pascha(year), datetime.date(year, *orthodox))

    def test_windows_of_the_two_reckonings(self):
        self.assertEqual((min(PASCHA_DAYS), max(PASCHA_DAYS)), (94, 130))
        self.assertEqual(list(ORTHODOX_LENT), list(range(82, 94)))
        self.assertEqual(list(SEASONS["Lent"][1]), [])
        self.assertEqual(list(SEASONS["the fifty days of Easter"][1]), [130, 131])
        self.assertEqual(list(SEASONS["Advent"][1]), list(range(338, 359)))
        self.assertEqual(feast_claims(12, 25, 6), set(range(360, 367)))
        self.assertEqual([sorted(feast_claims(*date, 1)) for date in ((3, 25), (8, 6), (11, 1))],
                         [[85], [219], [306]])

    # The word table on texts that break it and on texts that keep it.
    def test_texts_that_misplace_a_season_or_a_feast(self):
        cases = [
            (77, "In Lent we walk that road beside him.", "Lent"),
            (72, "This Lent, ask for a changed heart.", "Lent"),
            (75, "Let Lent reach a neighbour in need.", "Lent"),
            (116, "All through the fifty days of Easter the church repeats it.", "fifty days"),
            (130, "All through the fifty days of Easter the church repeats it.", None),
            (72, "Lent asks for a changed heart, not a show of sorrow.", None),
            (335, "In Advent we wait for the light.", "Advent"),
            (345, "In Advent we wait for the light.", None),
            (359, "At Christmas God came near in Jesus.", "claims Christmas"),
            (360, "At Christmas God came near in Jesus.", None),
            (359, "Christmas is near.", "as coming"),
            (358, "Christmas is near.", None),
            (84, "The Annunciation: Mary said yes.", "claims the Annunciation"),
            (85, "The Annunciation: Mary said yes.", None),
            (218, "The Transfiguration.", "claims the Transfiguration"),
            (305, "All Saints remembers the faithful.", "claims All Saints"),
            (306, "All Saints remembers the faithful.", None),
            (8, "Epiphany shows Christ.", "claims Epiphany"),
        ]
        for day, text, fault in cases:
            with self.subTest(day=day, text=text):
                found = calendar_faults(day, "Heading", text)
                if fault is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(fault, found[0])
        self.assertIn("claims Christmas", calendar_faults(359, "Christmas: the Word", "A.")[0])


if __name__ == "__main__":
    unittest.main()
