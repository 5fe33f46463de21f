// The test protocol page: owns the protocol switch (RunLogIsOn, TemporaryLogOff), the start time, the
// head of the page, the shared coupling, ramp and EUT power sections, and the result that is inserted
// where the mode's "Test Results :" heading stands before the page is closed and listed. Every text that
// comes from outside (settings, bus peers) is escaped before it reaches the page.
#include "execution/protocol_page.h"

#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/html_primitives.h"
#include "core/test_mode.h"
#include "core/tools.h"
#include "core/variable.h"
#include "execution/html.h"
#include "execution/protocol.h"

// Builds the one protocol page of a run in a fixed order. RunLogHead starts the page anew, the
// parameter sections add their tables, and RunLogResultHeading notes the line where the verdict
// belongs. Path headings, rows and end rows follow as the test proceeds, until RunLogResult
// inserts the verdict at the noted line, closes the page and has RunLogList keep a dated copy. The
// start time, the open-table flag and HTML_RESULT_LINE carry the state between these calls, so a
// section written out of turn lands in the wrong place.
int32_t TemporaryLogOff = 0;
// Set by RunLogHead as "HH:MM:SS" and printed by RunLogResult, so it has to outlive the whole run.
char RunStartTime[20] = "";

namespace {

// A path's table is open between its heading and its end row.
bool PATH_TABLE_OPEN = false;

// The page's line count must match the lines read back at the insertion of the result (198 characters
// each): an escaped text is kept short enough that its line never wraps, and control bytes become blanks
// so that it never spans lines.
constexpr size_t PAGE_TEXT_SIZE = 100;

// Taking the array by reference fixes its size, so sizeof out is the full buffer and not that of a
// pointer. A null text becomes an empty one.
void PageText(char (&out)[PAGE_TEXT_SIZE], const char* text) {
  char plain[PAGE_TEXT_SIZE];
  CopyText(plain, text != nullptr ? text : "");
  // The cast matters where char is signed: a byte such as 0xB0, the degree sign, would otherwise
  // be negative, count as below 0x20 and be blanked.
  for (char* p = plain; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) *p = ' ';
  HtmlEscape(out, sizeof out, plain);
}

// One text line in the protocol's form: face arial, align left, size 2 unless given.
void Line(char style, const char* text, const char* color = "black", int size = 2) {
  HtmlTxt(style, size, color, "left", "arial", text);
}
// The same for a text from outside.
void OutsideLine(char style, const char* text) {
  char escaped[PAGE_TEXT_SIZE];
  PageText(escaped, text);
  Line(style, escaped);
}

void Table(const char* align = "center") { HtmlTabBegin(100, align, "top", 1, 1); }
// Opens a cell that the caller must end with HtmlTabEndColumn; TextColumn does both itself.
void Column(int width) { HtmlTabBeginColumn(width, "top"); }
// The text goes to the page as it stands, so a caller with text from outside or with a "<" in it
// must escape it first.
void TextColumn(int width, char style, const char* text, const char* color = "black", int size = 2) {
  Column(width);
  Line(style, text, color, size);
  HtmlTabEndColumn();
}

// A setting that does not exist reads as "", so its line is still written and the labels beside it
// stay level with their values.
const char* SettingText(int id) {
  const Variable* v = GeneralGetVariable(id);
  return v != nullptr ? VariableGetStrValue(v) : "";
}

constexpr int MODULE_KIND_SHORT = 2;  // moduleKind: the external short-disturbance unit

// Labels and values stand in separate cells and match only by line order, so both cells must write
// the same number of lines. The buffers therefore start empty and are printed even when the mode
// has no module or no second module.
void IdentityTable(const ControllerContext* ctx) {
  const TestModeOperations* mode = TestModeGet(ctx->testMode);
  char label[80] = "";
  char serial[16] = "";
  char second[40] = "";
  char secondValue[16] = "";
  if (mode != nullptr) {
    // A copy, because the family is changed below for the short-disturbance unit and the mode's
    // own entry must keep its value.
    ModeModule module = mode->protocolModule;
    // A mode that gives no name for its module gets the info text of the EFT slave, which is why
    // the label is later written with OutsideLine.
    const char* name = module.name != nullptr ? module.name : SlaveGetInfo(SLAVE_EFT);
    if (mode->moduleKind != nullptr && mode->moduleKind() == MODULE_KIND_SHORT) {
      Format(label, sizeof label, "%s%s", name, "-SHORT:");
      // The serial number read below then comes from the external unit and matches the "-SHORT:"
      // label.
      module.family = SLAVE_CSHORT;
    } else {
      Format(label, sizeof label, "%s:", name);
    }
    Format(serial, sizeof serial, "%d", SlaveGetSn(module.family));
    // Zero means that the second module is listed unconditionally. Otherwise one common bit is
    // enough: needs 0x6 with a state word of 0x2 lists it, with 0x1 it does not.
    const uint32_t needs = mode->secondModuleState;
    if (mode->secondModule.name != nullptr && (needs == 0 || (BasisModuleLastState.stateWord & needs) != 0)) {
      Format(second, sizeof second, "%s:", mode->secondModule.name);
      Format(secondValue, sizeof secondValue, "%d", SlaveGetSn(mode->secondModule.family));
    }
  }

  Table();
  HtmlTabBeginLine();
  Column(25);
  Line('I', "Device :");
  Line('I', "Serial Number :");
  Line('I', "Packet version :");
  OutsideLine('I', label);  // the EFT slave's info text comes from the module
  Line('I', second);
  HtmlTabEndColumn();
  Column(25);
  Line('B', "NEB7200");
  OutsideLine('B', SERIALNB);
  OutsideLine('B', PACKET_VERSION);
  Line('B', serial);
  Line('B', secondValue);
  HtmlTabEndColumn();
  Column(25);
  Line('I', "Description :");
  Line('I', "Serial Number :");
  Line('I', "Comments :");
  HtmlTabEndColumn();
  Column(25);
  OutsideLine('B', SettingText(SETTING_EUT_DESCRIPTION));
  OutsideLine('B', SettingText(SETTING_EUT_SERIAL));
  OutsideLine('B', SettingText(SETTING_COMMENTS));
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
}


// The unit's own working limits.
constexpr ModeClimate UNIT_CLIMATE = {INT32_MIN, 80, INT32_MIN, 80, INT32_MIN, INT32_MAX, nullptr};

// Prints the readings, then compares them with the limits of the mode. A temperature or humidity
// outside its plausible range shows as dashes, and a pressure of 0 or above 3000 gives way to the
// blue notice.
void EnvironmentTable(const ControllerContext* ctx) {
  const bool temperatureOk = ctx->temperature >= -99 && ctx->temperature <= 999;
  const bool humidityOk = ctx->humidity >= 0 && ctx->humidity <= 999;
  const bool pressureOk = ctx->pressure != 0 && ctx->pressure <= 3000;
  char text[24];
  Table();
  HtmlTabBeginLine();
  TextColumn(25, 'I', "Temperature :");
  if (temperatureOk) {
    Format(text, sizeof text, "%d\xB0", ctx->temperature);
  } else {
    CopyText(text, "--\xB0");
  }
  TextColumn(25, 'B', text);
  TextColumn(25, 'I', "Relative Humidity :");
  if (humidityOk) {
    Format(text, sizeof text, "%d%%", ctx->humidity);
  } else {
    CopyText(text, "--%");
  }
  TextColumn(25, 'B', text);
  HtmlTabEndLine();
  HtmlTabBeginLine();
  if (!pressureOk) {
    TextColumn(25, 'B', "Only for information:", "blue");
    TextColumn(25, 'B', "Internal measurements.", "blue");
  } else {
    TextColumn(25, 'I', "Pressure :");
    Format(text, sizeof text, "%dhPa", ctx->pressure);
    TextColumn(25, 'B', text);
  }
  // Two blank cells fill the row to four columns of 25, like the row above.
  TextColumn(25, 'I', "");
  TextColumn(25, 'B', "");
  HtmlTabEndLine();

  // Limits are checked only when all three readings are plausible, so a sensor without a reading
  // never produces a red finding.
  if (temperatureOk && humidityOk && pressureOk) {
    const TestModeOperations* mode = TestModeGet(ctx->testMode);
    // The limits of a mode replace those of the unit as a whole; they are not merged. A bound left
    // at INT32_MIN or INT32_MAX can never be missed, which is how a limit is switched off.
    const ModeClimate& climate = mode != nullptr && mode->climate != nullptr ? *mode->climate : UNIT_CLIMATE;
    char findings[4][40] = {};
    int n = 0;
    // Six checks share four slots. As long as each minimum is not above its maximum, a reading
    // misses only one of its two limits, so at most three slots fill; the test of n guards the
    // array in any case.
    auto miss = [&](bool missed, const char* format, int32_t limit) {
      if (missed && n < 4) Format(findings[n++], sizeof findings[0], format, static_cast<int>(limit));
    };
    const int32_t t = ctx->temperature;
    const int32_t h = ctx->humidity;
    const int32_t p = ctx->pressure;
    miss(t < climate.minTemperature, "Temperature < %d\xB0!", climate.minTemperature);
    miss(t > climate.maxTemperature, "Temperature > %d\xB0!", climate.maxTemperature);
    miss(h < climate.minHumidity, "Relative Humidity < %d%%!", climate.minHumidity);
    miss(h > climate.maxHumidity, "Relative Humidity > %d%%!", climate.maxHumidity);
    miss(p < climate.minPressure, "Pressure < %dhPa!", climate.minPressure);
    miss(p > climate.maxPressure, "Pressure > %dhPa!", climate.maxPressure);
    HtmlTabBeginLine();
    for (int i = 0; i < n; ++i) {
      char escaped[40];  // "<" of the findings is text, never a tag
      HtmlEscape(escaped, sizeof escaped, findings[i]);
      TextColumn(25, 'B', escaped, "red");
    }
    if (climate.note != nullptr && n > 0) TextColumn(25, 'B', climate.note, "red");
    for (int i = n; i < 4; ++i) TextColumn(25, 'B', "");
    HtmlTabEndLine();
  }
  HtmlTabEnd();
}

struct RampText {
  const char* name;
  const char* unit;
  const char* countLabel;  // null: no step-count line
};
// By RampKind; the burst duration's step count has no name of its own (the line reads ": n").
constexpr RampText RAMP_TEXTS[] = {
    {"No ramp", "", nullptr},           {"Syncro deg", "\xB0", "Step pulses"}, {"Spike Freq.", "kHz", "Spike per Burst"},
    {"Burst dur.", "ms", ""},           {"Duration", "", "Step DIPs"},          {"DIP Begin", "\xB0", "Step DIPs"},
    {"DIP End", "\xB0", "Step DIPs"},   {"V-Peak", "V", "Step pulses"},         {"polarity", "", nullptr},
    {"Level", "%", "Step DIPs"},
};

// A ramp value with its unit; spike frequencies are tenths printed with one decimal.
void RampValue(char* out, size_t size, const char* label, int32_t value, const RampRecord* ramp, const char* unit) {
  // A value of 1205 prints as "120.5kHz". The remainder is taken from the absolute value so that
  // -125 gives "-12.5" and not a second minus after the point.
  if (ramp->kind == RAMP_SPIKE_FREQUENCY) {
    Format(out, size, "%s : %d.%1d%s", label, value / 10, (value < 0 ? -value : value) % 10, unit);
  } else {
    Format(out, size, "%s : %d%s", label, value, unit);
  }
}

// Numbers are padded to three places: 230 and 50 give "Pwr1 : 230V  50Hz". A frequency of 9999 is
// shown as dashes.
void PowerInput(char* out, size_t size, const char* label, int32_t voltage, int32_t frequency) {
  char value[32];
  if (frequency == 9999) {
    Format(value, sizeof value, "%3dV  --Hz", voltage);
  } else {
    Format(value, sizeof value, "%3dV %3dHz", voltage, frequency);
  }
  Format(out, size, "%s : %s", label, value);
}

}  // namespace

