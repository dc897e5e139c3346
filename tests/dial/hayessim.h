// A Hayes modem of the tests' own on a pseudo-terminal: the port opens the
// slave as its device line; this side reads the commands at the master and
// answers each dial command (ATD...) with the next scripted answer: a list of
// pieces, each written in a read of its own after a pause, or nothing at all.
// ATH and other commands get "OK".  Everything the port sent is kept.
#pragma once

#include <atomic>
#include <cctype>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/comm/peer.h"

namespace testpeer {

struct piece {
  std::string text;
  int pause_ms = 0;  // before it is written
};
using answer = std::vector<piece>;

class hayessim {
public:
  hayessim() {
    thread_ = std::thread([this] { run(); });
  }
  ~hayessim() {
    stop_ = true;
    thread_.join();
  }
  const std::string& slave() const { return pty_.slave; }

  void script(std::vector<answer> answers) {
    std::lock_guard<std::mutex> g(mx_);
    answers_.assign(answers.begin(), answers.end());
  }
  void echo(bool on) { echo_ = on; }
  // Called on the simulator's thread after each dial command was read.
  void on_dial(std::function<void(int)> f) {
    std::lock_guard<std::mutex> g(mx_);
    on_dial_ = std::move(f);
  }
  std::string received() {
    std::lock_guard<std::mutex> g(mx_);
    return got_;
  }
  int dials() const { return dials_.load(); }
  bool wait_dials(int n, int ms = 20000) {
    return wait_for([&] { return dials_.load() >= n; }, ms);
  }
  bool wait_text(const std::string& t, int ms = 20000) {
    return wait_for([&] { return received().find(t) != std::string::npos; }, ms);
  }

private:
  void put(const std::string& s) {
    fdpeer out(dup(pty_.master));
    out.write_all(s);
  }
  void command(const std::string& line) {
    if (echo_) put(line);
    std::string up;
    for (char c : line) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (up.find("ATD") == std::string::npos) {
      if (up.find("AT") != std::string::npos) put("\r\nOK\r\n");
      return;
    }
    answer a;
    std::function<void(int)> f;
    {
      std::lock_guard<std::mutex> g(mx_);
      if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
      }
      f = on_dial_;
    }
    int n = ++dials_;
    if (f) f(n);
    for (const piece& p : a) {
      if (p.pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(p.pause_ms));
      put(p.text);
    }
  }
  void run() {
    std::string line;
    char buf[512];
    while (!stop_) {
      pollfd p{pty_.master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t k = ::read(pty_.master, buf, sizeof buf);
      if (k <= 0) {  // nobody has the slave open yet
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      {
        std::lock_guard<std::mutex> g(mx_);
        got_.append(buf, static_cast<std::size_t>(k));
      }
      for (ssize_t i = 0; i < k; ++i) {
        line.push_back(buf[i]);
        if (buf[i] == '\r') {
          command(line);
          line.clear();
        }
      }
    }
  }

  ptypair pty_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> echo_{false};
  std::atomic<int> dials_{0};
  std::mutex mx_;
  std::deque<answer> answers_;
  std::function<void(int)> on_dial_;
  std::string got_;
};

}  // namespace testpeer
