// Attribute to colour pair: pair = 1 + background * foregrounds + foreground,
// or, where pair 0 must be used, background * 8 + (foreground XOR 7) so that
// grey on black falls on pair 0.
#include "pc/host/text_colours.h"

#include <array>

namespace pc::host {
namespace {

constexpr std::array<int, 8> ansiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int foregroundOf(uint8_t attr) {
  return attr & 0x0F;
}
constexpr int backgroundOf(uint8_t attr) {
  return (attr >> 4) & 0x07;
}
constexpr bool blinks(uint8_t attr) {
  return (attr & 0x80) != 0;
}

int pairOf(const ColourScheme& scheme, int foreground, int background) {
  if (scheme.greyOnBlackIsPairZero) return background * 8 + (foreground ^ 7);
  return 1 + background * scheme.foregrounds + foreground;
}

}  // namespace

ColourScheme chooseColourScheme(bool hasColours, int colours, int colourPairs) {
  if (!hasColours || colours < 8) return {.foregrounds = 0};
  if (colours >= 16 && colourPairs > 16 * 8) return {.foregrounds = 16};
  return {.foregrounds = 8, .greyOnBlackIsPairZero = colourPairs <= 8 * 8};
}

int cursesColour(int pcColour) {
  return ansiOfPc[pcColour & 7] + (pcColour & 8);
}

CellStyle cellStyle(const ColourScheme& scheme, uint8_t attr) {
  int foreground = foregroundOf(attr), background = backgroundOf(attr);
  CellStyle style{.blink = blinks(attr)};
  if (scheme.foregrounds == 0) {
    style.bold = (foreground & 8) != 0;
    style.reverse = background != 0 && (foreground & 7) == 0;
    return style;
  }
  if (scheme.foregrounds == 8) {
    style.bold = (foreground & 8) != 0;
    foreground &= 7;
  }
  style.pair = pairOf(scheme, foreground, background);
  return style;
}

int highestPair(const ColourScheme& scheme) {
  if (scheme.greyOnBlackIsPairZero) return 8 * 8 - 1;
  return scheme.foregrounds * 8;
}

PairColours pairColours(const ColourScheme& scheme, int pair) {
  int foreground, background;
  if (scheme.greyOnBlackIsPairZero) {
    background = pair / 8;
    foreground = (pair % 8) ^ 7;
  } else {
    background = (pair - 1) / scheme.foregrounds;
    foreground = (pair - 1) % scheme.foregrounds;
  }
  return {cursesColour(foreground), cursesColour(background)};
}

}  // namespace pc::host
