#pragma once
// A delaying relay: a TCP forwarder on loopback that holds every chunk, in each
// direction, for a set time from its arrival before passing it on, so an action
// runs as if the server stood across a slow link. Chunks queue with their
// arrival time, so the link keeps its throughput: only the latency grows.
// The program under measurement connects to port() instead of the server's.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cdk::bench {

class Relay {
 public:
  // Listens on 127.0.0.1 on a free port and forwards each connection to
  // target_host:target_port; fails the run when it cannot.
  Relay(const std::string& target_host, int target_port, int delay_ms = 25);
  // Cuts every connection still open and waits for its threads.
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  int port() const { return port_; }
  int delay_ms() const { return delay_ms_; }

  struct Connection;

 private:
  void accept_loop();

  int listen_fd_ = -1;
  int port_ = 0;
  int delay_ms_;
  std::string target_host_;
  int target_port_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::thread acceptor_;
};

// Times one_round_trip (a statement such as `select 1` sent through the
// relay) a few times and fails the run unless its median is about two delays;
// returns that median in milliseconds.
double require_round_trip(const Relay& relay, const std::function<void()>& one_round_trip);

}  // namespace cdk::bench
