// The standard-streams line: raw bytes on standard input and output.
#include "pc/host/stdio_line.h"

namespace pc::host {

StdioLine::StdioLine(int in, int out) : StreamLine({in, out, false}), terminal_(in) {}

}  // namespace pc::host
