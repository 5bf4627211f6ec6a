// A last way to give the sysop's terminal back, for a crash handler: curses'
// endwin may not run in a signal handler, but write and tcsetattr may, so
// the terminal console notes beforehand what endwin would send and the modes
// the terminal had before curses, and the rescue replays them.
#pragma once

namespace pc::host {

// The modes of the terminal on fd, before curses changes them.
void noteShellModes(int fd);
// The sequences that leave curses mode on the current curses terminal at its
// current size; again after every resize.
void noteTerminalSequences();
// Whether a terminal console has the terminal now (not while a child
// program has it).
void setTerminalLive(bool live);

// Gives the terminal back if a terminal console has it. Safe in a signal
// handler.
void restoreTerminalInEmergency();

}  // namespace pc::host
