// The door's timer-tick handler: carrier watch, inactivity, refresh and beep.
#include "door/terminal/clock_tick.h"

#include "door/bbs/door_state.h"
#include "door/serial/serial.h"
#include "pc/machine.h"

namespace door {

namespace {

constexpr uint16_t ticksPerSecond = 19;  // counted when the count exceeds 18
constexpr uint8_t secondsPerMinute = 59;
constexpr uint16_t carrierReload = 9;
constexpr uint16_t missesAllowed = 9;
constexpr uint16_t beepTicks = 4;
constexpr uint16_t beepDivisor = 400;  // 1193182 / 400: about 2983 Hz

// Ten missed carrier checks in a run, however far apart, end the call.
bool watchCarrier() {
  if (doorState.localLogin || --doorState.ticks.carrierCountdown != 0) return true;
  doorState.ticks.carrierCountdown = carrierReload;
  if (serialCarrierDetect()) return true;
  if (++doorState.ticks.carrierMisses <= missesAllowed) return true;
  doorState.remoteOff = 1;
  doorState.exitReason = 1;
  doorState.doorExit = 1;
  return false;
}

void countSecond() {
  if (++doorState.ticks.refreshSeconds == secondsPerMinute) {
    doorState.ticks.refreshSeconds = 0;
    doorState.statusRefreshDue = 1;
  }
  // The warning and the timeout come once, as an idle minute is completed.
  if (++doorState.ticks.idleSeconds != secondsPerMinute) return;
  doorState.ticks.idleSeconds = 0;
  ++doorState.ticks.idleMinutes;
  if (doorState.ticks.idleMinutes < doorState.ticks.warningMinute) return;
  if (doorState.ticks.idleMinutes == doorState.ticks.limitMinute) {
    doorState.sendGiveUp = 1;
    doorState.exitReason = 2;
    doorBeep();
    doorState.doorExit = 1;
  } else {
    doorBeep();
  }
}

void serveSpeaker() {
  if (!doorState.ticks.speakerOn || --doorState.ticks.speakerTicks != 0) return;
  doorState.ticks.speakerTicks = beepTicks;
  doorState.ticks.speakerOn = 0;
  speakerOff();
}

void onTick() {
  if (!doorState.remoteOff) {
    ++doorState.ticks.tickCount;
    if (watchCarrier() && doorState.ticks.tickCount > ticksPerSecond - 1) {
      doorState.ticks.tickCount = 0;
      countSecond();
    }
  }
  serveSpeaker();
}

void tickHandler(pc::Registers& r) {
  pc::cli();
  if (!doorState.tickSuspended) {
    doorState.tickSuspended = 1;
    pc::sti();
    onTick();
    doorState.tickSuspended = 0;
  }
  pc::sti();
  doorState.savedVectors.tick(r);
}

}  // namespace

void installTickHandler() {
  doorState.savedVectors.tick = pc::getVector(0x08);
  pc::setVector(0x08, tickHandler);
}

void removeTickHandler() {
  pc::setVector(0x08, doorState.savedVectors.tick);
  doorState.savedVectors.tick = nullptr;
}

void setInactivityLimits(uint8_t warningMinute, uint8_t limitMinute) {
  doorState.ticks.warningMinute = warningMinute;
  doorState.ticks.limitMinute = limitMinute;
  restartIdleCount();
}

void restartIdleCount() {
  pc::InterruptsOff off;
  doorState.ticks.idleSeconds = 0;
  doorState.ticks.idleMinutes = 0;
}

void doorBeep() {
  if (doorState.localDisplay && !doorState.speakerSilenced) {
    doorState.ticks.speakerOn = 1;
    if ((pc::inp(0x61) & 0x03) == 0) {
      pc::outp(0x61, uint8_t(pc::inp(0x61) | 0x03));
      pc::outp(0x43, 0xB6);
    }
    pc::outp(0x42, beepDivisor & 0xFF);
    pc::outp(0x42, beepDivisor >> 8);
  }
  if (!doorState.localLogin && !doorState.txActive) serialSendBell();
}

void speakerOff() { pc::outp(0x61, uint8_t(pc::inp(0x61) & ~0x03)); }

}  // namespace door
