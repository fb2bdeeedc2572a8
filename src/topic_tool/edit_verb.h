// `quillory-topic edit`: a topic's cards in the user's own text editor, as
// the UTF-8 tab-separated text `export` writes, read back with the import's
// rules and written over the topic only once they read without an error.
#pragma once

#include <cstdio>
#include <string>

#include "topic_tool/files/diagnostics.h"

namespace topic_tool {

struct EditOptions {
  std::string topic;  // a menu letter, a topic's name or a topic file
  // Standard input and output are a terminal, for the editor and for the
  // question whether to edit again after the topic changed meanwhile.
  bool terminal = false;
};

// The editor is $VISUAL, else $EDITOR, else sensible-editor, else vi; without
// a terminal only one named in VISUAL or EDITOR is run. After an error the
// question whether to edit again is answered on `answers`. The topic is
// written only when it is still what the text was made from.
Exit Edit(const EditOptions& options, std::FILE* out, std::FILE* err,
          std::FILE* answers);

}  // namespace topic_tool
