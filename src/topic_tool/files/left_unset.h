// Tables whose entries are each written before they are read, made without
// being filled: the memory of a large one is then first touched where it is
// filled, on the threads that fill it, rather than all at once by the
// thread that makes the room.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace topic_tool {

// An allocator that leaves the entries a table is resized to unset.
template <typename T>
struct LeftUnset : std::allocator<T> {
  using std::allocator<T>::allocator;
  template <typename U>
  struct rebind {
    using other = LeftUnset<U>;
  };
  template <typename U>
  void construct(U* at) noexcept {
    static_assert(std::is_trivially_default_constructible_v<U>);
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    std::construct_at(at, std::forward<Args>(args)...);
  }
};

template <typename T>
using UnsetTable = std::vector<T, LeftUnset<T>>;

}  // namespace topic_tool
