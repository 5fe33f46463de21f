// Test fixture for the bus tests: a pseudo-terminal pair whose controller end is the bus port and
// whose other end is played by the test, answering each request frame with bytes the test wrote
// down; a fake process clock driven by the pauses, so deadlines are checked in ticks, not by
// timing; and the log lines read back from the controller's log files.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fault_log.h"
#include "platform/platform.h"
#include "tests/unit/bus_log.h"

using Bytes = std::vector<uint8_t>;

// The test's own frame of a slave's reply, written from the wire format: STX, length, the address
// byte and the text, the 8-bit sum of the data, ETX. Checked against literal bytes in the link test.
inline Bytes PeerFrame(uint8_t address, const std::string& text) {
  uint8_t sum = address;
  for (unsigned char c : text) sum = static_cast<uint8_t>(sum + c);
  Bytes f{0x02, static_cast<uint8_t>(text.size() + 1), address};
  f.reserve(text.size() + 5);  // all of it at once: the growth path's bounds confuse gcc 12's array checks
  f.insert(f.end(), text.begin(), text.end());
  f.push_back(sum);
  f.push_back(0x03);
  return f;
}

struct PeerReply {
  Bytes bytes;      // empty: the slave stays silent
  int delayMs = 0;  // after the request's last byte
};

struct BusPeer {
  nebtest::Pty pty;  // the controller's end is the slave, the test plays the master
  int master = -1;
  int slave = -1;
  uint64_t clockMs = 100000;  // fake process clock
  std::deque<PeerReply> replies;  // one per request frame, in order; none left: silent
  std::function<PeerReply(const Bytes& request)> responder;  // used when set, instead of replies
  std::vector<Bytes> requests;    // every request frame seen
  std::vector<uint64_t> requestMs;  // fake time each request was complete
  Bytes partial;
  Bytes due;
  uint64_t dueMs = 0;
  bool hasDue = false;
  std::vector<int> sleeps;  // every pause asked for, in ms
};

inline BusPeer* PEER = nullptr;

inline void PeerDeliver(BusPeer* p, const Bytes& bytes) {
  if (bytes.empty()) return;
  ASSERT_EQ(write(p->master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  pollfd pfd{p->slave, POLLIN, 0};
  poll(&pfd, 1, 2000);  // bounded wait until the bytes reach the controller's end
}

// Reads what the controller wrote, cuts it into frames and schedules the answer to each.
inline void PeerPump(BusPeer* p) {
  uint8_t buf[512];
  ssize_t n;
  while ((n = read(p->master, buf, sizeof buf)) > 0) p->partial.insert(p->partial.end(), buf, buf + n);
  for (;;) {
    while (!p->partial.empty() && p->partial[0] != 0x02) p->partial.erase(p->partial.begin());
    if (p->partial.size() < 2 || p->partial.size() < p->partial[1] + 4u) break;
    size_t len = p->partial[1] + 4u;
    p->requests.emplace_back(p->partial.begin(), p->partial.begin() + static_cast<long>(len));
    p->requestMs.push_back(p->clockMs);
    p->partial.erase(p->partial.begin(), p->partial.begin() + static_cast<long>(len));
    PeerReply r;
    if (p->responder) {
      r = p->responder(p->requests.back());
    } else if (!p->replies.empty()) {
      r = p->replies.front();
      p->replies.pop_front();
    }
    p->hasDue = !r.bytes.empty();
    p->due = r.bytes;
    p->dueMs = p->clockMs + static_cast<uint64_t>(r.delayMs);
  }
  if (p->hasDue && p->clockMs >= p->dueMs) {
    p->hasDue = false;
    PeerDeliver(p, p->due);
  }
}

inline void FakeSleepMs(int ms) {
  PEER->sleeps.push_back(ms);
  PeerPump(PEER);
  PEER->clockMs += static_cast<uint64_t>(ms);
  PeerPump(PEER);
}

inline uint32_t FakeTicks() { return static_cast<uint32_t>(PEER->clockMs / 10); }

class BusTest : public ::testing::Test {
 protected:
  BusPeer peer;
  PlatformCalls saved{};

  void SetUp() override {
    peer.master = peer.pty.master;
    ASSERT_GE(peer.master, 0);
    peer.slave = peer.pty.slave;
    ASSERT_GE(peer.slave, 0);
    termios t{};
    tcgetattr(peer.slave, &t);
    cfmakeraw(&t);
    tcsetattr(peer.slave, TCSANOW, &t);
    fcntl(peer.master, F_SETFL, fcntl(peer.master, F_GETFL) | O_NONBLOCK);
    PEER = &peer;
    saved = PLATFORM_CALLS;
    PLATFORM_CALLS.sleepMs = FakeSleepMs;
    PLATFORM_CALLS.ticks = FakeTicks;
    FD_TTY = peer.slave;
    LOG_VALID = 1;
    FaultInit();
    BusLogScratchFolder();
    ClearLog();
  }

  void TearDown() override {
    PLATFORM_CALLS = saved;
    FD_TTY = -1;
    PEER = nullptr;
  }

  // Plugged modules by bus address: each answers INIT with its text, STAT with its status text and
  // SEND and STOP with ACK; others stay silent.
  struct Module {
    std::string init;
    std::string status = "0";
  };
  std::map<int, Module> plugged;
  void UseModules() {
    peer.responder = [this](const Bytes& request) {
      PeerReply r;
      auto it = plugged.find(request.at(2));
      if (it == plugged.end()) return r;
      std::string word(request.begin() + 5, request.begin() + 10);
      if (word == "INIT ") r.bytes = PeerFrame(request[2], it->second.init);
      else if (word == "STAT ") r.bytes = PeerFrame(request[2], it->second.status);
      else if (word == "SEND " || word == "STOP ") r.bytes = {0x06};
      return r;
    };
  }
  // The bus addresses of the requests seen, in order, with their command words.
  std::vector<std::string> Seen() const {
    std::vector<std::string> v;
    char t[16];
    for (size_t i = 0; i < peer.requests.size(); ++i) {
      snprintf(t, sizeof t, "%02X ", peer.requests[i].at(2));
      v.push_back(t + Word(i));
    }
    return v;
  }

  void Reply(const Bytes& bytes, int delayMs = 0) { peer.replies.push_back({bytes, delayMs}); }
  void Silent() { peer.replies.push_back({}); }
  // The text of the data of request i after the 9-byte header.
  std::string Payload(size_t i) const {
    const Bytes& f = peer.requests.at(i);
    return std::string(f.begin() + 11, f.end() - 2);
  }
  std::string Word(size_t i) const {
    const Bytes& f = peer.requests.at(i);
    return std::string(f.begin() + 5, f.begin() + 10);
  }
  bool Logged(const std::string& line) const {
    for (const auto& l : Logs())
      if (l == line) return true;
    return false;
  }
  int CountLogged(const std::string& line) const {
    int n = 0;
    for (const auto& l : Logs()) n += l == line;
    return n;
  }
};
