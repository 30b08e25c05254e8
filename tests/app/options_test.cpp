// The command line: every flag, bad values, and --help listing them all.
#include <gtest/gtest.h>

#include "app/options.h"

using namespace app;

namespace {

// Checks the command-line parser inside the test process, without starting the program. Lines that
// must be accepted go through Parse, where a refusal fails the test with the parser's own message
// but still returns the Options, so the checks after it run too. Lines that must be refused sit in
// a table of Bad cases, and one parameterized test hands each to ParseOptions directly. The last
// test holds the help text against the flag table, so the two cannot drift apart. Argument lists
// start at the first flag, with no program name in front.
Options Parse(const std::vector<std::string>& args) {
  Options o;
  std::string err;
  EXPECT_TRUE(ParseOptions(args, &o, &err)) << err;
  return o;
}

TEST(Options, DefaultsOpenTheDuelInAWindowUntilClosed) {
  Options o = Parse({});
  EXPECT_FALSE(o.headless);
  // -1 is the default for no frame limit, which leaves 0 free as a real count. It cannot be typed:
  // "--frames -1" is among the refused cases below.
  EXPECT_EQ(o.frames, -1);
  EXPECT_EQ(o.scene, "MainScreen");
  EXPECT_FALSE(o.seedGiven);
  EXPECT_TRUE(o.summary.empty());
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_FALSE(o.fps) << "the frame-rate overlay is off unless asked for";
}

TEST(Options, EveryFlagSetsItsOption) {
  Options o = Parse({"--headless",
                     "--frames",
                     "120",
                     "--seed",
                     "18446744073709551615",
                     "--data-dir",
                     "/tmp/d",
                     "--scene",
                     "SettingScreen",
                     "--input",
                     "in.txt",
                     "--screenshot",
                     "last.png",
                     "--screenshot-every",
                     "30",
                     "shots",
                     "--summary",
                     "-",
                     "--autoplay",
                     "--no-save",
                     "--soak-report",
                     "600",
                     "soak.csv",
                     "--size",
                     "2400x1080",
                     "--safe-area",
                     "132,0,132.5,63",
                     "--games-service",
                     "https://games.example.org:8443/tm",
                     "--fps"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 120);
  EXPECT_TRUE(o.seedGiven);
  // 2^64 - 1, the largest seed 64 unsigned bits hold; going through a signed or floating-point
  // type would lose it. The refused seed of twenty nines lies past this bound.
  EXPECT_EQ(o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.scene, "SettingScreen");
  EXPECT_EQ(o.inputFile, "in.txt");
  EXPECT_EQ(o.screenshot, "last.png");
  // One flag fills two fields here: the words "30" and "shots" both belong to --screenshot-every,
  // as "600" and "soak.csv" do to --soak-report.
  EXPECT_EQ(o.screenshotEvery, 30);
  EXPECT_EQ(o.screenshotDir, "shots");
  EXPECT_EQ(o.summary, "-");
  EXPECT_TRUE(o.autoplay);
  EXPECT_TRUE(o.noSave);
  EXPECT_EQ(o.gamesService, "https://games.example.org:8443/tm");
  EXPECT_EQ(o.soakEvery, 600);
  EXPECT_EQ(o.soakReport, "soak.csv");
  EXPECT_EQ(o.width, 2400);
  EXPECT_EQ(o.height, 1080);
  EXPECT_TRUE(o.fps);
  EXPECT_TRUE(o.safeAreaGiven);
  // The four numbers keep the order they were typed in and may have fractions. Comparing floats
  // exactly works because 132.5 and the whole numbers have exact binary forms.
  EXPECT_EQ(o.safeArea[0], 132.f);
  EXPECT_EQ(o.safeArea[1], 0.f);
  EXPECT_EQ(o.safeArea[2], 132.5f);
  EXPECT_EQ(o.safeArea[3], 63.f);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
}

TEST(Options, ValuesMayBeJoinedWithEquals) {
  Options o = Parse({"--frames=5", "--scene=SettingScreen", "--summary=out.json"});
  EXPECT_EQ(o.frames, 5);
  EXPECT_EQ(o.scene, "SettingScreen");
  EXPECT_EQ(o.summary, "out.json");
  EXPECT_EQ(Parse({"--frames", "0"}).frames, 0) << "zero frames: start and stop";
}

// A refused command line and a fragment its message must contain; the rest of the wording is free
// to change.
struct Bad {
  std::vector<std::string> args;
  const char* says;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Bad.
// The brackets keep empty words visible: {"--scene", ""} prints as [--scene][].
void PrintTo(const Bad& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << "[" << a << "]";
}

class BadCommandLines : public ::testing::TestWithParam<Bad> {};

TEST_P(BadCommandLines, FailWithOneLineNamingTheProblem) {
  Options o;
  std::string err;
  EXPECT_FALSE(ParseOptions(GetParam().args, &o, &err));
  EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
  // Not even a trailing newline is allowed, so whoever prints the message ends the line.
  EXPECT_EQ(err.find('\n'), std::string::npos) << "one line";
}

// Numeric cases sit on both sides of a range: --size 100x100 is too small and 9000x1080 too wide
// for 160x90 to 8192x8192. The --replay conflicts are tried with the other flag before it and
// after it, so the check must not depend on the order of the words. A new case needs only a new
// row.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLines,
    ::testing::Values(
        Bad{{"--bogus"}, "unknown option '--bogus'"}, Bad{{"-x"}, "unknown option '-x'"},
        Bad{{"play"}, "unexpected argument 'play'"}, Bad{{"--frames"}, "--frames needs N"},
        Bad{{"--frames", "ten"}, "--frames expects a whole number"},
        Bad{{"--frames", "-1"}, "--frames expects a whole number"},
        Bad{{"--frames", "99999999999"}, "--frames expects a whole number"},
        Bad{{"--seed", "0x10"}, "--seed expects a whole number"},
        Bad{{"--seed", "99999999999999999999"}, "--seed expects a whole number"},
        Bad{{"--screenshot-every", "10"}, "--screenshot-every needs K DIR"},
        Bad{{"--screenshot-every", "0", "dir"}, "1 or more"}, Bad{{"--screenshot-every=5"}, "as separate words"},
        Bad{{"--headless=yes"}, "--headless takes no value"}, Bad{{"--scene", ""}, "--scene expects a scene name"},
        Bad{{"--data-dir="}, "--data-dir expects a folder"}, Bad{{"--size", "2400"}, "--size expects WIDTHxHEIGHT"},
        Bad{{"--size", "2400x"}, "--size expects WIDTHxHEIGHT"}, Bad{{"--size", "100x100"}, "160x90 to 8192x8192"},
        Bad{{"--size", "9000x1080"}, "--size expects WIDTHxHEIGHT"},
        Bad{{"--size", "-5x10"}, "--size expects WIDTHxHEIGHT"},
        Bad{{"--replay", "a.rep", "--autoplay"}, "cannot be combined with --autoplay"},
        Bad{{"--seed", "3", "--replay", "a.rep"}, "cannot be combined"},
        Bad{{"--replay", "a.rep", "--input", "s.txt"}, "cannot be combined"},
        Bad{{"--replay", "a.rep", "--scene", "MainScreen"}, "cannot be combined"},
        Bad{{"--record"}, "--record needs FILE"}, Bad{{"--safe-area", "0,0,0"}, "--safe-area expects four pixel"},
        Bad{{"--safe-area", "0,0,0,-4"}, "--safe-area expects four pixel"},
        Bad{{"--safe-area", "0,0,0,4,5"}, "--safe-area expects four pixel"},
        Bad{{"--safe-area", "0,0,0,99999"}, "--safe-area expects four pixel"},
        Bad{{"--safe-area", "a,b,c,d"}, "--safe-area expects four pixel"},
        Bad{{"--games-service", "ftp://games.example.org"}, "--games-service expects an http"},
        Bad{{"--games-service", "https://games.example.org/\"x"}, "--games-service expects an http"},
        Bad{{"--games-service", "https://a b"}, "--games-service expects an http"},
        Bad{{"--games-service", "https://"}, "--games-service expects an http"}));

TEST(Options, HelpListsEveryFlagWithItsArguments) {
  const std::string help = HelpText();
  for (const Flag& f : Flags()) {
    // The space after the name matters: without it, a missing --screenshot would be found inside
    // --screenshot-every. A flag with arguments must be followed by exactly those.
    EXPECT_NE(help.find(f.name + (f.args.empty() ? " " : " " + f.args)), std::string::npos) << f.name;
    EXPECT_FALSE(f.help.empty()) << f.name;
  }
  int flagLines = 0;
  // A flag line is a newline, two spaces and two dashes, so help must have some line before its
  // first flag. Searching again from at + 1 steps off the match just found, which would otherwise
  // be returned for ever.
  for (size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) ++flagLines;
  // The loop above finds flags missing from the help; the equal count also catches a help line for
  // a flag the table lacks, or one listed twice.
  EXPECT_EQ(flagLines, static_cast<int>(Flags().size())) << "one help line per flag";
  EXPECT_NE(VersionText().find("tallowmoor "), std::string::npos);
}

}  // namespace