// Protocols are on only when the setting exists, stands at position 1 of its list and
// TemporaryLogOff is zero. The page writers ask this on every call, so a change during a run takes
// effect at the next section.
int RunLogIsOn() {
  const Variable* v = GeneralGetVariable(SETTING_PROTOCOLS_ON);
  if (v == nullptr || TemporaryLogOff != 0) return 0;
  return VariableGetPositionInList(v, nullptr) == 1 ? 1 : 0;
}

int RunLogHead(ControllerContext* ctx) {
  if (!RunLogIsOn() || ctx == nullptr) return 0;
  // A run that ended inside a path leaves the flag set; the first path heading of the new page
  // would then close a table that was never opened.
  PATH_TABLE_OPEN = false;
  ToolsDeleteFile(PROTOCOL_PAGE);
  char date[16];
  // The remainders hold each clock part to two digits, so the text fits its buffer; a year value
  // of 24 prints as 2024.
  Format(date, sizeof date, "%02d-%02d-%04d", RTC_VALUES[RTC_DAY] % 100, RTC_VALUES[RTC_MONTH] % 100,
         2000 + RTC_VALUES[RTC_YEAR] % 100);
  Format(RunStartTime, sizeof RunStartTime, "%02d:%02d:%02d", RTC_VALUES[RTC_HOUR] % 100,
         RTC_VALUES[RTC_MINUTE] % 100, RTC_VALUES[RTC_SECOND] % 100);
  HtmlOpen();
  // Part 0 stays open until the end of RunLogResult. Part 1 encloses the tables of the head and is
  // ended before part 2, the body, begins.
  HtmlBegin(0);
  HtmlSimpleTxt("<meta http-equiv=\"Window-target\" content=\"_top\"> ");
  HtmlBegin(1);

  Table("left");
  HtmlTabBeginLine();
  Column(25);
  Line('I', "Test Company :");
  Line('I', "Test Operator:");
  Line('I', "Date :");
  HtmlTabEndColumn();
  Column(25);
  OutsideLine('B', SettingText(SETTING_COMPANY));
  OutsideLine('B', SettingText(SETTING_OPERATOR));
  Line('B', date);
  HtmlTabEndColumn();
  Column(50);
  RunLogPicture("companylogo.bmp");
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  for (int i = 0; i < 4; ++i) HtmlSpaceLine();
  HtmlLine(100, 5);

  Table();
  TextColumn(50, 'U', "Generator Information :");
  TextColumn(50, 'U', "EUT Information :");
  HtmlTabEnd();
  HtmlSpaceLine();

  IdentityTable(ctx);
  HtmlLine(100, 5);
  Line('U', "Environment :");
  HtmlSpaceLine();
  EnvironmentTable(ctx);
  HtmlLine(100, 5);
  HtmlEnd(1);
  // The sections and rows that follow are the page's body: the result's "</BODY>" then closes an open
  // element, and every flush leaves a well-formed page.
  HtmlBegin(2);
  return 1;
}

