#include "support/relay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>

#include "support/bench_support.h"

namespace cdk::bench {

namespace {

void no_delay(int fd) {
  // Nagle's algorithm would hold small packets back on top of the delay.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connect_to(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd >= 0) no_delay(fd);
  return fd;
}

// One direction of a connection: a reader stamps each chunk with its arrival,
// a writer passes it on once the delay since then has passed.
class Direction {
 public:
  Direction(int from, int to, std::chrono::milliseconds delay) : from_(from), to_(to), delay_(delay) {}

  void start(const std::function<void()>& on_failure) {
    reader_ = std::thread([this] { read_loop(); });
    writer_ = std::thread([this, on_failure] { write_loop(on_failure); });
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    ready_.notify_all();
  }

  void join() {
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
  }

 private:
  struct Chunk {
    std::chrono::steady_clock::time_point due;
    std::string bytes;  // empty: the sender closed its side
  };

  void push(Chunk chunk) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(chunk));
    }
    ready_.notify_one();
  }

  void read_loop() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(from_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      push({std::chrono::steady_clock::now() + delay_, std::string(buffer, static_cast<size_t>(n))});
    }
    push({std::chrono::steady_clock::now() + delay_, {}});
  }

  void write_loop(const std::function<void()>& on_failure) {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (stopped_) return;
      // Chunks leave in arrival order, each once its own delay has passed.
      const auto due = queue_.front().due;
      if (ready_.wait_until(lock, due, [this] { return stopped_; })) return;
      Chunk chunk = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (chunk.bytes.empty()) {
        ::shutdown(to_, SHUT_WR);
        return;
      }
      size_t sent = 0;
      while (sent < chunk.bytes.size()) {
        const ssize_t n = ::send(to_, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          on_failure();
          return;
        }
        sent += static_cast<size_t>(n);
      }
      lock.lock();
    }
  }

  int from_, to_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Chunk> queue_;
  bool stopped_ = false;
  std::thread reader_, writer_;
};

}  // namespace

struct Relay::Connection {
  Connection(int client, int server, std::chrono::milliseconds delay)
      : client_fd(client), server_fd(server), up(client, server, delay), down(server, client, delay) {
    auto cut = [this] { cut_off(); };
    up.start(cut);
    down.start(cut);
  }
  ~Connection() {
    cut_off();
    up.stop();
    down.stop();
    up.join();
    down.join();
    ::close(client_fd);
    ::close(server_fd);
  }
  // Wakes both readers: the link is gone for both sides.
  void cut_off() {
    ::shutdown(client_fd, SHUT_RDWR);
    ::shutdown(server_fd, SHUT_RDWR);
  }

  int client_fd, server_fd;
  Direction up, down;
};

Relay::Relay(const std::string& target_host, int target_port, int delay_ms)
    : delay_ms_(delay_ms), target_host_(target_host), target_port_(target_port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  require(listen_fd_ >= 0, "the relay cannot make a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  require(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listen_fd_, 16) == 0 &&
              ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
          "the relay cannot listen on loopback");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

Relay::~Relay() {
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  std::lock_guard lock(mutex_);
  connections_.clear();
}

void Relay::accept_loop() {
  for (;;) {
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (stopping_) {
      if (client >= 0) ::close(client);
      return;
    }
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    no_delay(client);
    const int server = connect_to(target_host_, target_port_);
    if (server < 0) {
      ::close(client);  // the client sees the server refuse
      continue;
    }
    auto connection = std::make_unique<Connection>(client, server, std::chrono::milliseconds(delay_ms_));
    std::lock_guard lock(mutex_);
    connections_.push_back(std::move(connection));
  }
}

double require_round_trip(const Relay& relay, const std::function<void()>& one_round_trip) {
  Series times;
  for (int i = 0; i < 7; ++i) {
    const auto start = Clock::now();
    one_round_trip();
    times.add(seconds_since(start));
  }
  const double ms = times.median() * 1e3;
  const double expected = 2.0 * relay.delay_ms();
  // A little over two delays: the server's own answer and the scheduler's wake-up.
  require(ms >= expected * 0.95 && ms <= expected * 1.2 + 5,
          "a round trip through the relay took " + std::to_string(ms) + " ms, not about " + std::to_string(expected));
  return ms;
}

}  // namespace cdk::bench
