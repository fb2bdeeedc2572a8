// Tables indexed from 1, made once with a fixed size and never resized.
#pragma once

#include <cassert>
#include <new>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "console/program_end.h"

namespace topics {

template <typename T>
struct Table {
  std::vector<T> items;

  int Count() const { return static_cast<int>(items.size()); }
  T& operator[](int i) {
    assert(i >= 1 && i <= Count());
    return items[i - 1];
  }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= Count());
    return items[i - 1];
  }
};

// A table with indexes 1 to `count`, every entry a fresh T. A count below 1
// is "Subscript out of range"; a table that does not fit is "Out of memory".
template <typename T>
Table<T> MakeTable(
    int count, std::source_location where = std::source_location::current()) {
  if (count < 1) console::FatalError(console::kSubscriptOutOfRange, where);
  Table<T> table;
  try {
    table.items.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    console::FatalError(console::kOutOfMemory, where);
  }
  return table;
}

inline Table<std::string> MakeTextTable(
    int count, std::source_location where = std::source_location::current()) {
  return MakeTable<std::string>(count, where);
}

inline Table<std::string_view> MakeViewTable(
    int count, std::source_location where = std::source_location::current()) {
  return MakeTable<std::string_view>(count, where);
}

}  // namespace topics
