// What the Bible helper tolvenar-sword answers, read line by line; and the passage laid out
// for the reader, from it or from the bible program, with every byte made safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datatool {

// A module as the helper describes it.
struct ModuleFacts {
  std::string name;           // "engWEB2015eb", in the module's own letter case
  std::string kind;           // bible, commentary, dictionary, book or other
  bool locked = false;        // sold locked: its key has not been entered
  std::string language;       // "en", as its configuration gives it
  std::string versification;  // "NRSVA"
  std::string description;    // "World English Bible with Deuterocanon"
};

struct ModuleVerse {
  std::string osisBook;  // "3John"
  std::string bookName;  // the library's name in the module's language; empty for ours
  int chapter = 0;       // in the module's own versification
  int verse = 0;
  std::string text;  // plain, as the module has it: not yet safe for a terminal
};

// One part of the reference, in the order asked for.
struct ModulePart {
  bool absent = false;  // the module holds no verse of it
  std::vector<ModuleVerse> verses;
};

struct HelperAnswer {
  std::vector<ModuleFacts> modules;
  std::vector<ModulePart> parts;
  std::string error;        // the helper's error code ("unknown-module"), empty when none
  std::string errorDetail;  // what it adds
  std::string fault;        // why the answer breaks the protocol; empty when it keeps it
};

// The helper's answer: lines of fields separated by tabs, "module", "part", "verse", "absent"
// and "error" lines (see tools/tolvenar_sword/main.cpp), and a last line "end". Anything else,
// a verse outside a part, parts out of order or a missing end is a fault; then nothing else of
// the answer is to be used.
HelperAnswer parseHelperAnswer(std::string_view answer);

// Text from outside (a module's verse, the bible program's line) as the reader sees it: in a
// UTF-8 locale every printable character as it is; otherwise ASCII, with stand-ins for
// typographic quotes, dashes and ellipses and the letters of Latin-1 without their accents.
// Control bytes and characters (C0, DEL, C1), bytes that are no UTF-8 and characters that
// change the direction of text become "?" or, when invisible, nothing.
std::string readerText(std::string_view text, bool utf8);

// The passage as the King James read prints it, from text in the bible program's layout
// (above each chapter an empty line, "Book C" and an empty line; "  V text" a verse): each line
// made safe by readerText, each verse broken to `width`.
std::string layOutPassage(std::string_view printed, int width, bool utf8);

// The module's verses in that layout: a heading where the book or the chapter changes, our
// book name where the helper gives none, and no line for a verse the module leaves empty.
std::string printedVerses(const std::vector<ModulePart>& parts);

}  // namespace datatool
