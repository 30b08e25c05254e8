// A libFuzzer harness without libFuzzer: replays every file of a corpus folder,
// then runs a fixed number of deterministic mutations of them (bit flips, byte
// edits, cut and repeated ranges, words of the corpus spliced in), so the
// sanitizer build's tests exercise each parser within seconds on any compiler.
//   replay_<name> CORPUS_DIR [MUTATIONS] [SEED]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// Supplied by the parser target linked with this main. Its return value is ignored, so a failure
// shows only when the process crashes or a sanitizer ends it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Applied once at the end of Mutate, so a string may grow past it between edits; corpus files
// themselves run at full length.
constexpr size_t kMaxInput = 4096;

// The whole sequence follows from state alone, and the unsigned sums and products wrap by design,
// so a seed gives the same numbers on each platform.
struct Rng {
  uint64_t state;
  uint64_t Next() {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Yields 0 to n - 1. For n == 0 it returns 0 without drawing, which avoids a modulo by zero and
  // leaves the sequence where it was.
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// Words of the corpus (split at blanks, '=' and line ends) and bytes that break parsers.
std::vector<std::string> Tokens(const std::vector<std::string>& corpus) {
  // The set drops duplicates and keeps the words sorted, so a token index means the same word in
  // each run. The zero byte needs the count constructor: a plain "\0" literal would become an
  // empty string.
  std::set<std::string> words = {"\n",
                                 "\r\n",
                                 "\f",
                                 "\v",
                                 "\t",
                                 " ",
                                 "=",
                                 "#",
                                 std::string(1, '\0'),
                                 "\x1b[2J",
                                 "\xef\xbb\xbf",
                                 "\xc3\xa9",
                                 "\xe5\xbc\x93",
                                 "\xff",
                                 "\xc2\x9b",
                                 "-1",
                                 "2147483648",
                                 "99999999999999999999",
                                 "1e308",
                                 "nan"};
  for (const std::string& text : corpus) {
    size_t start = 0;
    // Runs one step past the last character so that a word ending the text is cut too: "coin=500"
    // is cut at k = 4 and k = 8, giving "coin" and "500".
    for (size_t k = 0; k <= text.size(); ++k) {
      const bool cut = k == text.size() || text[k] == ' ' || text[k] == '\n' || text[k] == '=' || text[k] == '\0';
      if (!cut) continue;
      // Neighbouring separators would give empty words, and those are dropped, as are words over
      // 32 bytes.
      if (k > start && k - start <= 32) words.insert(text.substr(start, k - start));
      start = k + 1;
    }
  }
  return {words.begin(), words.end()};
}

// Takes s by value, so the corpus entry stays unchanged. corpus and tokens must not be empty,
// since Below(0) would still index element 0; main checks the first, and the fixed words in Tokens
// ensure the second.
std::string Mutate(std::string s, const std::vector<std::string>& corpus, const std::vector<std::string>& tokens,
                   Rng& rng) {
  const int edits = 1 + static_cast<int>(rng.Below(4));
  for (int e = 0; e < edits; ++e) {
    // Drawn even for the edits that ignore it. Adding, dropping or reordering a draw changes each
    // later mutation for a given seed. The range includes s.size(), so an edit can also append.
    const size_t at = rng.Below(s.size() + 1);
    switch (rng.Below(7)) {
      case 0:
        if (!s.empty()) s[rng.Below(s.size())] ^= static_cast<char>(1u << rng.Below(8));
        break;
      case 1:
        if (!s.empty()) s[rng.Below(s.size())] = static_cast<char>(rng.Below(256));
        break;
      case 2: s.insert(at, 1, static_cast<char>(rng.Below(256))); break;
      // erase stops at the end of the string when fewer characters are left than asked for.
      case 3: s.erase(at, rng.Below(16)); break;
      case 4: s.insert(at, tokens[rng.Below(tokens.size())]); break;
      case 5: {  // repeat a range
        const size_t from = rng.Below(s.size() + 1);
        // substr makes a copy first, so the insert doesn't shift the range it is reading.
        s.insert(at, s.substr(from, rng.Below(64)));
        break;
      }
      case 6: {  // splice in part of another corpus entry
        const std::string& other = corpus[rng.Below(corpus.size())];
        const size_t from = rng.Below(other.size() + 1);
        s.insert(at, other.substr(from, rng.Below(128)));
        break;
      }
    }
  }
  if (s.size() > kMaxInput) s.resize(kMaxInput);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS] [SEED]\n", argv[0]);
    return 2;
  }
  const long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
  Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty walk instead of an exception, and ends
  // in the "no corpus files" message below.
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // the same order, so the same mutations, everywhere
  std::vector<std::string> corpus;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "%s: no corpus files in %s\n", argv[0], argv[1]);
    return 2;
  }
  for (const std::string& input : corpus) Run(input);
  const std::vector<std::string> tokens = Tokens(corpus);
  // One generator runs through the whole loop, so mutation k depends on those before it: repeating
  // it takes the same corpus, the same seed and a count above k.
  for (long k = 0; k < mutations; ++k) Run(Mutate(corpus[rng.Below(corpus.size())], corpus, tokens, rng));
  std::printf("%zu corpus files and %ld mutations ran clean\n", corpus.size(), mutations);
  return 0;
}
