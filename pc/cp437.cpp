// The two tables of code page 437, sixteen bytes a line, and the UTF-8 form of a glyph.
#include "pc/cp437.h"

#include <array>

namespace pc {
namespace {

constexpr std::array<char32_t, 256> glyphs = {
    // 00h-1Fh: the symbols the adapter draws for the control codes.
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 20h-7Fh: ASCII, and the house at 7Fh.
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 80h-AFh: accented letters, currency, punctuation.
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // B0h-DFh: shades, box drawing, blocks.
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // E0h-FFh: Greek letters and mathematics; FFh is a no-break space.
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

constexpr std::array<char, 256> ascii = {
    ' ', 'o',  'o', '*', '*', '*', '*', '.', '#', 'o', '#', 'o', 'o', '*', '*', '*', '>',  '<', '|',
    '!', 'P',  'S', '-', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v', ' ', '!', '"', '#',  '$', '%',
    '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/', '0', '1', '2', '3', '4', '5', '6',  '7', '8',
    '9', ':',  ';', '<', '=', '>', '?', '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',  'J', 'K',
    'L', 'M',  'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^',
    '_', '`',  'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',  'p', 'q',
    'r', 's',  't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^', 'C', 'u', 'e',  'a', 'a',
    'a', 'a',  'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A', 'E', 'a', 'A', 'o', 'o', 'o',  'u', 'u',
    'y', 'O',  'U', 'c', 'L', 'Y', 'P', 'f', 'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?',  '-', '-',
    '/', '/',  '!', '<', '>', '#', '#', '#', '|', '+', '+', '+', '+', '+', '+', '|', '+',  '+', '+',
    '+', '+',  '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '-', '+',  '+', '+',
    '+', '+',  '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#', 'a', 'B',  'G', 'p',
    'S', 's',  'u', 't', 'F', 'O', 'O', 'd', '8', 'f', 'e', 'n', '=', '+', '>', '<', '|',  '|', '/',
    '~', 'o',  '.', '.', 'v', 'n', '2', '#', ' ',
};

// The tables agree on ASCII and every fallback is printable.
constexpr bool tablesAgree() {
  for (int b = 0; b < 256; ++b) {
    if (ascii[b] < 0x20 || ascii[b] > 0x7E) return false;
    if (b >= 0x20 && b < 0x7F && glyphs[b] != char32_t(b)) return false;
    if (b >= 0x20 && b < 0x7F && ascii[b] != char(b)) return false;
  }
  return true;
}
static_assert(tablesAgree());
// A short table would leave zeros at its end.
static_assert(glyphs[0xFF] == 0xA0 && glyphs[0xFE] == U'■' && ascii[0xFF] == ' ');

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) {
  return glyphs[byte];
}

char cp437ToAscii(uint8_t byte) {
  return ascii[byte];
}

std::optional<uint8_t> cp437FromUnicode(char32_t ch) {
  if (ch < 0x80) return uint8_t(ch);
  for (int b = 0x80; b < 0x100; ++b) {
    if (glyphs[b] == ch) return uint8_t(b);
  }
  return std::nullopt;
}

size_t utf8Form(char32_t ch, uint8_t* out) {
  if (ch < 0x80) {
    out[0] = uint8_t(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = uint8_t(0xC0 | ch >> 6);
    out[1] = uint8_t(0x80 | (ch & 0x3F));
    return 2;
  }
  out[0] = uint8_t(0xE0 | ch >> 12);
  out[1] = uint8_t(0x80 | (ch >> 6 & 0x3F));
  out[2] = uint8_t(0x80 | (ch & 0x3F));
  return 3;
}

}  // namespace pc
