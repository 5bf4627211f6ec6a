// PC text attributes as a terminal shows them: low nibble foreground (bit 3
// bright), bits 4-6 background, bit 7 blink; colours in the PC's order
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey) put
// into curses colour pairs. Pure arithmetic; the console makes the pairs.
#pragma once

#include <cstdint>

namespace pc::host {

// How the terminal's colours are used.
struct ColourScheme {
  // Foreground colours with a pair of their own: 16 when the terminal has the
  // bright colours and pairs enough, 8 when bright is shown as bold, 0 on a
  // terminal without colour.
  int foregrounds = 8;
  // The terminal has too few pairs for all 64 combinations beside pair 0, so
  // pair 0, set to grey on black, stands for attribute 07h.
  bool greyOnBlackIsPairZero = false;
};

ColourScheme chooseColourScheme(bool hasColours, int colours, int colourPairs);

// The curses colour number (ANSI order: 0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white; +8 bright) of a PC colour 0-15.
int cursesColour(int pcColour);

struct CellStyle {
  int pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // a background where there are no colours
  bool operator==(const CellStyle&) const = default;
};

CellStyle cellStyle(const ColourScheme& scheme, uint8_t attr);

// The pairs the scheme uses, from 1, and what each pair holds.
int highestPair(const ColourScheme& scheme);
struct PairColours {
  int foreground;  // curses colour numbers
  int background;
};
PairColours pairColours(const ColourScheme& scheme, int pair);

}  // namespace pc::host
