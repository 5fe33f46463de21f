// unitsim: the instrument simulator as a program. Plays the bus devices on <root>/dev/ttyS2, the remote line's
// null-modem cable between <root>/dev/ttyS1 and <root>/dev/pc, takes control lines on <root>/sim/control, and,
// unless --headless, shows the front panel in the terminal and turns keyboard keys into panel keys.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "sim/panel.h"
#include "sim/sim.h"

namespace {

// The handler only sets this flag. The loops in main test it, so the simulator is stopped and the
// terminal restored in normal code and not inside a signal handler.
std::atomic<int> g_quit{0};
void OnSignal(int) { g_quit = 1; }

void Usage() {
  std::fprintf(stderr,
               "usage: unitsim [--root DIR] [--scenario full|empty|FILE] [--headless]\n"
               "  the unit root defaults to $NEB_UNIT_ROOT\n");
}

// The terminal view: raw keyboard, a redraw of the panel whenever the simulator's state changes.
class Terminal {
 public:
  // Returns 0, with the terminal unchanged, when input or output is not a terminal; main then runs
  // headless.
  int Begin() {
    if (!isatty(0) || !isatty(1) || tcgetattr(0, &saved_) != 0) return 0;
    termios t = saved_;
    // Without ICANON keys arrive at once instead of by line. Without ISIG Ctrl-C arrives as byte
    // 0x03, which main takes as quit.
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    // With both at 0 a read returns at once with what is there; the waiting is done by poll in
    // main.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &t);
    active_ = 1;
    std::fputs("\x1b[?25l\x1b[2J", stdout);
    return 1;
  }
  void End() {
    // main calls End and the destructor calls it again; active_ makes the second call do nothing.
    if (!active_) return;
    tcsetattr(0, TCSANOW, &saved_);
    std::fputs("\x1b[?25h\n", stdout);
    std::fflush(stdout);
    active_ = 0;
  }
  ~Terminal() { End(); }

