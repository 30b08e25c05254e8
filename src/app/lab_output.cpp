// Writing and reading a lab output folder, and joining the shards of one batch.
#include "app/lab_output.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

namespace app::lab {
namespace {

namespace fs = std::filesystem;

// FNV-1a over the file's bytes: it tells one batch's rows from another's, not a
// forger's (the folder is the operator's own).
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  // The state carries over between calls, so adding a file piece by piece gives the same hash as
  // adding it whole; ReadBatch depends on this. The cast keeps bytes from 0x80 up from being
  // sign-extended into the high bits.
  void Add(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  }
  // Zero-padded to 16 digits, since the hashes are compared as text; the 17th byte is the
  // terminator.
  std::string Hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
  }
};

// Writes beside the target and then renames over it, so a reader finds the previous file or the
// complete new one, never half of it. A failure can leave the .tmp file behind.
bool WriteText(const fs::path& path, const std::string& text, std::string* error) {
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test because the last buffered bytes are written only here, and a full
    // disk may show up no earlier.
    out.close();
    if (!out) {
      *error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    *error = "cannot write " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Accepts digits only, with no sign or space. Seven digits are at most 9999999, so the conversion
// cannot overflow an int; the final test then lowers the limit to 1000000. *out may already be
// changed when this returns false.
bool Number(const std::string& s, int* out) {
  if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  std::from_chars(s.data(), s.data() + s.size(), *out);
  return *out <= 1000000;
}

// The line of `text` (1-based) where `needle` first stands, 0 when nowhere.
int LineOf(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

}  // namespace

// Merge compares this object whole, so anything that changes the rows has to be in it, and
// anything that does not must stay out or be levelled.
Json BatchJson(const Batch& b) {
  Json j;
  j["seed"] = b.seed;
  j["matches"] = b.matches;
  // A plain batch ignores the player count, so it is written as 0 and two such batches do not
  // differ by it.
  j["players"] = b.progression ? b.players : 0;
  j["progression"] = b.progression ? NameOf(b.strategy) : "";
  j["arrows"] = b.arrows == ArrowChoice::Random ? "random" : "newest";
  j["start"] = Json::object();
  // The map yields its keys in sorted order, so equal settings give the same entries in the same
  // order, which the ordered JSON type needs to compare equal.
  for (const auto& [k, v] : b.start) j["start"][k] = v;
  j["max_match_seconds"] = b.maxMatchSeconds;
  return j;
}

// "3/8" gives index 3 of 8; "8/8", "0/0", "3/" and "1/2/3" are refused. *out is written only on
// success.
bool ParseShard(const std::string& text, Shard* out) {
  const size_t slash = text.find('/');
  int i = 0, n = 0;
  if (slash == std::string::npos || !Number(text.substr(0, slash), &i) || !Number(text.substr(slash + 1), &n) ||
      n == 0 || i >= n)
    return false;
  *out = {i, n};
  return true;
}

// Builds the whole CSV in memory so that the size and hash are taken from exactly the bytes
// written. meta is a copy, so the caller's object does not gain the "matches_csv" entry. The
// caller supplies "rows", without which ReadBatch refuses the folder.
bool WriteBatch(const fs::path& dir, Json meta, const std::vector<Row>& rows, std::string* error) {
  std::string csv = std::string(kCsvHeader) + "\n";
  for (const Row& r : rows) csv += ToCsv(r) + "\n";
  Fnv hash;
  hash.Add(csv.data(), csv.size());
  meta["matches_csv"] = {{"bytes", csv.size()}, {"fnv1a64", hash.Hex()}};
  if (!WriteText(dir / "matches.csv", csv, error)) return false;
  if (std::getenv(kKillBetweenFilesVariable)) ::raise(SIGKILL);
  return WriteText(dir / "lab.json", meta.dump(2) + "\n", error);
}

// Pass an empty *rows: rows are appended and the total is compared with the count in lab.json.
// After a refusal *meta and *rows may hold part of the input and should be dropped.
bool ReadBatch(const fs::path& dir, Json* meta, std::vector<Row>* rows, std::string* error) {
  const std::string metaPath = (dir / "lab.json").string(), csvPath = (dir / "matches.csv").string();
  std::error_code ec;
  std::ifstream m;
  if (fs::is_regular_file(metaPath, ec)) m.open(metaPath, std::ios::binary);
  if (!m) {
    *error = metaPath + ": missing (not a lab output folder?)";
    return false;
  }
  const std::string metaText((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>());
  // One handler covers text that is not JSON, a missing key and a shard that is not a string, as
  // each of them throws.
  try {
    *meta = Json::parse(metaText);
    (void)meta->at("batch");
    (void)meta->at("shard").get<std::string>();
  } catch (const std::exception&) {
    *error = metaPath + ": not a lab description";
    return false;
  }
  // The file's bytes are hashed as they are read, line by line.
  std::ifstream c;
  // If the file is not there the stream stays unopened, the first getline fails, and the header
  // test below refuses the folder.
  if (fs::is_regular_file(csvPath, ec)) c.open(csvPath, std::ios::binary);
  Fnv hash;
  uint64_t bytes = 0;
  std::string line;
  int n = 0;
  bool header = false;
  while (c && std::getline(c, line)) {
    // getline strips the newline, so it has to be put back into the hash and the size, except
    // where the file ended without one: "ab\ncd" counts 3 + 2 = 5 bytes.
    const bool cut = c.eof();  // a last line without its newline
    hash.Add(line.data(), line.size());
    if (!cut) hash.Add("\n", 1);
    bytes += line.size() + (cut ? 0 : 1);
    if (++n == 1) {
      header = line == kCsvHeader;
      if (!header) break;
      continue;
    }
    Row r;
    if (!FromCsv(line, &r)) {
      *error = csvPath + ":" + std::to_string(n) + ": not a row";
      return false;
    }
    rows->push_back(r);
  }
  if (!header) {
    *error = csvPath + ": missing or of another format";
    return false;
  }
  // As many rows as the description says: a cut or padded CSV is not this shard.
  if (!meta->contains("rows") || !(*meta)["rows"].is_number_unsigned() ||
      (*meta)["rows"].get<uint64_t>() != rows->size()) {
    *error = csvPath + ": " + std::to_string(rows->size()) + " rows, lab.json says " +
             (meta->contains("rows") ? (*meta)["rows"].dump() : std::string("nothing"));
    return false;
  }
  // And the very file it was written with: the same count of rows from another
  // run (one stopped between its two files) is not this batch either.
  const int at = LineOf(metaText, "\"matches_csv\"");
  const Json* named = meta->contains("matches_csv") ? &(*meta)["matches_csv"] : nullptr;
  // Checks the shape first, so that the typed reads below cannot throw.
  if (!named || !named->is_object() || !named->contains("bytes") || !named->contains("fnv1a64") ||
      !(*named)["bytes"].is_number_unsigned() || !(*named)["fnv1a64"].is_string()) {
    *error = metaPath + ": names no matches.csv (its size and hash); an older or unfinished lab.json";
    return false;
  }
  if ((*named)["bytes"].get<uint64_t>() != bytes || (*named)["fnv1a64"].get<std::string>() != hash.Hex()) {
    *error = metaPath + ":" + std::to_string(at) + ": describes a matches.csv of " + (*named)["bytes"].dump() +
             " bytes, hash " + (*named)["fnv1a64"].get<std::string>() + "; " + csvPath + " has " +
             std::to_string(bytes) + " bytes, hash " + hash.Hex() +
             " (rows of another run: one stopped between its two files?)";
    return false;
  }
  return true;
}

int Merge(const std::vector<std::string>& dirs, const fs::path& out, std::string* message) {
  // Every shard of one batch, each once: the joined rows are the whole batch.
  Json first;
  std::vector<Row> rows;
  std::set<int> seen;
  int count = 0;
  for (const std::string& dir : dirs) {
    Json meta;
    std::vector<Row> shardRows;
    if (!ReadBatch(dir, &meta, &shardRows, message)) return 2;
    // The label exactly as the lab writes it.
    const std::string label = meta["shard"].get<std::string>();
    Shard shard;
    if (!ParseShard(label, &shard)) {
      *message = dir + "/lab.json: the shard label '" + label.substr(0, 40) + "' is not I/N with 0 <= I < N";
      return 2;
    }
    // The first folder sets the reference for batch, build and shard count; each later one must
    // agree with it.
    if (first.is_null()) {
      first = meta;
      count = shard.count;
    } else if (meta["batch"] != first["batch"] || meta["build"] != first["build"] || shard.count != count) {
      *message = dir + ": a shard of another batch (seed, matches, strategy, settings, build or shard count differ)";
      return 2;
    }
    if (!seen.insert(shard.index).second) {
      *message = dir + ": shard " + label + " given twice";
      return 2;
    }
    rows.insert(rows.end(), shardRows.begin(), shardRows.end());
  }
  // Each index is below count and none repeats, so count distinct indexes are all of them. Given
  // 0/3 and 2/3, this reports 2 of 3.
  if (static_cast<int>(seen.size()) != count) {
    *message = "only " + std::to_string(seen.size()) + " of " + std::to_string(count) + " shards given";
    return 2;
  }
  // Puts the rows in the order of an unsharded run, whatever the order of the folders. It also
  // places equal ids side by side for the check that follows.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& c) { return a.id < c.id; });
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].id == rows[i - 1].id) {
      *message = "match " + std::to_string(rows[i].id) + " is in two shards";
      return 2;
    }
  Json meta = first;
  // Labelled as the only shard, so the joined folder reads like a batch run in one piece. The
  // remaining entries are taken from the first folder given.
  meta["shard"] = "0/1";
  meta["merged_from"] = count;
  // Must be replaced: with the first shard's count left in, ReadBatch would refuse the joined
  // folder.
  meta["rows"] = rows.size();
  meta.erase("matches_csv");  // named anew for the joined file
  if (!WriteBatch(out, meta, rows, message)) return 1;
  *message = std::to_string(rows.size()) + " matches from " + std::to_string(count) + " shards in " +
             (out / "matches.csv").string();
  return 0;
}

}  // namespace app::lab
