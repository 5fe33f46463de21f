// An operator for the tests of waits that poll the front panel: each key is pressed once the screen of its
// name shows, so a key meant for one question is never taken by a wait before it. It stands in for the
// panel's status double (INTERFACE_CALLS.panelStatus) and keeps the process clock moving with every pause.
#pragma once

#include <cstring>
#include <deque>
#include <string>

#include "core/context.h"
#include "panel/interface.h"
#include "tests/unit/core_root.h"

namespace operatorscript {

struct Press {
  std::string screen;  // "" any screen
  int key;             // 0 a status without a key
};

inline std::deque<Press>* SCRIPT = nullptr;
inline const ControllerContext* SCRIPT_SHOWN = nullptr;
// A case that waits for a key it never gets is ended with the shutdown key after this many ticks.
constexpr uint32_t GIVE_UP_TICKS = 200000;

inline std::string Status(int key) { return std::to_string(key) + " 1 3 3 11 9 5 7"; }

inline int PanelStatus(char* dst) {
  if (SCRIPT == nullptr || SCRIPT->empty()) return 0;
  const Press& p = SCRIPT->front();
  if (!p.screen.empty() && p.screen != SCRIPT_SHOWN->screenName) return 0;
  strcpy(dst, Status(p.key).c_str());
  SCRIPT->pop_front();
  return 1;
}

// Installs the operator and a process clock that each pause advances; restores the platform at the end.
class Operator {
 public:
  Operator(std::deque<Press>* script, const ControllerContext* ctx) : saved_(PLATFORM_CALLS) {
    SCRIPT = script;
    SCRIPT_SHOWN = ctx;
    SEAM = SeamRecord{};
    PLATFORM_CALLS.ticks = [] { return SEAM.now; };
    PLATFORM_CALLS.sleepMs = [](int ms) {
      SEAM.now += ms >= 10 ? static_cast<uint32_t>(ms / 10) : 1u;
      if (SEAM.now > GIVE_UP_TICKS && SCRIPT != nullptr) SCRIPT->push_front({"", KEY_SHUTDOWN});
    };
    INTERFACE_CALLS.panelStatus = PanelStatus;
  }
  ~Operator() {
    PLATFORM_CALLS = saved_;
    SCRIPT = nullptr;
    SCRIPT_SHOWN = nullptr;
  }
  Operator(const Operator&) = delete;
  Operator& operator=(const Operator&) = delete;

 private:
  PlatformCalls saved_;
};

}  // namespace operatorscript
