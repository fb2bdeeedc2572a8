// The tool's temporary files: each held locked by its writer while it
// exists, so that one nobody holds is known to be left by a run that ended,
// and removed by the writer itself when SIGINT, SIGTERM or SIGHUP end it.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

namespace topic_tool {

// The temporary files' names: this prefix and six random characters.
inline constexpr const char* kTemporaryPrefix = ".quillory-topic.";

// Creates a new temporary file in `folder`, open for reading and writing
// and locked for as long as `fd` (or a duplicate of it) stays open. Its
// path, in `path`, is removed if SIGINT, SIGTERM or SIGHUP ends the process
// before it is renamed or unlinked by the two calls below. -1 with errno
// when it cannot be made.
int MakeTemporary(const std::string& folder, std::string& path);

// Renames or removes a temporary made above, and forgets it.
int RenameTemporary(const std::string& path, const std::string& target);
void UnlinkTemporary(const std::string& path);

// Calls `each` with the path and size of every temporary in `folder` that
// no writer holds (its writer is gone), while this process holds it
// instead; `each` may unlink it. A temporary this user may not open is
// left alone. Returns how many were passed.
int ForEachLeftTemporary(
    const std::string& folder,
    const std::function<void(const std::string& path, off_t size)>& each);

// Removes the temporaries in `folder` that runs which ended left, whatever
// their age; a live writer's stay. Returns how many went.
int RemoveLeftTemporaries(const std::string& folder);

}  // namespace topic_tool
