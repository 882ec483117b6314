// The figures every benchmark reports of its runs: the fastest, the median and the slowest.
#pragma once

#include <algorithm>
#include <vector>

namespace bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

// An empty list of runs has no figures: all three are 0.
inline Spread spread(std::vector<double> runs) {
    if (runs.empty()) return {};
    std::sort(runs.begin(), runs.end());
    return {runs.front(), runs[runs.size() / 2], runs.back()};
}

}  // namespace bench
