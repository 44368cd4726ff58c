// The yardstick for the program's memory and output: a plain ncursesw C++ program that draws a
// framed 80x25 screen in colours much like the day screen, steps its text with Right and ends
// with Esc. Nothing of the program is linked in.
#include <curses.h>

#include <clocale>
#include <string>

namespace {

void draw(int day) {
  attron(COLOR_PAIR(1));
  mvaddstr(2, 12, "┌─────────╫─────────────────────────────────╫──────────┐");
  for (int row = 3; row < 18; ++row) {
    mvaddstr(row, 12, "│                                                      │");
  }
  mvaddstr(18, 12, "└──────────────────────────────────────────────────────┘");
  attroff(COLOR_PAIR(1));
  attron(COLOR_PAIR(2));
  const std::string heading = "Heading of day " + std::to_string(day) + "   ";
  mvaddstr(9, 15, heading.c_str());
  for (int line = 0; line < 4; ++line) {
    const std::string text =
        "Line " + std::to_string(line + 1) + " of the text of day " + std::to_string(day) + "   ";
    mvaddstr(11 + line, 15, text.c_str());
  }
  attroff(COLOR_PAIR(2));
  attron(COLOR_PAIR(3));
  mvaddstr(23, 0,
           "<>  previous/next              Ins  mark reading                      ESC  exit");
  attroff(COLOR_PAIR(3));
  refresh();
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    return 1;
  }
  set_term(screen);
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  init_pair(1, COLOR_RED, COLOR_BLUE);
  init_pair(2, COLOR_WHITE, COLOR_BLUE);
  init_pair(3, COLOR_GREEN, COLOR_BLACK);
  int day = 1;
  draw(day);
  for (int key = getch(); key != 27 && key != ERR; key = getch()) {
    if (key == KEY_RIGHT) {
      draw(++day);
    }
  }
  endwin();
  delscreen(screen);
  return 0;
}
