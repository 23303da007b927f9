// An explanation's grids alone as JSON, for a form that holds them beside
// other things (Step Through's frames): the cells, results and numbers
// exactly as explanationJson writes them.
#pragma once

#include "core/Explanation.h"

#include <string>
#include <vector>

namespace pixtarel {

// A JSON array, one object a grid.
std::string gridsJson(const std::vector<ExplainGrid> &grids);

} // namespace pixtarel
