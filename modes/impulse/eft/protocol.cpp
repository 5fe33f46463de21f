// The EFT/burst test mode's protocol rows: the test set-up section, the result heading with its columns,
// a heading per coupling path, the event rows and the end row, in the protocol's row pattern.
#include "core/format.h"
#include "texts/texts.h"
#include "core/tools.h"
#include "execution/html.h"
#include "modes/impulse/eft/eft.h"

namespace {

constexpr int WIDTHS[] = {17, 17, 17, 17, 17, 15};

void Frequency(char (&out)[32], int32_t tenths) { Format(out, sizeof out, "%d.%1dkHz", tenths / 10, tenths % 10); }

// An event row: the label, the elapsed seconds, then the four parameter columns.
int EventRow(const EftRunRecord* r, const char* label, const char* color, const char* peak, const char* frequency,
             const char* burst, const char* angle) {
  if (!RunLogIsOn()) return 0;
  char seconds[16];
  Format(seconds, sizeof seconds, "%ds", r->run.elapsed);
  const RunLogCell cells[] = {{WIDTHS[0], label, color, 0},     {WIDTHS[1], seconds, nullptr, 0},
                              {WIDTHS[2], peak, nullptr, 0},    {WIDTHS[3], frequency, nullptr, 0},
                              {WIDTHS[4], burst, nullptr, 0},   {WIDTHS[5], angle, nullptr, 0}};
  RunLogRow(cells);
  return RunLogFlush();
}

// The row of the values in force: an EUT failure, a mark.
int ValuesRow(const EftRunRecord* r, const char* label, const char* color) {
  char peak[32], frequency[32], burst[64], angle[16];
  Format(peak, sizeof peak, "%+dV", EftSignedPeak(r->peak, r->polarity));
  Frequency(frequency, r->frequency);
  Format(burst, sizeof burst, "%s%s", r->burstCopy.text, VariableGetUnit(&r->burstCopy));
  Format(angle, sizeof angle, "%d\xB0", r->angle);
  return EventRow(r, label, color, peak, frequency, burst, angle);
}

}  // namespace

int EftRunLogParameters(EftRunRecord* r) {
  if (!RunLogIsOn()) return 0;
  char text[64];
  RunLogTableBegin();
  HtmlTabBeginLine();
  RunLogColumnBegin(50);
  RunLogLine('U', "Test setup :");
  HtmlSimpleTxt("<BR>");
  Format(text, sizeof text, "V-peak : %dV", r->peak);
  RunLogLine(0, text);
  RunLogLine(0, r->polarity == 2 ? "Polarity : neg" : "Polarity : pos");
  RunLogLine(0, r->trigger == EFT_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto");
  if (r->syncMode == 2) {
    RunLogLine(0, "Syncro : on");
    Format(text, sizeof text, "Syncro Angle : %d\xB0", r->angle);
    RunLogLine(0, text);
  } else {
    RunLogLine(0, "Syncro : off");
  }
  RunLogColumnEnd();
  RunLogColumnBegin(30);
  const char* name = GenStringGet(2, 16);
  RunLogLine('B', name != nullptr && name[0] != '\0' ? name + 1 : "");
  HtmlSimpleTxt("<BR>");
  Format(text, sizeof text, "Spike Frequency : %d.%1dkHz", r->frequency / 10, r->frequency % 10);
  RunLogLine(0, text);
  Format(text, sizeof text, "Burst duration : %5.2fms", r->burst / 1000.0);
  RunLogLine(0, text);
  Format(text, sizeof text, "Repetition : %dms", r->repetition);
  RunLogLine(0, text);
  RunLogLine(0, r->random == 1 ? "Random Spikes : on" : "Random Spikes : off");
  RunLogColumnEnd();
  RunLogColumnBegin(20);
  char picture[128];
  if (ToolsGetPath("ext/www/logos/eft.jpg", PATH_RELATIVE, picture, sizeof picture, "ext/www/protocols/") == nullptr)
    CopyText(picture, "../logos/eft.jpg");
  HtmlImg(0, 60, picture, "right", 0);
  RunLogColumnEnd();
  HtmlTabEndLine();
  HtmlTabEnd();
  HtmlLine(100, 1);
  RunLogParametersCoupling(&r->couplings);
  RunLogParametersRamp(&r->ramp, 1);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

int EftRunLogTopTab() {
  char time[16];
  Format(time, sizeof time, "%ds", EFT_RUN.testTime);
  static constexpr const char* TITLES[] = {"Actions", "Time", "V-Peak", "Spike Freq", "Burst Dur.", "Syncro Deg."};
  RunLogCell titles[6];
  for (int i = 0; i < 6; ++i) titles[i] = {WIDTHS[i], TITLES[i], nullptr, 0};
  return RunLogResultHeading(time, titles, 6);
}

int EftRunLogCouplingLine(EftRunRecord* r) {
  if (!RunLogIsOn()) return 0;
  char name[COUPLING_NAME_SIZE];
  CouplingGetName(CouplingGetId(&r->couplings), name, "+");
  char text[80];
  Format(text, sizeof text, "%d. Coupling EFT to: %s", r->couplings.position + 1, name);
  return RunLogPathHeading(text);
}

int EftRunLogFailedLine(EftRunRecord* r) { return ValuesRow(r, "EUT failed !!", "red"); }
int EftRunLogMarkLine(EftRunRecord* r) { return ValuesRow(r, "Mark", "blue"); }

int EftRunLogModifyVPeak(EftRunRecord* r, int32_t old) {
  char text[48];
  Format(text, sizeof text, "%+dV to %+dV", EftSignedPeak(old, r->polarity), EftSignedPeak(r->peak, r->polarity));
  return EventRow(r, "Modify VPeak", "blue", text, "", "", "");
}

int EftRunLogModifyPolarity(EftRunRecord* r, int32_t old) {
  char text[48];
  Format(text, sizeof text, "%+dV to %+dV", EftSignedPeak(r->peak, old), EftSignedPeak(r->peak, r->polarity));
  return EventRow(r, "Modify Polarity", "blue", text, "", "", "");
}

int EftRunLogModifySpikeFreq(EftRunRecord* r, int32_t old) {
  char text[48];
  Format(text, sizeof text, "%d.%1dkHz to %d.%1dkHz", old / 10, old % 10, r->frequency / 10, r->frequency % 10);
  return EventRow(r, "Modify SpikeFreq", "blue", "", text, "", "");
}

int EftRunLogModifyBurstDur(EftRunRecord* r, int32_t old) {
  char text[48];
  Format(text, sizeof text, "%dus to %dus", old, r->burst);
  return EventRow(r, "Modify Burst Dur.:", "blue", "", "", text, "");
}

int EftRunLogModifySyncroDeg(EftRunRecord* r, int32_t old) {
  char text[48];
  Format(text, sizeof text, "%d\xB0 to %d\xB0", old, r->angle);
  return EventRow(r, "Modify Syncro Deg.", "blue", "", "", "", text);
}

int EftRunLogModifyCoupling(EftRunRecord* r) { return EventRow(r, "Modify coupling", "blue", "", "", "", ""); }

int EftRunLogTestEnd(EftRunRecord* r) {
  return RunLogEndRow(r->run.elapsed, r->run.endCode, WIDTHS, 6);
}
