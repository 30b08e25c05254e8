#pragma once
// The lab's worker pool: units on several processes at once.
#include <string>
#include <vector>

#include "app/lab.h"

namespace app::lab {

// Runs units [first, last) of the batch on `jobs` worker processes, whose own log
// lines go to logPath; the rows sorted by id. False with *error when a worker
// could not start or stopped before its end.
bool RunUnits(const Batch& b, int first, int last, int jobs, const std::string& logPath, std::vector<Row>* rows,
              std::string* error);

}  // namespace app::lab
