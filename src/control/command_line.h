// The command line: --help and --version are answered before the console
// is set up; every other argument is ignored, as it always has been.
#pragma once

#include <optional>
#include <string>

namespace control {

// The text to print for the first of --help, -h and --version among the
// arguments, or none when there is none of them.
std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv);

}  // namespace control
