// Names for new topic files: eight-plus-three, upper case, made from the
// topic's name and not yet taken in the folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace topic_tool {

// The first of STEM.DAT, STEM~1.DAT, ... STE~10.DAT ... for which `taken`
// is false, where STEM is the first eight ASCII letters and digits of the
// UTF-8 topic name (after transliteration), or TOPIC when it has none. Empty
// when every name up to ~9999 is taken.
std::string NewTopicFileName(
    std::string_view topicName,
    const std::function<bool(const std::string&)>& taken);

}  // namespace topic_tool
