// The EFT/burst test mode's protocol rows: the test set-up section, the result heading with its columns,
// a heading per coupling path, the event rows and the end row, in the protocol's row pattern.
#include "core/format.h"
#include "modes/common/run.h"
#include "execution/html.h"
#include "modes/impulse/eft/eft.h"

namespace {

// Column widths shared by the result titles, the event rows and the end row, which keeps them
// aligned. They add up to 100: five times 17 and 15.
constexpr int WIDTHS[] = {17, 17, 17, 17, 17, 15};

// Taking the array by reference keeps its size, so sizeof gives 32 and not the size of a pointer.
// 1005 tenths become "100.5kHz".
void Frequency(char (&out)[32], int32_t tenths) { Format(out, sizeof out, "%d.%1dkHz", tenths / 10, tenths % 10); }

// An event row: the label, the elapsed seconds, then the four parameter columns.
int EventRow(const EftRunRecord* r, const char* label, const char* color, const char* peak, const char* frequency,
             const char* burst, const char* angle) {
  if (!RunLogIsOn()) return 0;
  char seconds[16];
  Format(seconds, sizeof seconds, "%ds", r->run.elapsed);
  // A row has six cells in the order of the titles. Callers pass "" for a column that does not
  // apply, so the later ones stay in place; the color marks the label alone.
  const RunLogCell cells[] = {{WIDTHS[0], label, color, 0},     {WIDTHS[1], seconds, nullptr, 0},
                              {WIDTHS[2], peak, nullptr, 0},    {WIDTHS[3], frequency, nullptr, 0},
                              {WIDTHS[4], burst, nullptr, 0},   {WIDTHS[5], angle, nullptr, 0}};
  RunLogRow(cells);
  return RunLogFlush();
}

// The row of the values in force: an EUT failure, a mark.
int ValuesRow(const EftRunRecord* r, const char* label, const char* color) {
  char peak[32], frequency[32], burst[64], angle[16];
  // The sign is printed for both polarities: 2000 V reads "+2000V" at position 1 and "-2000V" at
  // position 2.
  Format(peak, sizeof peak, "%+dV", EftSignedPeak(r->peak, r->polarity));
  Frequency(frequency, r->frequency);
  // Uses the text and unit of the record's burst copy, where the other columns are formatted from
  // the values in force.
  Format(burst, sizeof burst, "%s%s", r->burstCopy.text, VariableGetUnit(&r->burstCopy));
  Format(angle, sizeof angle, "%d\xB0", r->angle);
  return EventRow(r, label, color, peak, frequency, burst, angle);
}

}  // namespace

int EftRunLogParameters(EftRunRecord* r) {
  if (!RunLogIsOn()) return 0;
  char peak[32], angle[32], frequency[40], burst[40], repetition[32];
  // Printed without a sign, since the polarity has its own entry in this section.
  Format(peak, sizeof peak, "V-peak : %dV", r->peak);
  Format(angle, sizeof angle, "Syncro Angle : %d\xB0", r->angle);
  Format(frequency, sizeof frequency, "Spike Frequency : %d.%1dkHz", r->frequency / 10, r->frequency % 10);
  // Dividing by 1000.0 keeps the fraction: 750 microseconds read 0.75ms, where an integer division
  // would give 0.
  Format(burst, sizeof burst, "Burst duration : %5.2fms", r->burst / 1000.0);
  Format(repetition, sizeof repetition, "Repetition : %dms", r->repetition);
  const bool synchronised = r->syncMode == 2;
  // The angle is passed just for a run synchronised with the mains; otherwise it is 0 by rule and
  // null takes its place.
  RunLogSetup({.left = {peak, r->polarity == 2 ? "Polarity : neg" : "Polarity : pos",
                        r->trigger == EFT_TRIGGER_MAN ? "Trigger : man" : "Trigger : auto",
                        synchronised ? "Syncro : on" : "Syncro : off", synchronised ? angle : nullptr},
               .name = RunModeName(1),
               .middle = {frequency, burst, repetition, r->random == 1 ? "Random Spikes : on" : "Random Spikes : off"},
               .picture = "eft.jpg"});
  RunLogParametersCoupling(&r->couplings);
  RunLogParametersRamp(&r->ramp, 1);
  RunLogParametersPower();
  HtmlLine(100, 5);
  return RunLogFlush();
}

// Takes no record, so it reads the test time from EFT_RUN, which must already be set up for this
// run.
int EftRunLogTopTab() {
  char time[16];
  Format(time, sizeof time, "%ds", EFT_RUN.testTime);
  static constexpr const char* TITLES[] = {"Actions", "Time", "V-Peak", "Spike Freq", "Burst Dur.", "Syncro Deg."};
  RunLogCell titles[6];
  // Titles and widths are paired by index, so both lists need the same order and length.
  for (int i = 0; i < 6; ++i) titles[i] = {WIDTHS[i], TITLES[i], nullptr, 0};
  return RunLogResultHeading(time, titles, 6);
}

int EftRunLogCouplingLine(EftRunRecord* r) {
  if (!RunLogIsOn()) return 0;
  char name[COUPLING_NAME_SIZE];
  CouplingGetName(CouplingGetId(&r->couplings), name, "+");
  char text[80];
  // The position counts from 0 and the heading from 1, so the first path reads "1. Coupling EFT
  // to:" and its name.
  Format(text, sizeof text, "%d. Coupling EFT to: %s", r->couplings.position + 1, name);
  return RunLogPathHeading(text);
}

int EftRunLogFailedLine(EftRunRecord* r) { return ValuesRow(r, "EUT failed !!", "red"); }
int EftRunLogMarkLine(EftRunRecord* r) { return ValuesRow(r, "Mark", "blue"); }

// The record must already hold the new peak, as it supplies the right-hand value; the same holds
// for the other rows that take an old value. Both peaks get the polarity in force: 2000 to 2500 at
// "neg" reads "-2000V to -2500V".
int EftRunLogModifyVPeak(EftRunRecord* r, int32_t old) {
  char text[48];
  Format(text, sizeof text, "%+dV to %+dV", EftSignedPeak(old, r->polarity), EftSignedPeak(r->peak, r->polarity));
  return EventRow(r, "Modify VPeak", "blue", text, "", "", "");
}

// Here the old value is a polarity position and the peak is the same on both sides: from 1 to 2 at
// 1000 V reads "+1000V to -1000V".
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

// Stays in whole microseconds, unlike the set-up section, so a small change is not lost in
// rounding.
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

// No column holds a path, so the row gives just the label and the time.
int EftRunLogModifyCoupling(EftRunRecord* r) { return EventRow(r, "Modify coupling", "blue", "", "", "", ""); }

int EftRunLogTestEnd(EftRunRecord* r) {
  return RunLogEndRow(r->run.elapsed, r->run.endCode, WIDTHS, 6);
}
