// Figures at a glance: a share per pass as one block character each.
#pragma once

#include <string>
#include <vector>

namespace topic_tool {

// One of ▁▂▃▄▅▆▇█ for each share (0 to 1), lowest to highest.
std::string Sparkline(const std::vector<double>& shares);

// "rising", "falling" or "steady": the last pass against the mean of the
// ones before it, by more than five points.
const char* Trend(const std::vector<double>& shares);

}  // namespace topic_tool
