// Keys from the sysop's keyboard and from the caller, merged into one
// stream; the pause for Enter, the line editor and the two-colour prompts.
// Every wait ends as soon as doorExit is set.
#pragma once

#include <cstdint>

namespace door {

constexpr uint16_t keyEnter = 13;
constexpr uint16_t keyCtrlK = 11;

uint16_t pollLocalKey();
uint16_t pollCallerKey();
uint16_t doorPollKey();
uint16_t doorGetKey();
// Takes the next key off the queue, if one waits: 1 when it was key, else 0
// (the key is gone either way).
uint16_t doorTakeKeyIs(uint16_t key);
void doorPressEnter();
void doorInputLine(char* buffer, int maximum);
void doorReadCommand();
uint16_t doorNextParam();
void doorAsk(const char* first, const char* second);

// The library's other prompts, built from doorAsk's steps.
void doorAskNone(const char* text);
void doorAskNone(const char* first, const char* second);
void doorAskDefault(const char* text, bool yesIsDefault);
// doorReadCommand, then the typed line and extra columns are erased.
void doorReadCommandErase(int extraColumns);

}  // namespace door
