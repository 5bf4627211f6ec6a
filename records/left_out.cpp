// Saying what a table leaves out of its file, in one line for the sysop.
#include "records/left_out.h"

namespace records {
namespace {

constexpr size_t namedAtMost = 5;  // records named one by one; the rest are counted

void add(std::string& text, const std::string& part) {
  text += (text.empty() ? "" : ", ") + part;
}

}  // namespace

std::string describe(const LeftOut& leftOut) {
  std::string text;
  size_t named = 0;
  for (const LeftOut::Record& r : leftOut.records) {
    if (named++ == namedAtMost) break;
    add(text, "record " + std::to_string(r.number) + " (" + r.why + ")");
  }
  if (leftOut.records.size() > namedAtMost) {
    add(text, std::to_string(leftOut.records.size() - namedAtMost) + " more records");
  }
  named = 0;
  for (size_t number : leftOut.cleaned) {
    if (named++ == namedAtMost) break;
    add(text, "the control bytes of record " + std::to_string(number));
  }
  if (leftOut.cleaned.size() > namedAtMost) {
    add(text, "those of " + std::to_string(leftOut.cleaned.size() - namedAtMost) + " more");
  }
  if (leftOut.tailBytes > 0) {
    add(text, "the last " + std::to_string(leftOut.tailBytes) +
                  (leftOut.tailBytes == 1 ? " byte" : " bytes") + " (not a whole record)");
  }
  return text;
}

}  // namespace records
