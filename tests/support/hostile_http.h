#pragma once
// A small HTTP server on a free loopback port that misbehaves on purpose, for the
// online client's tests: each request goes to a handler that may answer well,
// never answer, trickle, flood or send garbage. It records every request (with
// the time it came) and stops every connection at once when destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

struct Request {
  std::string method, path, body;
  double at = 0;  // seconds since the server started
};

class Server;

// What a handler has to work with: the request, and the connection to write to.
class Connection {
 public:
  Connection(Server& server, int fd) : server_(server), fd_(fd) {}
  // Writes all bytes (false once the peer is gone or the server stops).
  bool Send(const std::string& bytes);
  // A whole answer with Content-Length and `extra` header lines ("Name: value\r\n").
  bool Answer(int status, const std::string& body, const std::string& extra = "") {
    return Send("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body);
  }
  // Sleeps up to `seconds`; false when the server is stopping.
  bool Wait(double seconds);

 private:
  Server& server_;
  int fd_;
};

using Handler = std::function<void(const Request&, Connection&)>;

class Server {
 public:
  explicit Server(Handler handler) : handler_(std::move(handler)), start_(std::chrono::steady_clock::now()) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 64) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~Server() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    wake_.notify_all();
    ::shutdown(listen_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    ::close(listen_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_; }
  // Requests whose path starts with `prefix`.
  std::vector<Request> To(const std::string& prefix) const {
    std::vector<Request> out;
    for (const Request& r : requests())
      if (r.path.rfind(prefix, 0) == 0) out.push_back(r);
    return out;
  }
  double Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  friend class Connection;

  void Accept() {
    for (;;) {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      ++connections_;
      open_.push_back(fd);
      threads_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Reads one request (head, then a body of its Content-Length) and hands it on.
  void Serve(int fd) {
    std::string in;
    char buf[4096];
    size_t headEnd = std::string::npos, need = 0;
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
      if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
        std::string lower = in.substr(0, headEnd);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const size_t cl = lower.find("content-length:");
        need = cl == std::string::npos ? 0 : std::stoul(lower.substr(cl + 15));
      }
      if (headEnd != std::string::npos && in.size() >= headEnd + 4 + need) {
        Request r;
        const size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
        r.method = in.substr(0, sp1);
        r.path = in.substr(sp1 + 1, sp2 - sp1 - 1);
        r.body = in.substr(headEnd + 4, need);
        r.at = Now();
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(r);
        }
        Connection c(*this, fd);
        handler_(r, c);
        break;
      }
    }
    std::lock_guard lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
    ::close(fd);
  }

  Handler handler_;
  std::chrono::steady_clock::time_point start_;
  int listen_ = -1, port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::vector<int> open_;
  std::vector<std::thread> threads_;
  std::vector<Request> requests_;
};

inline bool Connection::Send(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (server_.stopping_) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

inline bool Connection::Wait(double seconds) {
  std::unique_lock lock(server_.mutex_);
  server_.wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return server_.stopping_.load(); });
  return !server_.stopping_;
}

// Handlers for the usual kinds of bad server.
inline Handler NeverAnswers() {
  return [](const Request&, Connection& c) { c.Wait(3600); };
}
inline Handler TricklesAByteASecond() {
  return [](const Request&, Connection& c) {
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, ' ');
    for (char ch : answer)
      if (!c.Send(std::string(1, ch)) || !c.Wait(1)) return;
  };
}
inline Handler HugeBody() {
  return [](const Request&, Connection& c) {
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 600000000\r\n\r\n[")) return;
    const std::string chunk(1 << 16, '1');
    for (size_t sent = 0; sent < 600000000; sent += chunk.size())
      if (!c.Send(chunk)) return;
  };
}
inline Handler Garbage() {
  return [](const Request&, Connection& c) {
    std::string junk;
    for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
    c.Send(junk);
  };
}

// A service that signs in well and answers everything else with `other`.
inline Handler SignsInThen(Handler other) {
  return [other](const Request& r, Connection& c) {
    if (r.method == "POST" && r.path == "/v1/players")
      c.Answer(201, R"({"player_id":")" + std::string(32, 'a') + R"(","secret":")" + std::string(64, 'b') + "\"}");
    else if (r.method == "POST" && r.path == "/v1/sessions")
      c.Answer(200, R"({"token":"t0k3n"})");
    else if (r.method == "PUT" && r.path == "/v1/players/me")
      c.Answer(200, "{}");
    else
      other(r, c);
  };
}

}  // namespace hostile
