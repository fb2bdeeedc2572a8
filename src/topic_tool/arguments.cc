// Splitting a verb's words into operands and options.
#include "topic_tool/arguments.h"

namespace topic_tool {
namespace {

const OptionRule* FindRule(std::span<const OptionRule> rules,
                           std::string_view name) {
  for (const OptionRule& rule : rules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

}  // namespace

// An option not given and a flag that was given both yield ""; Has tells them apart.
std::string Arguments::Value(const std::string& name) const {
  auto found = options.find(name);
  return found == options.end() ? "" : found->second;
}

bool ParseArguments(const std::vector<std::string>& words,
                    std::span<const OptionRule> rules, Arguments& arguments,
                    std::string* error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is an operand, and after "--" so is everything else, dashes or not.
    if (optionsEnded || !word.starts_with("-") || word == "-") {
      arguments.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::size_t equals = word.find('=');
    // Without an equals sign `equals` is npos, and substr then takes the whole word.
    std::string name = word.substr(0, equals);
    const OptionRule* rule = FindRule(rules, name);
    if (rule == nullptr) {
      *error = "unknown option " + name;
      return false;
    }
    std::string value;
    if (rule->takesValue && equals != std::string::npos) {
      // Split at the first equals sign only: "--a=b=c" has the value "b=c".
      value = word.substr(equals + 1);
    } else if (rule->takesValue && i + 1 < words.size()) {
      // The next word is the value whatever it looks like, even "--", and the increment keeps the
      // loop from reading it again.
      value = words[++i];
    } else if (rule->takesValue || equals != std::string::npos) {
      *error = name + (rule->takesValue ? " needs a value" : " takes no value");
      return false;
    }
    // emplace does not overwrite, so a repeated name is caught here, with the first value still in
    // place.
    if (!arguments.options.emplace(name, value).second) {
      *error = name + " is given twice";
      return false;
    }
  }
  return true;
}

}  // namespace topic_tool
