// Where the example topics are for the program that runs: installed beside
// it, or, for a program run from its build folder, the tree's own examples/.
#pragma once

#include <string>

namespace console {

// The installed examples' folder when this program runs from the folder it
// is installed in (or the tree it was built from has no examples/ any more);
// else the examples/ of that tree, which is all a build folder's program has.
std::string ExamplesFolder();

}  // namespace console