// A null list still writes the section, with nothing after "Coupling : ".
int RunLogParametersCoupling(const CouplingList* list) {
  if (!RunLogIsOn()) return 0;
  char name[COUPLING_MODE_NAME_SIZE] = "";
  if (list != nullptr) CouplingGetMode(list, name, sizeof name, nullptr);
  char text[40];
  Format(text, sizeof text, "Coupling : %s", name);
  Table();
  HtmlTabBeginLine();
  TextColumn(50, 0, text);
  TextColumn(50, 0, "");
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  return 1;
}

int RunLogParametersRamp(const RampRecord* ramp, int timed) {
  if (!RunLogIsOn()) return 0;
  RampRecord none{};
  // A null ramp is treated as a zeroed record, whose kind 0 is the "No ramp" entry.
  if (ramp == nullptr) ramp = &none;
  // The kind is checked before it indexes the table; one outside the table is reported as no ramp,
  // without start, stop or step.
  const bool known = ramp->kind >= 0 && ramp->kind < static_cast<int32_t>(std::size(RAMP_TEXTS));
  const RampText& t = RAMP_TEXTS[known ? ramp->kind : RAMP_NONE];
  const int32_t kind = known ? ramp->kind : RAMP_NONE;
  char text[64];
  Table();
  HtmlTabBeginLine();
  Column(50);
  Format(text, sizeof text, "Ramp kind : %s", t.name);
  Line(0, text);
  // A polarity ramp has no start, stop or unit, only the count of pulses per step.
  const bool valued = kind != RAMP_NONE && kind != RAMP_POLARITY;
  if (valued) {
    RampValue(text, sizeof text, "Ramp start", ramp->start, ramp, t.unit);
    Line(0, text);
    RampValue(text, sizeof text, "Ramp stop", ramp->stop, ramp, t.unit);
    Line(0, text);
  }
  HtmlTabEndColumn();
  Column(50);
  // The step field has two meanings. With a count of 0, or when timed, it is a duration: step 10
  // prints "Ramp time : 10s". Otherwise it is an increment in the unit of the ramp: step 10 with
  // count 5 on a synchro angle prints "Ramp step : 10°" and "Step pulses: 5".
  if (valued && (ramp->count == 0 || timed)) {
    Format(text, sizeof text, "Ramp time : %ds", ramp->step);
    Line(0, text);
    // For this kind the count is the number of spikes per burst, which still applies when the ramp
    // runs by time; the other kinds drop their count here.
    if (timed && kind == RAMP_SPIKE_FREQUENCY) {
      Format(text, sizeof text, "%s: %d", t.countLabel, ramp->count);
      Line(0, text);
    }
  } else if (valued) {
    RampValue(text, sizeof text, "Ramp step", ramp->step, ramp, t.unit);
    Line(0, text);
    // The label cannot be null here: the two kinds without one, none and polarity, are excluded by
    // valued.
    Format(text, sizeof text, "%s: %d", t.countLabel, ramp->count);
    Line(0, text);
  } else if (kind == RAMP_POLARITY) {
    Format(text, sizeof text, "Step pulses : %d", ramp->count);
    Line(0, text);
  } else {
    Line(0, "");
  }
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  return 1;
}

