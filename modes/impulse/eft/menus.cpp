// The EFT/burst test mode's menus: the field lists of its parameter pages, running and result screens and
// not-ready screens, their body lines, and the edits that rebuild a menu. The frame, the soft keys and the
// keys are the shared ones of every mode, filled with EFT's menu table.
#include "modes/impulse/eft/eft.h"

#include <array>

#include "core/format.h"
#include "modes/common/menus.h"
#include "panel/interface.h"

namespace {

// Help lines of EFT_HL ids (texts.cpp).
enum EftHelp {
  // The ids count on from EFT_HL_PEAK = 1, so HL_OUTPUT is 8 and HL_SPIKES is 17. An id inserted
  // in between shifts all that follow, and 18 is already taken by EFT_HL_PEAK_EXTENDED.
  HL_PEAK = EFT_HL_PEAK, HL_POLARITY, HL_TEST_TIME, HL_SPIKE_FREQ, HL_BURST, HL_SYNC_ANGLE, HL_REPETITION,
  HL_OUTPUT, HL_PATH, HL_TRIGGER, HL_SYNC, HL_RANDOM, HL_RAMP_KIND, HL_RAMP_START, HL_RAMP_STOP, HL_RAMP_TIME,
  HL_SPIKES,
};
// Messages of the EFT texts.
enum EftMessage { MS_RAMP_ORDER = 2, MS_SPIKE_RATE, MS_READY, MS_NO_PATH, MS_BURST_REP, MS_SYNC_REP };

constexpr int32_t NONE = MENU_NONE;

// Rows stand in the order of EftMenu, 101 to 112. The three menu columns name the neighbours of a
// parameter page; the running, result and not-ready rows have none and hold NONE there.
constexpr ModeMenu EFT_MENU_TABLE[] = {
    {EFT_MENU_MAIN1, "EFT Main 1/3", MODE_MENU_PAGE, NONE, EFT_MENU_MAIN2, EFT_MENU_RAMP, MODE_KEYS_PAGE},
    {EFT_MENU_MAIN2, "EFT Main 2/3", MODE_MENU_PAGE, EFT_MENU_MAIN1, EFT_MENU_MAIN3, EFT_MENU_RAMP, MODE_KEYS_PAGE},
    {EFT_MENU_MAIN3, "EFT Main 3/3", MODE_MENU_PAGE, EFT_MENU_MAIN1, EFT_MENU_MAIN1, EFT_MENU_RAMP, MODE_KEYS_PAGE},
    {EFT_MENU_RAMP, "EFT Ramp", MODE_MENU_PAGE, EFT_MENU_MAIN1, EFT_MENU_MAIN1, NONE, MODE_KEYS_PAGE},
    {EFT_MENU_RUNNING, "EFT Running", MODE_MENU_RESULT, NONE, NONE, NONE, {38, 0, 0, 35, 36, 37}},
    {EFT_MENU_RESULT, "EFT Running", MODE_MENU_RESULT, NONE, NONE, NONE, MODE_KEYS_RESULT},
    {EFT_MENU_RAMP_ORDER, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {EFT_MENU_SPIKE_RATE, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {EFT_MENU_NO_PATH, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {EFT_MENU_BURST_REP, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {EFT_MENU_SYNC_REP, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
    {EFT_MENU_MAX_BURST, "Gen. not ready", MODE_MENU_NOT_READY, NONE, NONE, NONE, MODE_KEYS_NOT_READY},
};

// The peak-voltage help names the range of the module that is plugged.
const char* EftHelpText(int id) {
  // Fields carry one peak help id whichever module is plugged. The module is asked at each call,
  // so id 1 becomes 18 with the extended model, and other ids pass unchanged.
  if (id == HL_PEAK && EftIsExtendedModule()) id = EFT_HL_PEAK_EXTENDED;
  return EftStringGetHL(id);
}

// Declared ahead because EFT_MENUS takes its address, while the Add helpers below need EFT_MENUS.
void EftBody(ControllerContext* ctx);

// Joins the table with EFT's own callbacks for the shared menu code. The count is derived from the
// table, so a new row needs no change here.
constexpr ModeMenus EFT_MENUS = {
    .menus = EFT_MENU_TABLE,
    .count = static_cast<int>(sizeof EFT_MENU_TABLE / sizeof EFT_MENU_TABLE[0]),
    .firstMenu = EFT_MENU_MAIN1,
    .getVariable = EftGetVariable,
    .help = EftHelpText,
    .body = EftBody,
    .pages = nullptr,
};

// Positions start at 1, matching EFT_RAMP_NONE and EFT_OUTPUT_IMPULSE. Both helpers read the
// setting afresh, so a menu rebuilt after an edit follows the new choice.
int RampKind() { return VariableGetPositionInList(EftGetVariable(EFT_RAMP_KIND), nullptr); }
int Output() { return VariableGetPositionInList(EftGetVariable(EFT_OUTPUT), nullptr); }

void Add(ControllerContext* ctx, const ModeField* fields, int count) { ModeFieldsAdd(ctx, &EFT_MENUS, fields, count); }
template <size_t N>
void Add(ControllerContext* ctx, const std::array<ModeField, N>& fields) { ModeFieldsAdd(ctx, &EFT_MENUS, fields); }
// Id 0 ties the field to no parameter. The label position stays 0, 0 and the text goes to the
// value position.
void AddText(ControllerContext* ctx, const char* name, int column, int line, const char* text) {
  ModeFieldAddText(ctx, {0, name, 0, 0, column, line, 0, 0, FIELD_TEXT}, text);
}

constexpr std::array<ModeField, 7> MAIN1 = {{
    {EFT_PEAK, "V-peak    :", 2, 3, 15, 3, 4, HL_PEAK, 0},
    {EFT_POLARITY, "Polarity  :", 2, 4, 17, 4, 0, HL_POLARITY, 0},
    {EFT_TEST_TIME, "Test-time :", 2, 6, 14, 6, 5, HL_TEST_TIME, 0},
    {EFT_SPIKE_FREQ, "Spike Freq:", 22, 3, 33, 3, 5, HL_SPIKE_FREQ, 0},
    {EFT_BURST, "Burst Dur.:", 22, 4, 35, 4, 4, HL_BURST, 0},
    {EFT_SYNC_ANGLE, "Syncro Deg:", 22, 5, 37, 5, 3, HL_SYNC_ANGLE, 0},
    {EFT_REPETITION, "Repetition:", 22, 6, 35, 6, 4, HL_REPETITION, 0},
}};

// The path fields of an output: labels on line 5, values below them on line 6.
constexpr std::array<int, 7> PATH_COLUMNS = {2, 7, 12, 17, 22, 28, 34};
// A hex escape runs on over any hex digit that follows. The labels here go on with L, N or P,
// which end it; a label starting with A to F would need its string split after the escape.
constexpr std::array<const char*, 7> EUT_PATH_LABELS = {"\xA9L", "\xA9N", "\xA9PE", "\xA9L+N", "\xA9L+PE",
                                                        "\xA9N+PE", "\xA9L+N+PE"};
// Order must match the ids 119 to 125, as AddCoupling pairs label and parameter by index.
constexpr std::array<const char*, 7> CDN_PATH_LABELS = {"\xA9L1", "\xA9L2", "\xA9L3", "\xA9N", "\xA9PE",
                                                        "\xA9N+PE", "\xA9L+N+PE"};

// Menu 102, and on menu 109 the same with the output field on line 4.
void AddCoupling(ControllerContext* ctx, int outputLine) {
  const ModeField output = {EFT_OUTPUT, "Coupling EFT to Port:", 2, outputLine, 24, outputLine, 0, HL_OUTPUT, 0};
  Add(ctx, &output, 1);
  const int out = Output();
  // The impulse output has no coupling paths, so its page ends after the output field.
  if (out != EFT_OUTPUT_EUT_POWER && out != EFT_OUTPUT_CDN) return;
  // The seven paths of an output have consecutive ids, so the index alone finds the parameter.
  // Index 2 gives 112 + 2 = 114, labelled PE, for EUT power and 119 + 2 = 121, labelled L3, for
  // the CDN.
  const int32_t first = out == EFT_OUTPUT_EUT_POWER ? EFT_PATH_L : EFT_PATH3_L1;
  const auto& labels = out == EFT_OUTPUT_EUT_POWER ? EUT_PATH_LABELS : CDN_PATH_LABELS;
  for (size_t i = 0; i < PATH_COLUMNS.size(); ++i) {
    const ModeField path = {first + static_cast<int32_t>(i), labels[i], PATH_COLUMNS[i], 5, PATH_COLUMNS[i], 6, 0,
                            HL_PATH, 0};
    Add(ctx, &path, 1);
  }
}

constexpr std::array<ModeField, 3> MAIN3 = {{
    {EFT_TRIGGER, "Trigger Mode :", 2, 4, 16, 4, 0, HL_TRIGGER, 0},
    {EFT_SYNC, "Syncro :", 2, 5, 14, 5, 0, HL_SYNC, 0},
    {EFT_RANDOM, "Random Spikes:", 2, 6, 17, 6, 0, HL_RANDOM, 0},
}};

void AddRamp(ControllerContext* ctx) {
  static constexpr ModeField KIND = {EFT_RAMP_KIND, "Ramp Kind :", 2, 3, 14, 3, 0, HL_RAMP_KIND, 0};
  Add(ctx, &KIND, 1);
  const int kind = RampKind();
  if (kind == EFT_RAMP_NONE) return;
  // A spike frequency takes one character more than the other ramp values, as on the first page.
  const int width = kind == EFT_RAMP_SPIKE_FREQ ? 5 : 4;
  const std::array<ModeField, 3> values = {{
      {EFT_RAMP_START, "from", 0, 0, 9, 5, width, HL_RAMP_START, 0},
      {EFT_RAMP_STOP, "to", 0, 0, 24, 5, width, HL_RAMP_STOP, 0},
      {EFT_RAMP_TIME, "time", 0, 0, 36, 5, 2, HL_RAMP_TIME, 0},
  }};
  Add(ctx, values);
  static constexpr ModeField SPIKES = {EFT_SPIKES, "Spikes per Burst :", 4, 6, 23, 6, 3, HL_SPIKES, 0};
  // The spikes per burst matter just for this ramp, where they fix the burst duration at each
  // frequency.
  if (kind == EFT_RAMP_SPIKE_FREQ) Add(ctx, &SPIKES, 1);
}

void AddRunning(ControllerContext* ctx) {
  const bool spikeRamp = RampKind() == EFT_RAMP_SPIKE_FREQ;
  // No field is tied to a parameter here (id 0). Entry 3 holds either the spikes per burst or the
  // burst duration, so the list keeps its 14 places in both cases. The four arrows stand beside
  // peak, frequency, burst and angle, in that order.
  const std::array<ModeField, 14> fields = {{
      {0, "polarity", 0, 0, 8, 4, 0, 0, FIELD_TEXT},
      {0, "Vpeak", 2, 4, 10, 4, 0, 0, FIELD_LARGE_TEXT},
      {0, "Spike Freq:", 22, 3, 33, 3, 0, 0, FIELD_TEXT},
      spikeRamp ? ModeField{0, "Spikes/Burst:", 22, 4, 37, 4, 3, 0, FIELD_TEXT}
                : ModeField{0, "Burst Dur.:", 22, 4, 33, 4, 0, 0, FIELD_TEXT},
      {0, "Syncro Deg:", 22, 5, 36, 5, 0, 0, FIELD_TEXT},
      {0, "Rep.:", 28, 6, 34, 6, 0, 0, FIELD_TEXT},
      {0, "Time_sec", 0, 0, 21, 6, 0, 0, FIELD_TEXT},
      {0, "Time:", 2, 6, 8, 6, 11, 0, FIELD_BAR},
      {0, "Time:", 2, 6, 7, 6, 0, 0, FIELD_TEXT},
      {0, "var_mess_stat", 0, 0, 10, 8, 0, 0, FIELD_TEXT},
      {0, "arrow", 0, 0, 20, 4, 0, 0, FIELD_TEXT},
      {0, "arrow", 0, 0, 40, 3, 0, 0, FIELD_TEXT},
      {0, "arrow", 0, 0, 40, 4, 0, 0, FIELD_TEXT},
      {0, "arrow", 0, 0, 40, 5, 0, 0, FIELD_TEXT},
  }};
  // Stays empty without a spike frequency ramp, so entry 3 then starts blank like the others.
  char spikes[8] = "";
  if (spikeRamp) Format(spikes, sizeof spikes, "%3d", EftGetVariable(EFT_SPIKES)->intValue);
  // The index 3 is the place of the Spikes/Burst entry above; a field inserted before it must move
  // this number too.
  for (size_t i = 0; i < fields.size(); ++i) ModeFieldAddText(ctx, fields[i], i == 3 ? spikes : "");
}

constexpr std::array<ModeField, 6> RESULT = {{
    {0, "title", 0, 0, 11, 3, 0, 0, FIELD_TEXT},
    {0, "V-Peak:", 2, 5, 10, 5, 0, 0, FIELD_TEXT},
    {0, "Time:", 17, 5, 22, 5, 0, 0, FIELD_TEXT},
    {0, "Coupling:", 29, 5, 38, 5, 0, 0, FIELD_TEXT},
    {0, "Spike Freq:", 2, 6, 14, 6, 0, 0, FIELD_TEXT},
    {0, "Burst Dur:", 22, 6, 33, 6, 0, 0, FIELD_TEXT},
}};

void AddRampOrder(ControllerContext* ctx) {
  AddText(ctx, "error", 2, 3, EftStringGetMS(MS_RAMP_ORDER));
  static constexpr std::array<ModeField, 3> FIELDS = {{
      {EFT_RAMP_KIND, "Ramp Kind :", 2, 5, 14, 5, 0, HL_RAMP_KIND, 0},
      {EFT_RAMP_START, "\xA9 from", 2, 6, 9, 6, 4, HL_RAMP_START, 0},
      {EFT_RAMP_STOP, "up to", 17, 6, 23, 6, 4, HL_RAMP_STOP, 0},
  }};
  // Start and stop are offered for a V-Peak ramp alone. Choosing another kind makes
  // EftVariableModif ask for a rebuild, and then just the first of the three fields, the kind, is
  // added.
  Add(ctx, FIELDS.data(), RampKind() == EFT_RAMP_VPEAK ? 3 : 1);
}

// Menu 108: the editable fields by ramp kind.
constexpr std::array<ModeField, 3> RATE_SPIKE_RAMP = {{
    {EFT_PEAK, "V-peak    :", 2, 4, 16, 4, 4, HL_PEAK, 0},
    {EFT_REPETITION, "Repetition:", 22, 4, 35, 4, 4, HL_REPETITION, 0},
    {EFT_SPIKES, "Spikes/Burst:", 2, 5, 17, 5, 4, HL_SPIKES, 0},
}};
// The fixed V-peak is left out, since the ramp's start and stop take its place.
constexpr std::array<ModeField, 5> RATE_PEAK_RAMP = {{
    {EFT_SPIKE_FREQ, "Spike Freq:", 2, 4, 13, 4, 5, HL_SPIKE_FREQ, 0},
    {EFT_REPETITION, "Repetition:", 22, 4, 35, 4, 4, HL_REPETITION, 0},
    {EFT_BURST, "Burst Dur.:", 2, 5, 15, 5, 4, HL_BURST, 0},
    {EFT_RAMP_START, "Ramp Start:", 2, 6, 16, 6, 4, HL_RAMP_START, 0},
    {EFT_RAMP_STOP, "Ramp Stop:", 22, 6, 36, 6, 4, HL_RAMP_STOP, 0},
}};
// Here the ramp's start and stop replace the burst duration.
constexpr std::array<ModeField, 5> RATE_BURST_RAMP = {{
    {EFT_PEAK, "V-peak    :", 2, 4, 16, 4, 4, HL_PEAK, 0},
    {EFT_SPIKE_FREQ, "Spike Freq:", 22, 4, 33, 4, 5, HL_SPIKE_FREQ, 0},
    {EFT_REPETITION, "Repetition:", 2, 5, 15, 5, 4, HL_REPETITION, 0},
    {EFT_RAMP_START, "Ramp Start:", 2, 6, 15, 6, 4, HL_RAMP_START, 0},
    {EFT_RAMP_STOP, "Ramp Stop:", 22, 6, 35, 6, 4, HL_RAMP_STOP, 0},
}};
// Also serves the synchronisation angle ramp, which has no case of its own in AddSpikeRate.
constexpr std::array<ModeField, 4> RATE_NO_RAMP = {{
    {EFT_PEAK, "V-peak    :", 2, 4, 16, 4, 4, HL_PEAK, 0},
    {EFT_SPIKE_FREQ, "Spike Freq:", 22, 4, 33, 4, 5, HL_SPIKE_FREQ, 0},
    {EFT_BURST, "Burst Dur.:", 2, 5, 15, 5, 4, HL_BURST, 0},
    {EFT_REPETITION, "Repetition:", 22, 5, 35, 5, 4, HL_REPETITION, 0},
}};

void AddSpikeRate(ControllerContext* ctx) {
  int32_t rate = 0, limit = 0;
  // Null for peak, frequency and burst makes the check use the settings and asks for no highest
  // allowed values back.
  const bool within = EftGetSpikeRate(&rate, &limit, nullptr, nullptr, nullptr) == 1;
  char text[44];
  if (within)
    Format(text, sizeof text, "(%d <= %d Sp/s)", rate, limit);
  else
    Format(text, sizeof text, "%d > %d Sp/s", rate, limit);
  // The message serves as the field's label and the figures as its text. Once an edit brings the
  // rate within the limit, the ready message replaces the error: a rate of 4000 against a limit of
  // 5000 reads "(4000 <= 5000 Sp/s)".
  ModeFieldAddText(ctx, {0, EftStringGetMS(within ? MS_READY : MS_SPIKE_RATE), 2, 3, 16, 3, 0, 0, FIELD_TEXT},
                   text);
  switch (RampKind()) {
    case EFT_RAMP_SPIKE_FREQ: Add(ctx, RATE_SPIKE_RAMP); break;
    case EFT_RAMP_VPEAK: Add(ctx, RATE_PEAK_RAMP); break;
    case EFT_RAMP_BURST: Add(ctx, RATE_BURST_RAMP); break;
    default: Add(ctx, RATE_NO_RAMP); break;
  }
}

void AddNoPath(ControllerContext* ctx) {
  AddCoupling(ctx, 4);
  AddText(ctx, "error", 2, 3, EftStringGetMS(MS_NO_PATH));
}

// Offers both sides of the failed comparison. Their units differ: a repetition of 1 ms is shorter
// than a burst of 1500 microseconds.
void AddBurstRepetition(ControllerContext* ctx) {
  AddText(ctx, "error", 2, 3, EftStringGetMS(MS_BURST_REP));
  static constexpr std::array<ModeField, 2> FIELDS = {{
      {EFT_REPETITION, "Repetition:", 2, 5, 14, 5, 4, HL_REPETITION, 0},
      {EFT_BURST, "Burst Dur.:", 2, 6, 14, 6, 4, HL_BURST, 0},
  }};
  Add(ctx, FIELDS);
}

// Either field can clear the condition: synchronisation switched off, or a repetition of at least
// 100 ms.
void AddSyncRepetition(ControllerContext* ctx) {
  AddText(ctx, "error", 2, 3, EftStringGetMS(MS_SYNC_REP));
  static constexpr std::array<ModeField, 2> FIELDS = {{
      {EFT_SYNC, "Syncro :", 2, 5, 14, 5, 0, HL_SYNC, 0},
      {EFT_REPETITION, "Repetition:", 2, 6, 14, 6, 4, HL_REPETITION, 0},
  }};
  Add(ctx, FIELDS);
}

// Menu 112: the burst the run compares with the repetition, in ms with two decimals, and what fixes it.
void AddMaxBurst(ControllerContext* ctx) {
  const int kind = RampKind();
  // The burst setting counts unless a ramp determines the burst. A spike frequency ramp derives it
  // from the spikes per burst, a burst ramp takes the larger of its start and stop.
  int32_t burst = EftGetVariable(EFT_BURST)->intValue;
  if (kind == EFT_RAMP_SPIKE_FREQ) burst = EftGetSpikeFreqRampSettingMaximums(nullptr, nullptr);
  if (kind == EFT_RAMP_BURST) burst = EftGetBurstDurRampSettingMaximums(nullptr);
  char text[44];
  // Microseconds become ms, cut off and not rounded: 12345 gives 12 and 345 / 10 = 34, so
  // "12.34ms". The zero padding keeps 1050 at "1.05ms" instead of "1.5ms".
  Format(text, sizeof text, "%d.%02dms > Repetition", burst / 1000, (burst % 1000) / 10);
  AddText(ctx, "dummy", 2, 3, "\xA9 Max Burst Dur.:");
  AddText(ctx, "dummy", 20, 3, text);
  AddText(ctx, "error", 2, 4, "\xA9 Please change your settings: ");
  static constexpr ModeField REPETITION = {EFT_REPETITION, "Repetition:", 2, 5, 15, 5, 4, HL_REPETITION, 0};
  Add(ctx, &REPETITION, 1);
  static constexpr std::array<ModeField, 3> SPIKE_RAMP = {{
      {EFT_SPIKES, "Spikes / Burst:", 22, 5, 38, 5, 3, HL_SPIKES, 0},
      {EFT_RAMP_START, "Ramp Start:", 2, 6, 13, 6, 5, HL_RAMP_START, 0},
      {EFT_RAMP_STOP, "Ramp Stop:", 22, 6, 33, 6, 5, HL_RAMP_STOP, 0},
  }};
  static constexpr std::array<ModeField, 2> BURST_RAMP = {{
      {EFT_RAMP_START, "Ramp Start:", 2, 6, 15, 6, 4, HL_RAMP_START, 0},
      {EFT_RAMP_STOP, "Ramp Stop:", 22, 6, 35, 6, 4, HL_RAMP_STOP, 0},
  }};
  static constexpr ModeField BURST = {EFT_BURST, "Burst Dur.:", 2, 6, 15, 6, 4, HL_BURST, 0};
  // Shows the settings the figure above was computed from, so the choice must follow the same ramp
  // kinds. The repetition, the other side of the comparison, is offered in all cases.
  if (kind == EFT_RAMP_SPIKE_FREQ)
    Add(ctx, SPIKE_RAMP);
  else if (kind == EFT_RAMP_BURST)
    Add(ctx, BURST_RAMP);
  else
    Add(ctx, &BURST, 1);
}

// Reached through the body entry of EFT_MENUS. It writes fixed lines that belong to no field and
// must keep clear of the lines the field lists use.
void EftBody(ControllerContext* ctx) {
  switch (ctx->menu) {
    case EFT_MENU_MAIN3: ModeScreenLine(ctx, 3, EftStringGetML3(1)); break;
    case EFT_MENU_RAMP:
      if (RampKind() != EFT_RAMP_NONE) ModeScreenLine(ctx, 5, EftStringGetML5(2));
      break;
    case EFT_MENU_RESULT: ModeScreenRule(ctx, 4, 11, 33); break;
    default: break;
  }
}

}  // namespace

// Adds the fields of the current menu and returns 1, or returns 2 without adding any for a menu
// that is not EFT's.
int EftGetLcdvars(ControllerContext* ctx) {
  switch (ctx->menu) {
    case EFT_MENU_MAIN1:
      Add(ctx, MAIN1);
      // The message this returns is dropped here; EftVariableModif is where a message reaches the
      // top line.
      EftTestVariable(EFT_PEAK);
      return 1;
    case EFT_MENU_MAIN2: AddCoupling(ctx, 3); return 1;
    case EFT_MENU_MAIN3: Add(ctx, MAIN3); return 1;
    case EFT_MENU_RAMP:
      AddRamp(ctx);
      EftTestVariable(EFT_RAMP_START);
      EftTestVariable(EFT_RAMP_STOP);
      return 1;
    case EFT_MENU_RUNNING: AddRunning(ctx); return 1;
    case EFT_MENU_RESULT:
      for (const ModeField& f : RESULT) ModeFieldAddText(ctx, f, "");
      return 1;
    case EFT_MENU_RAMP_ORDER: AddRampOrder(ctx); return 1;
    case EFT_MENU_SPIKE_RATE: AddSpikeRate(ctx); return 1;
    case EFT_MENU_NO_PATH: AddNoPath(ctx); return 1;
    case EFT_MENU_BURST_REP: AddBurstRepetition(ctx); return 1;
    case EFT_MENU_SYNC_REP: AddSyncRepetition(ctx); return 1;
    case EFT_MENU_MAX_BURST: AddMaxBurst(ctx); return 1;
    default: return 2;
  }
}

int EftGetLcdscreen(ControllerContext* ctx) { return ModeScreen(ctx, &EFT_MENUS); }

int EftMenuAction(ControllerContext* ctx, int key) { return ModeMenuKey(ctx, &EFT_MENUS, key); }

int EftVariableModif(ControllerContext* ctx) {
  const int changed = ctx->fields.changedId;
  // A result of 0 means no message and leaves the top line as it was.
  const int message = EftTestVariable(changed);
  if (message != 0) ctx->screen.topMessage = message;
  // Returns 1 when the menu has to be rebuilt. Output and ramp kind decide which fields exist, and
  // menus 108 and 112 show figures computed from the settings, so there any edit counts.
  return changed == EFT_OUTPUT || changed == EFT_RAMP_KIND || ctx->menu == EFT_MENU_SPIKE_RATE ||
         ctx->menu == EFT_MENU_MAX_BURST;
}

int EftActualizeMenu(ControllerContext*) { return 1; }
