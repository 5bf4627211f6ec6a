// The two status rows at the bottom of the sysop's screen: who is on and
// how, a help page of the sysop keys and a page of serial-port facts.
#pragma once

#include <cstdint>

namespace door {

enum StatusPage : uint16_t {
  statusMain = 1,
  statusHelp = 2,
  statusPort = 3,
  statusToggle = 5,
  statusBlank = 6,
};

void statusRefresh();
void statusErase();
void statusNextPage();
// Alt-N and Alt-X: the sysop flag ('N' or 'X') on or off.
void statusToggleSysopFlag(char letter);
void statusDraw();

}  // namespace door
