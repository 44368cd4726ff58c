// A verse's raw OSIS entry made ready for the library's plain rendering, and the rendered text
// tidied: what is left is the words a reader reads, with one blank between them.
#pragma once

#include <string>
#include <string_view>

namespace swordhelper {

// The entry without its notes (footnotes and cross-references, whatever their content). A
// note often stands where a blank belongs ("Lord</w><note>...</note><w>Yahweh"): it becomes a
// blank when the words on both sides of it would otherwise run together, and goes without a
// trace before punctuation, a blank or the end.
std::string withoutNotes(std::string_view raw);

// The entry with its words' tags bare (`<w>`): their attributes hold Strong's numbers, lemmas
// and morphology, which the library's plain rendering prints where an attribute holds more
// than one number (`lemma="strong:H5315 H2416"` gives "<H2416>").
std::string bareWords(std::string_view raw);

// Runs of blanks, tabs and line breaks as one blank, none at either end.
std::string singleBlanks(std::string_view text);

}  // namespace swordhelper
