// The sysop's local mirror: plain text and the status line through the BIOS
// video services, ANSI text through the DOS console; hooks on int 10h and
// int 21h keep both inside the text window above the status rows.
#pragma once

#include <cstdint>

namespace door {

void localEcho(const char* text);
void localPutChar(uint8_t ch);
// The status line's writer: bytes 128-255 go through the teletype too and
// keep the attribute their cell has.
void localWrite(const char* text);
void localEchoAnsi(const char* text);
void localAdvance();
// The same character count times in localAttribute, cursor unmoved.
void localRepeat(uint8_t ch, int count);
// One character through DOS display output.
void localDosChar(uint8_t ch);

// 1-based cursor position.
void setCursor(int row, int column);
int cursorRow();
int cursorColumn();

void windowFull();
void windowRestore();
void screenBlank();

// Hooks int 10h and int 21h; the previous vectors come back with
// removeScreenHooks.
void installScreenHooks();
void removeScreenHooks();
// True while int 10h and int 21h hold the door's hooks and those chain
// straight to the BIOS and DOS: nobody else sees the local output on its
// way, so the door may write the cells itself where the hooks would only
// pass the write on.
bool screenHooksAlone();

}  // namespace door
