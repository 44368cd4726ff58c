#include "tolvenar_sword/plain_text.h"

#include <cstddef>

namespace swordhelper {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first byte a reader would see before `at`, skipping markup; 0 at the start.
char visibleBefore(std::string_view raw, std::size_t at) {
  while (at > 0) {
    const char c = raw[at - 1];
    if (c == '>') {
      const std::size_t open = raw.rfind('<', at - 1);
      if (open == std::string_view::npos) {
        return c;
      }
      at = open;
      continue;
    }
    return c;
  }
  return '\0';
}

// Where the note that begins at `at` ends (just after "</note>" or a "<note .../>").
std::size_t noteEnd(std::string_view raw, std::size_t at) {
  const std::size_t close = raw.find('>', at);
  if (close == std::string_view::npos) {
    return raw.size();
  }
  if (raw[close - 1] == '/') {
    return close + 1;
  }
  const std::size_t end = raw.find("</note>", close);
  return end == std::string_view::npos ? raw.size() : end + 7;
}

bool isNoteStart(std::string_view raw, std::size_t at) {
  return raw.substr(at, 5) == "<note" && at + 5 < raw.size() &&
         (raw[at + 5] == ' ' || raw[at + 5] == '>' || raw[at + 5] == '/');
}

// Where the first byte a reader would see from `at` on stands, skipping markup and further
// notes (an unclosed tag is seen as it is); the end when there is none.
std::size_t visibleAt(std::string_view raw, std::size_t at) {
  while (at < raw.size()) {
    if (isNoteStart(raw, at)) {
      at = noteEnd(raw, at);
      continue;
    }
    if (raw[at] != '<') {
      return at;
    }
    const std::size_t close = raw.find('>', at);
    if (close == std::string_view::npos) {
      return at;
    }
    at = close + 1;
  }
  return raw.size();
}

// Nothing is joined to what follows an opening bracket, and nothing comes between a word and
// the punctuation after it. Bytes of multi-byte letters count as letters.
bool endsWord(char c) {
  return c != '\0' && !isBlank(c) && c != '(' && c != '[';
}

bool beginsWord(char c) {
  switch (c) {
    case '\0':
    case ',':
    case '.':
    case ';':
    case ':':
    case '?':
    case '!':
    case ')':
    case ']':
      return false;
    default:
      return !isBlank(c);
  }
}

// The closing quotation marks of UTF-8 text (’ ” »), which follow a word without a blank.
bool beginsWithClosingQuote(std::string_view text) {
  return text.starts_with("\xE2\x80\x99") || text.starts_with("\xE2\x80\x9D") ||
         text.starts_with("\xC2\xBB");
}

std::string oneNoteLess(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  std::size_t at = 0;
  while (at < raw.size()) {
    if (!isNoteStart(raw, at)) {
      text += raw[at++];
      continue;
    }
    const std::size_t end = noteEnd(raw, at);
    const std::size_t next = visibleAt(raw, end);
    if (endsWord(visibleBefore(raw, at)) && next < raw.size() && beginsWord(raw[next]) &&
        !beginsWithClosingQuote(raw.substr(next))) {
      text += ' ';
    }
    at = end;
  }
  return text;
}

bool hasNote(std::string_view text) {
  for (std::size_t at = text.find("<note"); at != std::string_view::npos;
       at = text.find("<note", at + 1)) {
    if (isNoteStart(text, at)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Markup taken out can join the pieces of another note ("<no<note/>te>"): again until none is
// left, each pass shorter than the last.
std::string withoutNotes(std::string_view raw) {
  std::string text = oneNoteLess(raw);
  while (hasNote(text)) {
    text = oneNoteLess(text);
  }
  return text;
}

std::string bareWords(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  std::size_t at = 0;
  while (at < raw.size()) {
    const std::size_t tag = raw.find("<w", at);
    if (tag == std::string_view::npos || tag + 2 >= raw.size()) {
      text += raw.substr(at);
      break;
    }
    text += raw.substr(at, tag - at);
    const char next = raw[tag + 2];
    const std::size_t close = raw.find('>', tag);
    if (!isBlank(next) || close == std::string_view::npos) {
      text += raw.substr(tag, 2);  // another element (<wbr>), or a tag never closed
      at = tag + 2;
      continue;
    }
    text += raw[close - 1] == '/' ? "" : "<w>";  // an empty word goes
    at = close + 1;
  }
  return text;
}

std::string singleBlanks(std::string_view text) {
  std::string tidy;
  tidy.reserve(text.size());
  for (const char c : text) {
    if (isBlank(c)) {
      if (!tidy.empty() && tidy.back() != ' ') {
        tidy += ' ';
      }
      continue;
    }
    tidy += c;
  }
  if (!tidy.empty() && tidy.back() == ' ') {
    tidy.pop_back();
  }
  return tidy;
}

}  // namespace swordhelper
