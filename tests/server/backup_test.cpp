// Backups as the README tells an operator to take them: online, while the
// server writes (SQLite's `.backup`, PostgreSQL's pg_dump), and a server on the
// restored copy serves every score acknowledged before the backup began.
#include <map>
#include <vector>

#include "server_fixture.h"

namespace servertest {
namespace {

const std::string kScores = "/v1/leaderboards/CgkIlocal000EAIQAQ/scores";

class ServerBackups : public BackendTest {};

TEST_P(ServerBackups, AnOnlineBackupRestoresEveryScoreAcknowledgedBeforeIt) {
  ServerProcess& s = Start();
  auto c = s.Client();
  std::map<std::string, int> acknowledged;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Kept" + std::to_string(i);
    Player p = NewPlayer(*c, name);
    json body = {{"score", 10 + i}, {"report_id", "k" + std::to_string(i)}, {"kills", 10 + i}, {"match_seconds", 600}};
    auto r = c->Post(kScores.c_str(), p.Auth(), body.dump(), "application/json");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    acknowledged[name] = 10 + i;
  }
  // Writes go on while the backup runs.
  std::atomic<bool> stop{false};
  std::atomic<int> during{0};
  std::thread writer([&] {
    auto w = s.Client();
    Player p = NewPlayer(*w, "Busy");
    for (int n = 0; !stop; ++n) {
      json body = {{"score", 1 + n % 9}, {"report_id", "b" + std::to_string(n)}, {"kills", 1}, {"match_seconds", 60}};
      auto r = w->Post(kScores.c_str(), p.Auth(), body.dump(), "application/json");
      if (r && r->status == 200) ++during;
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return during > 20; }, 30));
  // SQLite: both ways the README gives; PostgreSQL: a dump restored into a new database.
  std::vector<std::string> copies;
  const std::string log = scratch_ / "backup.log";
  int backup = 0;
  if (GetParam() == "sqlite") {
    copies = {scratch_ / "backup.sqlite", scratch_ / "vacuumed.sqlite"};
    backup = RunProgram({"/usr/bin/sqlite3", db_, ".backup " + copies[0]}, log);
    if (backup == 0) backup = RunProgram({"/usr/bin/sqlite3", db_, "VACUUM INTO '" + copies[1] + "'"}, log);
  } else {
    const std::string dump = scratch_ / "board.dump";
    backup = RunProgram({"/usr/lib/postgresql/15/bin/pg_dump", "-Fc", "-d", db_, "-f", dump}, log);
    copies = {Postgres::Get().NewDatabase()};
    if (backup == 0)
      backup = RunProgram({"/usr/lib/postgresql/15/bin/pg_restore", "--no-owner", "-d", copies[0], dump}, log);
  }
  stop = true;
  writer.join();
  ASSERT_EQ(backup, 0) << testsupport::ReadFile(log);

  for (const std::string& copy : copies) {
    SCOPED_TRACE(copy);
    if (GetParam() == "sqlite") {
      const std::string check = scratch_ / "check.txt";
      fs::remove(check);
      EXPECT_EQ(RunProgram({"/usr/bin/sqlite3", copy, "PRAGMA integrity_check"}, check), 0);
      EXPECT_EQ(testsupport::ReadFile(check), "ok\n");
    }
    // A server on the copy: every acknowledged score, with its player's name.
    servers_.push_back(std::make_unique<ServerProcess>(
        copy, scratch_.path(), std::vector<std::string>{"--rate-ip", "0", "--rate-player", "0"}));
    ASSERT_TRUE(servers_.back()->Start());
    auto r = servers_.back()->Client();
    json board = Board(*r, nullptr, "?limit=100");
    std::map<std::string, int> restored;
    for (const json& e : board["entries"])
      if (e["name"].get<std::string>().rfind("Kept", 0) == 0) restored[e["name"]] = e["score"];
    EXPECT_EQ(restored, acknowledged) << board.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerBackups, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace servertest
