#pragma once
// A lab output folder: DIR/matches.csv (one row per match) and DIR/lab.json (what
// batch and shard the rows are). lab.json is written last and names the size and
// hash of the matches.csv it describes, so a folder is a whole batch or refused:
// a run killed between the two files leaves one batch's rows beside another's
// description, and a reader sees that they do not belong together.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/lab.h"

namespace app::lab {

using Json = nlohmann::ordered_json;

// lab.json's "batch": everything that decides the rows.
Json BatchJson(const Batch& b);

// "I/N" with 0 <= I < N, nothing else.
bool ParseShard(const std::string& text, Shard* out);

// Writes matches.csv, then lab.json (meta plus "matches_csv": its size and hash).
bool WriteBatch(const std::filesystem::path& dir, Json meta, const std::vector<Row>& rows, std::string* error);

// Reads a folder written by WriteBatch; every refusal names the file (and line).
bool ReadBatch(const std::filesystem::path& dir, Json* meta, std::vector<Row>* rows, std::string* error);

// Joins the shards of one batch into `out`. 0 done, 1 cannot write, 2 damaged or
// mismatched input; *message is the line to show either way.
int Merge(const std::vector<std::string>& dirs, const std::filesystem::path& out, std::string* message);

// Test hook: with TALLOW_LAB_KILL_BETWEEN_FILES set, a batch's writer kills its
// own process after matches.csv and before lab.json, as a power cut there would.
constexpr const char* kKillBetweenFilesVariable = "TALLOW_LAB_KILL_BETWEEN_FILES";

}  // namespace app::lab
