// The players of one trial of the campaign across hosts: a caller per door
// on every host, and players of the board who do not call. Each caller's
// visit is one round, answered from a script, so the total and the position
// it must leave in qvx.scr are known before the door starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace campaign {

struct Caller {
  std::string name;
  int host;  // index of the host the caller's door runs on
  int node;  // the door's node number, from 1, unique across hosts
  bool inFile;
  int32_t total;         // before the visit
  int16_t nextQuestion;  // before the visit
  int rightAnswers;
};

struct Resting {
  std::string name;
  std::string date;
  int32_t total;
  int16_t nextQuestion;
};

std::vector<Caller> makeCallers(const std::vector<std::string>& hostNames, int doorsPerHost);
std::vector<Resting> restingPlayers();

int32_t totalAfter(const Caller& c);
int16_t nextAfter(const Caller& c);

// Writes the shared files (a bank, qvx.scr, qvx.usr) and each node's
// DOOR.SYS on COM1 and nodeNN.cfg into dir. False when a file cannot be
// written.
bool prepareDoorDirectory(const std::string& dir, const std::vector<Caller>& callers);

// The configuration of a caller's node, relative to the door directory.
std::string configOf(const Caller& c);

}  // namespace campaign
