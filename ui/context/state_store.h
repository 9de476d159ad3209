#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>

namespace tavi::ui {

// Memory of immediate-mode widgets across frames: one typed object per 32-bit
// key, made on first use and kept until the UI context goes away. Keys are
// four-character codes read big-endian ('PICT' = 0x50494354) or ImGui ids.
class StateStore {
 public:
  // The T under key, value-initialised on first use. A key that holds another
  // type is given a fresh T instead. The pointer lives until the key is
  // replaced or the store is destroyed.
  template <class T>
  static T* get(StateStore& store, std::uint32_t key) {
    Entry& entry = store.entries_[key];
    if (entry.type == nullptr || *entry.type != typeid(T)) {
      entry.state = std::make_shared<T>();
      entry.type = &typeid(T);
    }
    return static_cast<T*>(entry.state.get());
  }

 private:
  struct Entry {
    const std::type_info* type = nullptr;
    std::shared_ptr<void> state;
  };
  std::unordered_map<std::uint32_t, Entry> entries_;
};

}  // namespace tavi::ui
