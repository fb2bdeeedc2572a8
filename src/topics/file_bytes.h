// A file's bytes, read whole with read() into one buffer this owns. Never
// mapped: a file that shrinks or grows while it is read is a result to
// report, never a signal.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace topics {

// Frees a room of ReadFileBytes, which may start at a large page.
struct FreeRoom {
  void operator()(char* data) const { std::free(data); }
};

// Room for `room` bytes that are written before anything reads them: not
// cleared, and from 4 MiB up starting at a large page and asked for in
// large pages. Null without memory; freed by FreeRoom.
char* NewRoom(std::size_t room);

struct FileBytes {
  std::unique_ptr<char[], FreeRoom> data;
  std::size_t size = 0;  // bytes read
  std::size_t room = 0;  // bytes `data` has room for
  int systemError = 0;   // errno of a read that failed; 0 otherwise
  // The file was an ordinary file whose size at the start was not the size
  // read: it was cut short or written to while it was read.
  bool changed = false;

  std::string_view View() const { return {data.get(), size}; }
};

// Reads the file open on `fd` from where it stands to its end; the caller
// still closes it. The room `bytes` holds already is read into when the
// file fits it (its pages are in memory already), and let go of otherwise.
// False when a read failed (`systemError`) or there was no memory for the bytes
// (`systemError` is ENOMEM); `bytes` then holds what came before. An ordinary
// file is read into room for its size and one byte more, so that a file that
// grew is seen without a second buffer.
bool ReadFileBytes(int fd, FileBytes& bytes);

}  // namespace topics
