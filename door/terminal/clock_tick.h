// The handler chained onto the timer tick (int 08h): carrier watch, keyboard
// inactivity, the status-line refresh request and the end of a beep.
#pragma once

#include <cstdint>

namespace door {

void installTickHandler();
void removeTickHandler();

void setInactivityLimits(uint8_t warningMinute, uint8_t limitMinute);
void restartIdleCount();
void doorBeep();
void speakerOff();

}  // namespace door
