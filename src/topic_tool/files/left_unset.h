// Tables whose entries are each written before they are read, made without
// being filled: the memory of a large one is then first touched where it is
// filled, on the threads that fill it, rather than all at once by the
// thread that makes the room.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace topic_tool {

// An allocator that leaves the entries a table is resized to unset. They
// must be of a type that comes to be with its memory (copied as bytes and
// gone without a trace), whatever its braces would fill it with.
template <typename T>
struct LeftUnset : std::allocator<T> {
  using std::allocator<T>::allocator;
  template <typename U>
  struct rebind {
    using other = LeftUnset<U>;
  };
  template <typename U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U> &&
                  std::is_trivially_destructible_v<U>);
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    std::construct_at(at, std::forward<Args>(args)...);
  }
};

template <typename T>
using UnsetTable = std::vector<T, LeftUnset<T>>;

}  // namespace topic_tool
