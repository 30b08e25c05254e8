// Cross-origin access for the web build: a page on another origin (the game
// served under require-corp) must be allowed to read the API, never with
// credentials, and only from the listed origins when a list is set.
#include "server/service.h"
#include "server_fixture.h"

namespace servertest {
namespace {

const std::string kBoard = "CgkIlocal000EAIQAQ";
const std::string kScores = "/v1/leaderboards/" + kBoard + "/scores";
const std::string kRead = "/v1/leaderboards/" + kBoard;

httplib::Headers With(httplib::Headers h, const std::string& origin) {
  if (!origin.empty()) h.emplace("Origin", origin);
  return h;
}

httplib::Headers PreflightFor(const std::string& origin, const std::string& method) {
  return With(
      {{"Access-Control-Request-Method", method}, {"Access-Control-Request-Headers", "authorization,content-type"}},
      origin);
}

// What every /v1/ answer carries, whatever the origin: readable by a
// require-corp page once allowed, and never an invitation to send cookies.
void ExpectCommonHeaders(const httplib::Response& r, const std::string& what) {
  EXPECT_EQ(r.get_header_value("Cross-Origin-Resource-Policy"), "cross-origin") << what;
  EXPECT_FALSE(r.has_header("Access-Control-Allow-Credentials")) << what;
}

void ExpectPreflightAnswer(const httplib::Result& r, const std::string& what) {
  ASSERT_TRUE(r) << what;
  EXPECT_EQ(r->status, 204) << what << ": " << r->body;
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "GET, POST, PUT, OPTIONS") << what;
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "Authorization, Content-Type") << what;
  EXPECT_FALSE(r->get_header_value("Access-Control-Max-Age").empty()) << what;
  ExpectCommonHeaders(*r, what);
}

struct ServerCors : ::testing::Test {
  ServerProcess& Start(std::vector<std::string> flags) {
    server = std::make_unique<ServerProcess>(scratch / "board.sqlite", scratch.path(), std::move(flags));
    if (!server->Start()) throw std::runtime_error("server did not start");
    return *server;
  }
  testsupport::ScratchDir scratch{"tallow-cors"};
  std::unique_ptr<ServerProcess> server;
};

// The default is any origin. A player with one write token left sends
// preflights (even with its token) and then its report: the preflights took
// none of its writes, and answers of every kind carry the origin header.
TEST_F(ServerCors, AnyOriginByDefaultAndPreflightsCostNoPlayerWrites) {
  ServerProcess& s = Start({"--rate-ip", "0", "--rate-player", "0.01,1"});  // one write; signing in takes none
  auto c = s.Client();
  const std::string page = "http://127.0.0.1:8080";
  Player p = NewPlayer(*c);
  ASSERT_FALSE(p.token.empty());

  for (const char* method : {"POST", "PUT", "GET", "POST", "POST"}) {
    const std::string path = std::string(method) == "PUT" ? "/v1/players/me" : kScores;
    httplib::Headers h = PreflightFor(page, method);
    h.emplace("Authorization", "Bearer " + p.token);
    auto r = c->Options(path.c_str(), h);
    ExpectPreflightAnswer(r, std::string("preflight of ") + method);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
  }

  const std::string report = R"({"score":3,"report_id":"w1","kills":3,"match_seconds":60})";
  auto ok = c->Post(kScores.c_str(), With(p.Auth(), page), report, "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;  // the preflights left its last token alone
  auto limited = c->Post(kScores.c_str(), With(p.Auth(), page),
                         R"({"score":4,"report_id":"w2","kills":4,"match_seconds":60})", "application/json");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429);
  // The game's backoff reads Retry-After, which a page sees only when exposed.
  EXPECT_NE(limited->get_header_value("Access-Control-Expose-Headers").find("Retry-After"), std::string::npos);

  auto noToken = c->Post(kScores.c_str(), With({}, page), report, "application/json");
  auto board = c->Get(kRead.c_str(), With({}, page));
  auto unknown = c->Get("/v1/nothing", With({}, page));
  struct Answer {
    const char* what;
    const httplib::Result& r;
    int status;
  } answers[] = {{"report", ok, 200},
                 {"rate limited", limited, 429},
                 {"no token", noToken, 401},
                 {"board", board, 200},
                 {"unknown route", unknown, 404}};
  for (const Answer& a : answers) {
    ASSERT_TRUE(a.r) << a.what;
    EXPECT_EQ(a.r->status, a.status) << a.what;
    EXPECT_EQ(a.r->get_header_value("Access-Control-Allow-Origin"), "*") << a.what;
    ExpectCommonHeaders(*a.r, a.what);
  }
}

// With a list, only a listed Origin is echoed, and caches are told the answer
// depends on it; a preflight from elsewhere is answered but allows nothing.
TEST_F(ServerCors, AListedOriginIsEchoedAndAnyOtherGetsNoAllowOrigin) {
  ServerProcess& s = Start({"--cors-origin", "http://127.0.0.1:8080", "--cors-origin", "HTTPS://Games.Example:443"});
  auto c = s.Client();
  struct Case {
    std::string origin, allowed;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://games.example", "https://games.example"},  // as a browser writes the listed one
      {"http://127.0.0.1:8081", ""},
      {"http://games.example", ""},
      {"https://games.example.evil.test", ""},
      {"null", ""},
      {"", ""},
  };
  for (const Case& k : cases) {
    const std::string what = "Origin '" + k.origin + "'";
    auto pre = c->Options(kScores.c_str(), PreflightFor(k.origin, "POST"));
    ExpectPreflightAnswer(pre, what + " preflight");
    auto get = c->Get(kRead.c_str(), With({}, k.origin));
    ASSERT_TRUE(get) << what;
    EXPECT_EQ(get->status, 200) << what;
    ExpectCommonHeaders(*get, what);
    for (const httplib::Result* r : {&pre, &get}) {
      EXPECT_EQ((*r)->get_header_value("Access-Control-Allow-Origin"), k.allowed) << what;
      EXPECT_EQ((*r)->has_header("Access-Control-Allow-Origin"), !k.allowed.empty()) << what;
      EXPECT_EQ((*r)->get_header_value("Vary"), "Origin") << what;
    }
  }
}

TEST_F(ServerCors, OriginFlagTakesOnlyOriginsAsBrowsersWriteThem) {
  struct Case {
    std::string flag, normalized;
  } cases[] = {
      {"*", "*"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"HTTP://Play.Example.COM", "http://play.example.com"},
      {"https://play.example:443", "https://play.example"},
      {"http://play.example:80", "http://play.example"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://play.example/", ""},  // an origin has no path
      {"http://play.example/game", ""},
      {"ftp://play.example", ""},
      {"play.example", ""},
      {"http://", ""},
      {"http://play.example:", ""},
      {"http://play.example:99999", ""},
      {"http://user@play.example", ""},
      {"http://play example", ""},
      {"null", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(server::NormalizeCorsOrigin(k.flag), k.normalized) << k.flag;

  const std::string bin = BinaryDir() + "/tallowmoor-server", log = scratch / "flags.log";
  EXPECT_EQ(RunProgram({bin, "--cors-origin", "http://play.example/"}, log), 2);
  EXPECT_EQ(RunProgram({bin, "--cors-origin", "*", "--cors-origin", "http://play.example"}, log), 2);
  EXPECT_NE(testsupport::ReadFile(log).find("--cors-origin"), std::string::npos);
}

}  // namespace
}  // namespace servertest
