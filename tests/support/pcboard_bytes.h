// A newer-layout PCBOARD.SYS of 129 bytes with a caller in it, written out
// byte by byte: JOHN SMITH at 19200 with colour.
#pragma once

#include <string>

namespace qvxtest {

inline std::string newerPcboardBytes() {
  std::string b(129, ' ');
  b.replace(0, 8, "-1 0 0 0");
  b[9] = '1';   // error corrected
  b[11] = 'Y';  // colour
  b.replace(13, 5, "19200");
  b.replace(18, 5, "2400 ");
  b[23] = 7;
  b[24] = 0;
  b.replace(25, 4, "JOHN");
  b.replace(56, 5, "09:30");
  b[78] = 5;
  b[79] = 0;
  b.replace(84, 25, "JOHN SMITH               ");
  b[109] = 30;
  b[110] = 0;
  b[111] = 3;
  b.replace(112, 5, "10:10");
  b[114] = ':';
  b[117] = '1';  // event active
  b[119] = '0';  // not sliding
  b[125] = '1';
  b[128] = 1;
  return b;
}

}  // namespace qvxtest
