// A verb's command line: operands, and options as `--name VALUE`,
// `--name=VALUE` or a lone `--flag`, in any order; `--` ends the options.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace topic_tool {

struct OptionRule {
  std::string_view name;  // with its dashes: "--name"
  bool takesValue = false;
};

struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // a flag maps to ""

  bool Has(const std::string& name) const { return options.count(name) > 0; }
  std::string Value(const std::string& name) const;
};

// False with the reason in `error` for an unknown option, a missing value
// or an option given twice.
bool ParseArguments(const std::vector<std::string>& words,
                    std::span<const OptionRule> rules, Arguments& arguments,
                    std::string* error);

}  // namespace topic_tool
