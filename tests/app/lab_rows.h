// The rows of a lab batch's matches.csv, read back through the lab's own parser;
// every line must parse and the header must be the lab's.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/lab.h"

namespace testsupport {

inline std::vector<app::lab::Row> LabRows(const std::string& csv) {
  std::vector<app::lab::Row> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, app::lab::kCsvHeader);
  while (std::getline(in, line)) {
    app::lab::Row r;
    EXPECT_TRUE(app::lab::FromCsv(line, &r)) << line;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace testsupport
