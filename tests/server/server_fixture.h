#pragma once
// Real tallowmoor-server processes for the tests: started on 127.0.0.1 with a
// free port (--port 0, read back from --port-file), on a SQLite file in a scratch
// folder or on a PostgreSQL cluster that the tests start themselves in a temp
// folder (as the user `nobody` when run as root, since postgres refuses root).
#include <fcntl.h>
#include <gtest/gtest.h>
#include "common/httplib_quiet_pipe.h"
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

extern char** environ;

namespace servertest {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A loopback port nobody listens on right now (the kernel picks it).
inline int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline std::string BinaryDir() {
  const char* d = std::getenv("TALLOW_BINARY_DIR");
  return d ? d : ".";
}

inline pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
  std::vector<char*> cargv;
  std::vector<std::string> copy = argv;
  for (auto& a : copy) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Runs a command to its end; its exit status or -1.
inline int RunProgram(const std::vector<std::string>& argv, const std::string& log) {
  pid_t pid = SpawnProgram(argv, log, log);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A PostgreSQL cluster of the test run, started on first use, stopped at exit.
class Postgres {
 public:
  static Postgres& Get() {
    static Postgres pg;
    return pg;
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  // A new empty database; its connection URL.
  std::string NewDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    PGconn* c = PQconnectdb(Url("postgres").c_str());
    std::string err;
    if (PQstatus(c) != CONNECTION_OK)
      err = PQerrorMessage(c);
    else {
      PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
      if (PQresultStatus(r) != PGRES_COMMAND_OK) err = PQerrorMessage(c);
      PQclear(r);
    }
    PQfinish(c);
    EXPECT_EQ(err, "");
    return Url(name);
  }
  std::string Url(const std::string& db) const {
    return "postgresql:///" + db + "?host=" + dir_ + "&port=" + std::to_string(kPort) + "&user=tallow";
  }
  ~Postgres() { Stop(); }
  // A fast restart: every connection to it is dropped; true once it is back.
  bool Restart() {
    if (!ok_) return false;
    return AsOwner({Bin("pg_ctl"), "-D", dir_ + "/data", "-m", "fast", "-w", "-t", "60", "restart"}) == 0;
  }
  // Stops it (fast: connections are dropped) until Resume(); true once it is down.
  bool Halt() {
    if (!ok_) return false;
    return AsOwner({Bin("pg_ctl"), "-D", dir_ + "/data", "-m", "fast", "-w", "-t", "60", "stop"}) == 0;
  }
  // Starts it again after Halt(); true once it takes connections.
  bool Resume() { return ok_ && StartCluster(); }
  // Runs SQL on a database of the cluster; the error text or "".
  std::string Exec(const std::string& db, const std::string& sql) {
    PGconn* c = PQconnectdb(Url(db).c_str());
    std::string err;
    if (PQstatus(c) != CONNECTION_OK) {
      err = PQerrorMessage(c);
    } else {
      PGresult* r = PQexec(c, sql.c_str());
      if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) err = PQerrorMessage(c);
      PQclear(r);
    }
    PQfinish(c);
    return err;
  }
  void Stop() {
    if (!ok_) return;
    ok_ = false;
    AsOwner({Bin("pg_ctl"), "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  static constexpr int kPort = 5432;  // only a socket file in our folder, no TCP port
  static std::string Bin(const std::string& name) { return "/usr/lib/postgresql/15/bin/" + name; }

  Postgres() {
    if (access(Bin("initdb").c_str(), X_OK) != 0) {
      why_ = "PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin); run scripts/install-deps.sh";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "tallow-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      why_ = "mkdtemp failed";
      return;
    }
    dir_ = pattern;
    if (geteuid() == 0) {
      passwd* nobody = getpwnam("nobody");
      if (!nobody || chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        why_ = "cannot hand the PostgreSQL folder to the user nobody";
        return;
      }
    }
    const std::string log = dir_ + "/setup.log";
    if (AsOwner({Bin("initdb"), "-D", dir_ + "/data", "-U", "tallow", "--auth=trust", "-E", "UTF8", "--no-sync",
                 "--no-instructions"}) != 0) {
      why_ = "initdb failed";
      return;
    }
    opts_ = "-k " + dir_ + " -c listen_addresses= -p " + std::to_string(kPort) +
            " -c max_connections=300 -c shared_buffers=64MB";
    if (!StartCluster()) {
      why_ = "pg_ctl start failed";
      return;
    }
    ok_ = true;
  }

  bool StartCluster() {
    return AsOwner({Bin("pg_ctl"), "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-o", opts_, "-w", "-t", "60",
                    "start"}) == 0;
  }
  int AsOwner(std::vector<std::string> argv) {
    if (geteuid() == 0) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "nobody", "--"});
    return RunProgram(argv, "/dev/null");
  }

  std::string dir_, why_, opts_;
  bool ok_ = false;
  int databases_ = 0;
};

// Polls `done` until it holds or `seconds` pass; whether it held.
template <typename F>
bool WaitUntil(F done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A plain TCP connection to 127.0.0.1:port, for clients that misbehave; -1 on failure.
inline int ConnectLoopback(int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
  if (s >= 0) close(s);
  return -1;
}

struct ServerProcess {
  std::string db, dir, out, err;
  std::vector<std::string> extra;
  pid_t pid = -1;
  int port = 0;

  ServerProcess(std::string database, std::string folder, std::vector<std::string> flags)
      : db(std::move(database)), dir(std::move(folder)), extra(std::move(flags)) {
    out = dir + "/server.out";
    err = dir + "/server.err";
  }
  ~ServerProcess() { Kill(SIGKILL); }

  // Starts and waits until it listens; false (with the log in the failure) if it does not.
  bool Start(int fixedPort = 0) {
    static std::atomic<int> starts{0};
    const std::string portFile = dir + "/port-" + std::to_string(getpid()) + "-" + std::to_string(++starts);
    std::vector<std::string> argv = {
        BinaryDir() + "/tallowmoor-server", "--port", std::to_string(fixedPort), "--port-file", portFile, "--db", db};
    argv.insert(argv.end(), extra.begin(), extra.end());
    pid = SpawnProgram(argv, out, err);
    if (pid < 0) return false;
    for (int i = 0; i < 1000; ++i) {
      if (FILE* f = std::fopen(portFile.c_str(), "r")) {
        const int n = std::fscanf(f, "%d", &port);
        std::fclose(f);
        if (n == 1 && port > 0) return true;
      }
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        ADD_FAILURE() << "the server exited at start:\n" << testsupport::ReadFile(err);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the server did not start listening:\n" << testsupport::ReadFile(err);
    return false;
  }
  // Sends a signal and waits for the exit; the exit status or -1.
  int Kill(int sig) {
    if (pid <= 0) return -1;
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits up to `seconds` for the process to end; its exit status, -1 when it
  // did not exit normally, -2 when it is still running (then it stays so).
  int WaitExit(double seconds) {
    if (pid <= 0) return -1;
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return -2;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::unique_ptr<httplib::Client> Client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_connection_timeout(5);
    c->set_read_timeout(10);
    return c;
  }

 private:
  int starts_ = 0;
};

// nginx in front of a test server, configured from the repository's
// deploy/nginx.conf.in (what an operator runs), on a free loopback port.
struct NginxFront {
  std::string dir;
  pid_t pid = -1;
  int port = 0;

  explicit NginxFront(std::string folder) : dir(std::move(folder)) {}
  ~NginxFront() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  // Starts it in front of 127.0.0.1:upstreamPort and waits until it answers.
  bool Start(int upstreamPort) {
    const char* src = std::getenv("TALLOW_SOURCE_DIR");
    std::string conf = testsupport::ReadFile(std::string(src ? src : ".") + "/deploy/nginx.conf.in");
    if (conf.empty() || access("/usr/sbin/nginx", X_OK) != 0) {
      ADD_FAILURE() << "nginx or deploy/nginx.conf.in is missing (scripts/install-deps.sh installs nginx-light)";
      return false;
    }
    port = FreeLoopbackPort();
    const auto fill = [&](const std::string& key, const std::string& value) {
      for (size_t at; (at = conf.find(key)) != std::string::npos;) conf.replace(at, key.size(), value);
    };
    fill("@RUN_DIR@", dir);
    fill("@LISTEN@", "127.0.0.1:" + std::to_string(port));
    fill("@UPSTREAM@", "127.0.0.1:" + std::to_string(upstreamPort));
    if (FILE* f = std::fopen((dir + "/nginx.conf").c_str(), "w")) {
      std::fputs(conf.c_str(), f);
      std::fclose(f);
    }
    pid = SpawnProgram(
        {"/usr/sbin/nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log", "-g", "daemon off;"},
        dir + "/nginx.out", dir + "/nginx.out");
    const bool up = WaitUntil(
        [&] {
          httplib::Client c("127.0.0.1", port);
          auto r = c.Get("/v1/health");
          return r && r->status == 200;
        },
        20);
    if (!up) ADD_FAILURE() << "nginx did not answer:\n" << testsupport::ReadFile(dir + "/error.log");
    return up;
  }
};

// A signed-in player of a test server.
struct Player {
  std::string id, secret, token;
  httplib::Headers Auth() const { return {{"Authorization", "Bearer " + token}}; }
};

inline Player NewPlayer(httplib::Client& c, const std::string& name = "") {
  Player p;
  auto r = c.Post("/v1/players", "", "application/json");
  EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
  if (!r || r->status != 201) return p;
  json j = json::parse(r->body);
  p.id = j["player_id"];
  p.secret = j["secret"];
  auto s = c.Post("/v1/sessions", json{{"player_id", p.id}, {"secret", p.secret}}.dump(), "application/json");
  EXPECT_TRUE(s && s->status == 200) << (s ? s->body : "no answer");
  if (s && s->status == 200) p.token = json::parse(s->body)["token"];
  if (!name.empty()) {
    auto n = c.Put("/v1/players/me", p.Auth(), json{{"name", name}}.dump(), "application/json");
    EXPECT_TRUE(n && n->status == 200);
  }
  return p;
}

// A test run on each back end (the parameter: "sqlite" or "postgresql"), with a
// fresh database and servers on it.
class BackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  // A fresh database and server per test; extra flags for the limits under test.
  ServerProcess& Start(std::vector<std::string> flags = {"--rate-ip", "0", "--rate-player", "0"}) {
    if (GetParam() == "postgresql") {
      Postgres& pg = Postgres::Get();
      if (!pg.ok()) {
        ADD_FAILURE() << "PostgreSQL did not start: " << pg.why();
        throw std::runtime_error("no PostgreSQL");
      }
      db_ = pg.NewDatabase();
    } else {
      db_ = scratch_ / "board.sqlite";
    }
    servers_.push_back(std::make_unique<ServerProcess>(db_, scratch_.path(), flags));
    if (!servers_.back()->Start()) throw std::runtime_error("server did not start");
    return *servers_.back();
  }
  // Another process on the same database.
  ServerProcess& Another(std::vector<std::string> flags = {"--rate-ip", "0", "--rate-player", "0"}) {
    servers_.push_back(std::make_unique<ServerProcess>(db_, scratch_.path(), flags));
    if (!servers_.back()->Start()) throw std::runtime_error("server did not start");
    return *servers_.back();
  }
  json Board(httplib::Client& c, const Player* p = nullptr, const std::string& query = "?limit=10") {
    const std::string path = "/v1/leaderboards/CgkIlocal000EAIQAQ" + query;
    auto r = p ? c.Get(path.c_str(), p->Auth()) : c.Get(path.c_str());
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    return r ? json::parse(r->body, nullptr, false) : json();
  }

  testsupport::ScratchDir scratch_{"tallow-server"};
  std::string db_;
  std::vector<std::unique_ptr<ServerProcess>> servers_;
};

}  // namespace servertest
