// The sparkline's blocks and the trend's words.
#include "topic_tool/sparkline.h"

#include <algorithm>
#include <cmath>

namespace topic_tool {

std::string Sparkline(const std::vector<double>& shares) {
  static const char* const kBlocks[8] = {"▁", "▂", "▃", "▄",
                                         "▅", "▆", "▇", "█"};
  std::string line;
  for (double share : shares) {
    int level = static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 7));
    line += kBlocks[level];
  }
  return line;
}

const char* Trend(const std::vector<double>& shares) {
  if (shares.size() < 2) return "steady";
  double before = 0;
  for (std::size_t i = 0; i + 1 < shares.size(); ++i) before += shares[i];
  before /= static_cast<double>(shares.size() - 1);
  // Shares are fractions such as 11/20, which a double holds only nearly:
  // a change of exactly five points must stay "steady", not come out a
  // hair over it.
  constexpr double kFivePoints = 0.05 + 1e-9;
  double change = shares.back() - before;
  if (change > kFivePoints) return "rising";
  if (change < -kFivePoints) return "falling";
  return "steady";
}

}  // namespace topic_tool