  void Draw(const nebsim::Sim& sim, const std::string& status) {
    // The cursor goes home and the lines are overwritten, which flickers less than clearing. Each
    // line erases its own rest, and the last sequence erases everything below.
    std::string out = "\x1b[H";
    out += "+----------------------------------------+\x1b[K\r\n";
    auto lines = sim.PanelLines();
    for (const auto& l : lines) out.append("|").append(nebsim::PanelTextToUtf8(l)).append("|\x1b[K\r\n");
    out += "+----------------------------------------+\x1b[K\r\n";
    std::string leds = sim.PanelLeds();
    std::string ledLine;
    for (size_t i = 0; i < leds.size(); ++i) {
      const char* mark = leds[i] == '1' ? "\x1b[1;32m" : (leds[i] == '3' ? "\x1b[1;33m" : "\x1b[2m");
      ledLine += std::string(mark) + nebsim::PanelLedName(static_cast<int>(i)) + "\x1b[0m ";
    }
    out += ledLine + "\x1b[K\r\n";
    out += "cursor " + std::to_string(sim.PanelCursor()) + "  violations " + std::to_string(sim.ViolationCount()) +
           "\x1b[K\r\n";
    out += "keys: F1-F6 or 1-6, r RUN, t TRIG, +/-, p PWR1, P PWR2, up/down cursor, e value entry, q quit\x1b[K\r\n";
    out += status + "\x1b[K\r\n\x1b[J";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  termios saved_{};
  int active_ = 0;
};

// Maps one keyboard sequence to a panel key name; "" when it is none.
std::string KeyFor(const std::string& seq) {
  // F1 to F4 appear twice because terminals send either ESC O P to S or ESC [ 11~ to 14~. Case
  // matters: p is PWR1 and P is PWR2.
  static const struct {
    const char* seq;
    const char* key;
  } MAP[] = {{"\x1bOP", "F1"},   {"\x1bOQ", "F2"},   {"\x1bOR", "F3"},   {"\x1bOS", "F4"},
             {"\x1b[15~", "F5"}, {"\x1b[17~", "F6"}, {"\x1b[11~", "F1"}, {"\x1b[12~", "F2"},
             {"\x1b[13~", "F3"}, {"\x1b[14~", "F4"}, {"1", "F1"},        {"2", "F2"},
             {"3", "F3"},        {"4", "F4"},        {"5", "F5"},        {"6", "F6"},
             {"r", "RUN"},       {"t", "TRIG"},      {"+", "PLUS"},      {"-", "MINUS"},
             {"p", "PWR1"},      {"P", "PWR2"},      {"n", "N"},         {"E", "PE"},
             {"l", "L"},         {"i", "IMPOUT"},    {"u", "PRINT"},     {"S", "SHUTDOWN"}};
  for (const auto& m : MAP)
    if (seq == m.seq) return m.key;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::string scenario = "full";
  int headless = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that needs a value but comes last fails this test and ends in the usage text with
    // exit code 2.
    if (a == "--root" && i + 1 < argc) root = argv[++i];
    else if (a == "--scenario" && i + 1 < argc) scenario = argv[++i];
    else if (a == "--headless") headless = 1;
    else {
      Usage();
      return 2;
    }
  }
  // The environment is used only when --root gave nothing.
  if (root.empty() && std::getenv("NEB_UNIT_ROOT")) root = std::getenv("NEB_UNIT_ROOT");
  if (root.empty()) {
    Usage();
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);
  // With SIGPIPE ignored, writing to a closed pipe gives an error return instead of ending the
  // program.
  std::signal(SIGPIPE, SIG_IGN);
  nebsim::Sim sim;
  std::string error;
  // The simulator starts before the terminal is switched to raw mode, so a start error prints on a
  // normal screen.
  if (!sim.Start(root, scenario, &error)) {
    std::fprintf(stderr, "unitsim: %s\n", error.c_str());
    return 1;
  }
  Terminal term;
  // Begin is not even tried when headless was asked for, so the terminal settings stay as they
  // were.
  if (headless || !term.Begin()) {
    if (!headless) std::fprintf(stderr, "unitsim: no terminal, running headless\n");
    std::fprintf(stderr, "unitsim: serving %s (bus %s, remote %s, pc %s)\n", root.c_str(), sim.BusPath().c_str(),
                 sim.RemotePath().c_str(), sim.PcPath().c_str());
    while (!g_quit) poll(nullptr, 0, 200);  // a signal ends the wait; the check covers one that came early
    sim.Stop();
    return 0;
  }
  // Redraw only when what is shown changes (the status polls change the simulator's state all the time).
  auto signature = [&sim]() {
    std::string sig;
    for (const auto& l : sim.PanelLines()) sig += l;
    // The slash keeps two states apart that would otherwise join to the same digits: cursor 1 with
    // 12 violations is "1/12", cursor 11 with 2 is "11/2".
    return sig + sim.PanelLeds() + std::to_string(sim.PanelCursor()) + "/" + std::to_string(sim.ViolationCount());
  };
  std::string drawn;
  int redraw = 1;
  std::string status = "unit root " + root;
  std::string entry;  // value entry "id=value" after 'e'
  int entering = 0;
  while (!g_quit) {
    std::string sig = signature();
    // The status line and the value entry are not in the signature, so keyboard input sets redraw
    // to bring them up.
    if (redraw || sig != drawn) {
      term.Draw(sim, entering ? "value entry (id=value, Enter to send, Esc to cancel): " + entry : status);
      drawn = sig;
      redraw = 0;
    }
    pollfd p{0, POLLIN, 0};
    // The 100 ms limit sets how often the panel is compared for changes while no key comes. A
    // signal also ends the wait, and the loop condition then sees g_quit.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[16];
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) continue;
    std::string in(buf, static_cast<size_t>(n));
    redraw = 1;
    int quit = 0;
    for (size_t i = 0; i < in.size() && !quit; ++i) {
      const char c = in[i];
      // During value entry the keys are text: q or r lands in the entry and does not quit or press
      // a panel key.
      if (entering) {
        if (c == '\r' || c == '\n') {
          // The first '=' divides the entry, so "12=3=4" is sent as "edit 12 3=4".
          size_t eq = entry.find('=');
          std::string r;
          if (eq == std::string::npos) status = "value entry needs id=value";
          else if (sim.Command("edit " + entry.substr(0, eq) + " " + entry.substr(eq + 1), &r)) status = "sent " + entry;
          else status = "refused: " + r;
          entering = 0;
          entry.clear();
        } else if (c == 0x1b) {
          entering = 0;
          entry.clear();
          status = "value entry cancelled";
        } else if (c == 0x7f || c == 0x08) {
          if (!entry.empty()) entry.pop_back();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
          entry.push_back(c);
        }
        continue;
      }
      std::string seq(1, c);
      if (c == 0x1b) {
        // An escape sequence: ESC O x, or ESC [ digits ~.
        size_t j = i + 1;
        // j ends one past the sequence. For ESC O P at i = 0 it goes from 1 to 3; for ESC [ 1 5 ~
        // it goes 1, 2, 4, 5.
        if (j < in.size() && in[j] == 'O') j += 2;
        else if (j < in.size() && in[j] == '[') {
          ++j;
          while (j < in.size() && in[j] >= '0' && in[j] <= '9') ++j;
          ++j;
        }
        // An ESC with nothing complete behind it would put j past the input; substr then takes
        // just what is there.
        if (j > in.size()) j = in.size();
        seq = in.substr(i, j - i);
        // The loop's own ++i moves on to the first byte after the sequence.
        i = j - 1;
      }
      if (seq == "q" || seq == "\x03") quit = 1;
      else if (seq == "\x1b[A" || seq == "\x1b[B") {
        int n = sim.PanelCursor() + (seq == "\x1b[A" ? -1 : 1);
        // Positions start at 1, so up at the first one sends nothing. The status reads the cursor
        // back and shows what the simulator really holds.
        if (n >= 1) sim.Command("cursor " + std::to_string(n));
        status = "cursor " + std::to_string(sim.PanelCursor());
      }
      else if (seq == "e") entering = 1;
      else if (std::string key = KeyFor(seq); !key.empty()) {
        sim.PressKey(key);
        status = "key " + key;
      }
    }
    if (quit) break;
  }
  // A signal and the quit key both arrive here.
  term.End();
  sim.Stop();
  return 0;
}