int RunLogParametersPower() {
  if (!RunLogIsOn()) return 0;
  char text[64];
  Table();
  HtmlTabBeginLine();
  Column(50);
  PowerInput(text, sizeof text, "Pwr1", POWER.input1Voltage, POWER.input1Frequency);
  Line(0, text);
  PowerInput(text, sizeof text, "Pwr2", POWER.input2Voltage, POWER.input2Frequency);
  Line(0, text);
  Format(text, sizeof text, "Current Limit: %dA", POWER.currentLimit);
  Line(0, text);
  HtmlTabEndColumn();
  Column(50);
  // The switching angles are listed only with the DIP slave connected; otherwise the right half
  // stays empty.
  if (SlaveIsConnected(SLAVE_DIP)) {
    Format(text, sizeof text, "PowerON syncro : %d\xB0", POWER.onAngle);
    Line(0, text);
    Format(text, sizeof text, "PowerOFF syncro: %d\xB0", POWER.offAngle);
    Line(0, text);
  }
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  return 1;
}

// Must come after RunLogResultHeading, which sets the insertion line. Only the low byte of the end
// code selects the verdict, and a code without a case is printed as a red "-".
int RunLogResult(ControllerContext* ctx, int32_t endCode) {
  if (!RunLogIsOn()) return 0;
  char stop[20];
  Format(stop, sizeof stop, "%02d:%02d:%02d", RTC_VALUES[RTC_HOUR] % 100, RTC_VALUES[RTC_MINUTE] % 100,
         RTC_VALUES[RTC_SECOND] % 100);
  const char* word = "-";
  const char* color = "red";
  switch (endCode & 0xFF) {
    case POPUP_TEST_COMPLETED: word = "Test Completed"; color = "green"; break;
    case POPUP_TEST_ABORTED: word = "Test Aborted"; break;
    case POPUP_EUT_FAILED: word = "Test FAILED"; break;
    case POPUP_MALFUNCTION: word = "Test Malfunction"; break;
    default: break;
  }
  // A mode whose last table is still open (its result table) has it closed here.
  if (HTML_INDIC_END & HTML_OPEN_TABLE) HtmlTabEnd();
  PATH_TABLE_OPEN = false;
  // Everything written up to HtmlInsertEnd goes to the noted line instead of the end of the page,
  // so no other output may come between the two calls.
  HtmlInsertBegin(HTML_RESULT_LINE, PROTOCOL_PAGE);
  Table();
  HtmlTabBeginLine();
  TextColumn(25, 'I', "Start time :");
  TextColumn(25, 0, RunStartTime);
  TextColumn(25, 'I', "Stop time :");
  TextColumn(25, 0, stop);
  HtmlTabEndLine();
  HtmlTabBeginLine();
  TextColumn(25, 'U', "Test Results :");
  TextColumn(25, 'B', word, color, 4);
  TextColumn(25, 'I', "");
  TextColumn(25, 0, "");
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlInsertEnd(1, PROTOCOL_PAGE);
  HtmlEnd(2);
  HtmlEnd(0);
  // The page must be closed before RunLogList runs, because that copies the file to its dated name
  // and would otherwise keep an unfinished page.
  HtmlClose(PROTOCOL_PAGE);
  RunLogList(ctx, 1);
  return 1;
}

