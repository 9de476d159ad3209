#include "ui/context/state_store.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi::ui {
namespace {

struct Counter {
  int value;
};

TEST(StateStore, GetKeepsOneObjectPerKeyAndReplacesAnotherType) {
  StateStore store;
  Counter* counter = StateStore::get<Counter>(store, 0x4B434D44);
  EXPECT_EQ(counter->value, 0);  // value-initialised
  counter->value = 7;
  EXPECT_EQ(StateStore::get<Counter>(store, 0x4B434D44), counter);
  EXPECT_EQ(StateStore::get<Counter>(store, 0x4B434D44)->value, 7);

  // Another key is another object.
  EXPECT_NE(StateStore::get<Counter>(store, 1), counter);

  // Asking the key for another type replaces what it held with a fresh object.
  std::string* text = StateStore::get<std::string>(store, 0x4B434D44);
  EXPECT_TRUE(text->empty());
  *text = "kept";
  Counter* fresh = StateStore::get<Counter>(store, 0x4B434D44);
  EXPECT_EQ(fresh->value, 0);
}

}  // namespace
}  // namespace tavi::ui
