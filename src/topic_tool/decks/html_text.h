// The text an HTML field shows, for Anki's exports with "#html:true": tags
// stripped, entities decoded, <br> and block boundaries as blanks, white
// space collapsed as a browser shows it, and Anki's [sound:...] references
// left out.
#pragma once

#include <string>
#include <string_view>

namespace topic_tool {

// Parsed by libxml2's HTML parser, which knows every HTML 4 entity and takes
// broken markup the way browsers do.
// `html` and the result are UTF-8. REQUIRES: HtmlParserLoads.
std::string HtmlText(std::string_view html);

// Whether the parser could be loaded; false with the library's name and the
// system's reason in `failure`.
bool HtmlParserLoads(std::string& failure);

}  // namespace topic_tool