// Unlike RunLogRow, this and the three helpers below do not test the protocol switch, so callers
// have to ask RunLogIsOn first.
void RunLogTableBegin() { Table(); }
void RunLogLine(char style, const char* text, const char* color) { Line(style, text, color ? color : "black"); }
void RunLogColumnBegin(int width) { Column(width); }
void RunLogColumnEnd() { HtmlTabEndColumn(); }

// Needs an open table, from RunLogTableBegin, RunLogRowsBegin or RunLogPathHeading. Null text
// gives a blank cell and null colour gives black, so short cell lists can leave them out.
void RunLogRow(const RunLogCell* cells, int count) {
  if (!RunLogIsOn()) return;
  HtmlTabBeginLine();
  for (int i = 0; i < count; ++i)
    TextColumn(cells[i].width, cells[i].style, cells[i].text ? cells[i].text : "", cells[i].color ? cells[i].color : "black");
  HtmlTabEndLine();
}

int RunLogResultHeading(const char* testTime, const RunLogCell* titles, int count) {
  if (!RunLogIsOn()) return 0;
  Line('U', "Test Results :");
  // Taken right after the heading and before anything below it, so rows added later do not move
  // the position. Lines inserted or wrapped above it would.
  HTML_RESULT_LINE = HTML_LINE_NB;
  HtmlSimpleTxt("<BR>");
  Table();
  // The test time takes the width of the first title, so both rows share their column edges;
  // without titles 17 is used.
  const int width = count > 0 ? titles[0].width : 17;
  const RunLogCell time[] = {{width, "Test-Time :", nullptr, 0}, {width, testTime, nullptr, 0}};
  RunLogRow(time);
  RunLogRow(titles, count);
  HtmlTabEnd();
  HtmlLine(100, 1);
  return RunLogFlush();
}

