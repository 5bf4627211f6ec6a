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

// The handler's counters, for the status of a call and for tests.
struct TickCounters {
  uint16_t tickCount = 0;
  uint16_t carrierCountdown = 10;
  uint16_t carrierMisses = 0;
  uint8_t refreshSeconds = 0;
  uint8_t idleSeconds = 0;
  uint8_t idleMinutes = 0;
  uint8_t warningMinute = 2;
  uint8_t limitMinute = 5;
  uint16_t speakerOn = 0;
  uint16_t speakerTicks = 4;
};
extern TickCounters tickCounters;

}  // namespace door
