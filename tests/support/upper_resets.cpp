// Compiled into the test programs of the records and the game: their single
// instances go back to their start around every test, as the door fixture
// does for the door's own (tests/support/single_instances.h).
#include <gtest/gtest.h>

#include "tests/support/single_instances.h"

namespace qvxtest {
namespace {

class UpperResets : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { resetSingleInstances(); }
  void OnTestEnd(const testing::TestInfo&) override { resetSingleInstances(); }
};

const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new UpperResets);
  return true;
}();

}  // namespace
}  // namespace qvxtest