int RunLogPathHeading(const char* text) {
  if (!RunLogIsOn()) return 0;
  // The previous path may have ended without an end row; its table is closed here so that the new
  // heading does not nest inside it.
  if (PATH_TABLE_OPEN) HtmlTabEnd();
  HtmlSimpleTxt("<BR>");
  Table();
  const RunLogCell heading[] = {{100, text, "blue", 0}};
  RunLogRow(heading);
  // The heading has a table of its own, so its single full-width cell does not disturb the columns
  // of the rows. The second table stays open for RunLogRow until RunLogEndRow closes it.
  HtmlTabEnd();
  Table();
  PATH_TABLE_OPEN = true;
  return RunLogFlush();
}

void RunLogPicture(const char* logo) {
  char from[96], source[128];
  Format(from, sizeof from, "ext/www/logos/%s", logo);
  // The link is made relative to the protocol folder because the dated copies are opened from
  // there. When no path can be built, the fixed relative form is used.
  if (ToolsGetPath(from, PATH_RELATIVE, source, sizeof source, "ext/www/protocols/") == nullptr)
    Format(source, sizeof source, "../logos/%s", logo);
  HtmlImg(0, 60, source, "right", 0);
}

// Does the work of RunLogPathHeading for rows that need no heading, including closing a table left
// open.
int RunLogRowsBegin() {
  if (!RunLogIsOn()) return 0;
  if (PATH_TABLE_OPEN) HtmlTabEnd();
  Table();
  PATH_TABLE_OPEN = true;
  return RunLogFlush();
}

