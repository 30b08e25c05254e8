// A lab row as one CSV line. The columns, their order, how each is written and
// what a cell must hold to be read back all come from one table, so the header,
// the writer and the reader cannot drift apart.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <type_traits>

#include "app/lab.h"

namespace app::lab {
namespace {

struct Column {
  const char* name;
  std::string (*write)(const Row&);
  bool (*read)(const std::string& cell, Row& row);  // false: the cell is damaged
};

// Whole cells only: "12abc", "1e9" for a count, a sign on a seed, "nan" make the row damaged.
template <class T>
bool WholeCell(const std::string& c, T* out) {
  auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), *out);
  return !c.empty() && ec == std::errc() && p == c.data() + c.size();
}

bool RealCell(const std::string& c, double* out) {
  if (c.empty() || c.find_first_not_of("0123456789.-") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  *out = std::strtod(c.c_str(), &end);
  return errno == 0 && end == c.c_str() + c.size() && std::isfinite(*out);
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// A whole number; kNatural ones (the row's place in the batch) are never negative.
template <auto M, bool kNatural = false>
Column Whole(const char* name) {
  return {name, [](const Row& r) { return std::to_string(r.*M); },
          [](const std::string& c, Row& r) {
            std::remove_reference_t<decltype(r.*M)> v{};
            if (!WholeCell(c, &v)) return false;
            if constexpr (kNatural && std::is_signed_v<decltype(v)>)
              if (v < 0) return false;
            r.*M = v;
            return true;
          }};
}

template <double Row::*M, int kDigits>
Column Real(const char* name) {
  return {name, [](const Row& r) { return Fixed(r.*M, kDigits); },
          [](const std::string& c, Row& r) { return RealCell(c, &(r.*M)); }};
}

// The upgrade level of the I-th shop line.
template <int I>
Column Level(const char* name) {
  return {name, [](const Row& r) { return std::to_string(r.lvl[I]); },
          [](const std::string& c, Row& r) { return WholeCell(c, &r.lvl[I]); }};
}

// A lower-case word (the cause of the end): nothing that could split or quote a cell.
Column Word(const char* name) {
  return {name, [](const Row& r) { return r.cause; },
          [](const std::string& c, Row& r) {
            if (c.empty() || c.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) return false;
            r.cause = c;
            return true;
          }};
}

const Column kColumns[] = {
    Whole<&Row::id, true>("id"),
    Whole<&Row::player, true>("player"),
    Whole<&Row::match, true>("match"),
    Whole<&Row::seed>("seed"),
    Whole<&Row::arrow_kind>("arrow_kind"),
    Whole<&Row::score>("score"),
    Whole<&Row::kills>("kills"),
    Whole<&Row::coins_earned>("coins_earned"),
    Whole<&Row::coins_after>("coins_after"),
    Whole<&Row::score_best_after>("score_best_after"),
    Real<&Row::seconds, 4>("seconds"),
    Whole<&Row::frames>("frames"),
    Whole<&Row::player_arrows>("player_arrows"),
    Whole<&Row::bot_arrows>("bot_arrows"),
    Whole<&Row::bots_spawned>("bots_spawned"),
    Word("cause"),
    Real<&Row::bot_hp, 3>("bot_hp"),
    Whole<&Row::bots_alive>("bots_alive"),
    Level<0>("lvl_hp"),
    Level<1>("lvl_stamina"),
    Level<2>("lvl_stamina_re"),
    Level<3>("lvl_damage"),
    Level<4>("lvl_mass"),
    Level<5>("lvl_helmet"),
    Real<&Row::journey_seconds, 4>("journey_seconds"),
};

const std::string& HeaderText() {
  static const std::string header = [] {
    std::string h;
    for (const Column& c : kColumns) h += std::string(&c == kColumns ? "" : ",") + c.name;
    return h;
  }();
  return header;
}

}  // namespace

const char* const kCsvHeader = HeaderText().c_str();

std::string ToCsv(const Row& r) {
  std::string line;
  for (const Column& c : kColumns) {
    if (&c != kColumns) line += ',';
    line += c.write(r);
  }
  return line;
}

bool FromCsv(const std::string& line, Row* out) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  if (cells.size() != std::size(kColumns)) return false;
  Row r;
  for (size_t i = 0; i < cells.size(); ++i)
    if (!kColumns[i].read(cells[i], r)) return false;
  *out = r;
  return true;
}

}  // namespace app::lab
