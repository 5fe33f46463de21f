// The front panel's processor as the simulator plays it: the 8 x 40 display rebuilt from the text items the
// controller sends, the 17 LEDs, the cursor, contrast and brightness, the panel's clock, the keys waiting to be
// reported and an edited value waiting to be fetched. Bytes are kept in the panel's code page.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace nebsim {

constexpr int PANEL_LINES = 8;
constexpr int PANEL_COLUMNS = 40;
constexpr int PANEL_LEDS = 17;

// One field the controller placed on the screen (kept so that changed values and edits find it again).
struct PanelField {
  char kind = 0;
  int id = 0;
  int column = 0;
  int line = 0;
  int width = 0;
  char type = 0;        // "a" fields: '1' int, '2' float, '3' text/choice, '4' big int
  std::string minimum, maximum, help, text;
  std::vector<std::string> list;  // "b" fields
  int position = 0;               // "b" fields: 1-based list position
  int drawnLength = 0;            // columns drawn last time (cleared before a redraw)
};

class Panel {
 public:
  Panel();
  // Applies one text item from a SEND payload. Returns 1, or 0 with the reason (the item is then ignored).
  int Apply(std::string_view item, std::string& why);

  // The display as shown (between "e" and "f" the previous screen stays shown).
  const std::array<std::string, PANEL_LINES>& Lines() const { return shown_; }
  const std::string& Leds() const { return leds_; }
  const std::vector<PanelField>& Fields() const { return shownFields_; }
  int Cursor() const { return cursor_; }
  int Contrast() const { return contrast_; }
  int Brightness() const { return brightness_; }
  int InUpdate() const { return inUpdate_; }

  // Keys and edits from the operator.
  void PressKey(int code) {
    if (!IsDead(code)) keys_.push_back(code);
  }
  // A dead key: the operator presses it and the panel reports nothing ("set panel dead PWR1,F3", "none").
  void SetDead(const std::vector<int>& codes) { dead_ = codes; }
  int IsDead(int code) const {
    for (int d : dead_)
      if (d == code) return 1;
    return 0;
  }
  int KeysWaiting() const { return static_cast<int>(keys_.size()); }
  void SetEdit(int id, std::string_view value);
  int EditWaiting() const { return editWaiting_; }
  // The operator moves the cursor among the editable fields (the panel reports it as the field index).
  void SetCursor(int n) { cursor_ = n < 1 ? 1 : n; }

  // Panel clock (day, month, 2-digit year, hour, minute, second); it runs on from the time it was set.
  void SetClock(const std::array<int, 6>& v, uint64_t nowMs, int running = 1);
  std::array<int, 6> Clock(uint64_t nowMs) const;

  // The status text for STAT ("key field dd mm yy hh mm ss"); consume takes the key (and keeps the edit flag
  // until the edit is fetched).
  std::string StatusText(uint64_t nowMs, int consume);
  // The edited-values text for RECEI ("id\nvalue\ncursor"); consume clears the waiting edit.
  std::string EditText(int consume);

  // The panel.txt form: 8 lines of 40 bytes, then the LED string, each ending in a line feed.
  std::string FileText() const;
  // The same for a person (panel.utf8.txt): the 8 lines in UTF-8, then the LEDs by name and state.
  std::string Utf8FileText() const;

 private:
  void Draw(int column, int line, std::string_view text);
  void DrawField(PanelField& f);
  std::array<std::string, PANEL_LINES>& Target() { return inUpdate_ ? work_ : shown_; }
  std::vector<PanelField>& TargetFields() { return inUpdate_ ? workFields_ : shownFields_; }

  std::array<std::string, PANEL_LINES> shown_, work_;
  std::vector<PanelField> shownFields_, workFields_;
  std::string leds_;
  int cursor_ = 1;
  int contrast_ = 50;
  int brightness_ = 100;
  int inUpdate_ = 0;
  std::deque<int> keys_;
  std::vector<int> dead_;
  int editWaiting_ = 0;
  int editId_ = 0;
  std::string editValue_;
  std::array<int, 6> clock_{};
  uint64_t clockSetMs_ = 0;
  int clockRunning_ = 1;
};

// The key codes by name (F1..F6, RUN, TRIG, N, PE, L, IMPOUT, PWR1, PWR2, PRINT, MINUS, PLUS, SHUTDOWN) or as a
// number 1..17 / 99; 0 for an unknown name.
int PanelKeyCode(std::string_view name);
// The name of a key code ("?" when unknown).
const char* PanelKeyName(int code);
// UTF-8 rendering of one panel byte, for people (the terminal view and panel.utf8.txt); "?" for a byte
// outside the code page.
std::string PanelByteToUtf8(unsigned char c);
std::string PanelTextToUtf8(std::string_view text);
// The short name of LED 0..16 as the front panel labels it ("ON", "DIP", ... "CM"); "?" outside.
const char* PanelLedName(int index);
// The LED string for a person: "LEDs: ON=on DIP=off ... EFT=blink ... BEEP=pulse ...".
std::string PanelLedsText(std::string_view leds);

}  // namespace nebsim