int RunLogSetup(const RunLogSetupText& t) {
  if (!RunLogIsOn()) return 0;
  Table();
  HtmlTabBeginLine();
  Column(50);
  Line('U', "Test setup :");
  HtmlSimpleTxt("<BR>");
  // The list ends at its first null entry, so texts must be filled without gaps; the middle list
  // works the same way.
  for (const char* line : t.left) {
    if (line == nullptr) break;
    Line(0, line);
  }
  HtmlTabEndColumn();
  Column(30);
  Line('B', t.name != nullptr ? t.name : "");
  HtmlSimpleTxt("<BR>");
  for (const char* line : t.middle) {
    if (line == nullptr) break;
    Line(0, line);
  }
  HtmlTabEndColumn();
  Column(20);
  RunLogPicture(t.picture != nullptr ? t.picture : "");
  HtmlTabEndColumn();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  return 1;
}

// A code without a case counts as completed and is shown in green, so a new kind of failure needs
// its own case here and in RunLogResult. The colour pointer may be null.
const char* RunLogEndWord(int32_t endCode, const char** color) {
  const char* word = nullptr;
  switch (endCode & 0xFF) {
    case POPUP_TEST_ABORTED: word = "Test aborted"; break;
    case POPUP_EMERGENCY_STOP: word = "Emergency stop activ"; break;
    case POPUP_EUT_FAILED: word = "EUT failed !! "; break;
    case POPUP_MALFUNCTION: word = "Generator Malfunction"; break;
    default: break;
  }
  if (color != nullptr) *color = word != nullptr ? "red" : "green";
  return word != nullptr ? word : "Test Completed";
}

// The four fixed cells read widths[0] to widths[3], hence the refusal below 4. The widths must
// hold count entries, of which at most eight are used.
int RunLogEndRow(int32_t elapsed, int32_t endCode, const int* widths, int count, const char* labelColor) {
  if (!RunLogIsOn() || count < 4) return 0;
  const char* color = nullptr;
  const char* word = RunLogEndWord(endCode, &color);
  // Without an open path table the row gets one of its own, so the HtmlTabEnd below has a table to
  // close in either case.
  if (!PATH_TABLE_OPEN) Table();
  char seconds[16];
  Format(seconds, sizeof seconds, "%ds", elapsed);
  RunLogCell cells[8] = {{widths[0], "Test End :", labelColor, 0}, {widths[1], seconds, nullptr, 0},
                         {widths[2], "Result :", color, 0}, {widths[3], word, color, 0}};
  if (count > 8) count = 8;
  // Blank cells fill the row to the width of the rows above it: with count 6, cells 4 and 5 are
  // blank.
  for (int i = 4; i < count; ++i) cells[i] = {widths[i], "", nullptr, 0};
  RunLogRow(cells, count);
  HtmlTabEnd();
  PATH_TABLE_OPEN = false;
  return RunLogFlush();
}

// Brings the page file up to date while the test is still running. RunLogRow does not call this,
// so a mode that wants its rows in the file at once has to flush after them.
int RunLogFlush() {
  HtmlActualize(PROTOCOL_PAGE);
  return 1;
}
