// `quillory-topic edit`: a topic's cards in the user's own text editor, as
// the UTF-8 tab-separated text `export` writes, read back with the import's
// rules and written over the topic only once they read without an error.
#pragma once

#include <cstdio>
#include <string>

namespace topic_tool {

struct EditOptions {
  std::string topic;  // a menu letter, a topic's name or a topic file
};

// The editor is $VISUAL, else $EDITOR, else sensible-editor, else vi. After
// an error the question whether to edit again is answered on `answers`.
int Edit(const EditOptions& options, std::FILE* out, std::FILE* err,
         std::FILE* answers);

}  // namespace topic_tool
