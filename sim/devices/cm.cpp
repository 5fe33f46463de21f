// The common-mode generators: the internal common-mode module and the external short-disturbance unit fed
// by its own source. Each takes its parameter message (checked value by value against what the module
// accepts), becomes ready a moment later, runs when started (at once with the automatic trigger, one
// period per TRIG with the manual one) for the test time of its message, reports what it puts out now,
// and stops on "0". A status text a test sets (`stat`, e.g. an error state) replaces the model's answer;
// the unit's RECEI reports the source voltage it needs and its times unless a test sets `recei`.
#include <span>

#include "sim/devices.h"

namespace nebsim {
namespace {

// The count for 'V' has to cover the highest index CmModule::Take reads, f[37], because Take
// indexes the fields without checking their number.
constexpr SendShape CM_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""}, {'1', SEND_LONG, 0, ""},
                                  {'t', SEND_LONG, 0, ""},  {'V', SEND_INTS, 37, ""}, {'P', SEND_ANY, 0, ""},
                                  {'E', SEND_ANY, 0, ""}};
// Ten values here, matching the reads up to f[10] in CShortUnit::Take.
constexpr SendShape CSHORT_SENDS[] = {{'0', SEND_ALONE, 0, ""}, {'1', SEND_ALONE, 0, ""}, {'T', SEND_ALONE, 0, ""},
                                      {'V', SEND_INTS, 10, ""}, {'O', SEND_INTS, 2, ""},   {'P', SEND_ANY, 0, ""},
                                      {'E', SEND_ANY, 0, ""}};

// The states both generators report; the number each reports is its own (ended: 7 or 6).
enum Phase { IDLE, BUSY, READY, RUNNING, WAIT_TRIGGER, ENDED };

// What the two generators share: the phases, the time they run and the trigger.
class CommonModeGenerator : public Device {
 public:
  // The shapes are kept as a span, not copied, so the array passed in must outlive the device;
  // both tables are static constants.
  CommonModeGenerator(const DeviceKind& k, std::span<const SendShape> shapes, int endedCode)
      : Device(k), shapes_(shapes), endedCode_(endedCode) {}

  // Time passes only when a request arrives: Advance first brings the phase up to nowMs, so the
  // status and the checks below see a period that ended between two requests as ended. Commands
  // then move the phase on, from a taken "V" through BUSY and READY to the start and, with the
  // manual trigger, each TRIG.
  Reply Answer(const Request& req, int cmd, Exchange& x) override {
    Advance(x.nowMs);
    if (cmd == CMD_STAT) return FrameReply(stat.empty() ? StatusText(x.nowMs) : Scripted(stat));
    if (cmd == CMD_RECEI) {
      if (!recei.empty()) return FrameReply(Scripted(recei));
      std::string r = Receive();
      // An empty Receive means the generator has no RECEI of its own. CmModule keeps that default,
      // so its RECEI is served only while a test has set `recei`.
      return r.empty() ? x.NotServed(req) : FrameReply(r);
    }
    std::string why;
    const bool fits = SendFits(shapes_, req.payload, x.who, why);
    // Recorded before the shape verdict is acted on, so a malformed message is kept as the last
    // one of its letter too.
    if (!req.payload.empty()) lastSend[req.payload[0]] = req.payload;
    // A misshapen SEND is still acknowledged; the fault shows only among the violations, and phase
    // and values stay as they were.
    if (!fits) {
      x.Violation(why);
      return AckReply();
    }
    const std::vector<std::string> f = Fields(req.payload);
    switch (req.payload[0]) {
      case 'V':
        // The result of Take is not needed here: refused values leave the old ones in force.
        // Phase, start and end of the current period are not touched either.
        if (phase_ == RUNNING || phase_ == WAIT_TRIGGER) {
          // A live change: the values in force change, the test goes on.
          Take(f, x, true);
        } else if (Take(f, x, false)) {
          // Reached from IDLE, BUSY, READY or ENDED, and only with accepted values; a refused
          // message leaves the phase alone. With the default 50 ms, a "V" at 1000 is ready for the
          // first request at 1050 or later.
          phase_ = BUSY;
          readyAtMs_ = x.nowMs + readyMs_;
        }
        break;
      case '1':
        // An early start is reported but carried out all the same, unlike an early TRIG, which is
        // ignored.
        if (phase_ != READY) x.Violation(x.who + " started while not ready");
        phase_ = manual_ ? WAIT_TRIGGER : RUNNING;
        // Automatic: 10 s started at 2000 ends at 12000. Manual: the end set here has no effect,
        // since Advance looks at it only while RUNNING and "T" sets it anew.
        periodEndMs_ = x.nowMs + static_cast<uint64_t>(manual_ ? 0 : testSeconds_) * 1000;
        runStartMs_ = x.nowMs;
        // The time run is summed over all triggers of one test, so each start has to clear it.
        ranMs_ = 0;
        break;
      case 'T':
        if (phase_ != WAIT_TRIGGER) {
          x.Violation(x.who + " TRIG while not waiting for a trigger");
          break;
        }
        phase_ = RUNNING;
        runStartMs_ = x.nowMs;
        // Only one period, not the whole test; Advance decides at its end whether another trigger
        // is awaited.
        periodEndMs_ = x.nowMs + static_cast<uint64_t>(PeriodSeconds()) * 1000;
        ++triggers_;
        break;
      case '0':
        // The values taken stay, but READY is reached only through BUSY, so a start after a stop
        // needs a new "V" to avoid a violation.
        phase_ = IDLE;
        ++stopsSent_;
        break;
      case 'O': ++outputs_; break;
      // 'P', 'E' and the internal module's 't' are checked for shape and recorded in lastSend, but
      // change nothing in the model.
      default: break;
    }
    return AckReply();
  }

  int Set(const std::string& field, std::string_view value, std::string& why) override {
    // Takes effect with the next "V", as a wait already begun keeps its readyAtMs_.
    if (field == "readyms") return SetNumber(readyMs_, value, why);
    return NOT_MINE;
  }

  // Shows the phase as of the last request, because Advance does not run here. NAMES is indexed by
  // Phase and must keep the order of the enum.
  std::string Describe() const override {
    static constexpr const char* NAMES[] = {"idle", "busy", "ready", "running", "trigger", "ended"};
    return std::string(name) + " phase=" + NAMES[phase_] + " triggers=" + std::to_string(triggers_) +
           " stops=" + std::to_string(stopsSent_) + " outputs=" + std::to_string(outputs_) + "\n";
  }

 protected:
  // Checks and takes the values of "V" (f[0] is the letter); 1 when they are what the module accepts.
  virtual int Take(const std::vector<std::string>& f, Exchange& x, bool live) = 0;
  virtual std::string Status(uint64_t nowMs) const = 0;
  virtual std::string Receive() const { return {}; }
  // Seconds one TRIG runs.
  virtual int PeriodSeconds() const = 0;

  // There is no bounds check: i must lie within the count the shape table demands for "V".
  static long N(const std::vector<std::string>& f, size_t i) {
    long n = 0;
    TextToInt(f[i], n);
    return n;
  }
  // Returns 1 or 0 so that Take can combine results with &=, which does not short-circuit: one
  // message reports all its wrong values, not just the first.
  static int Check(Exchange& x, const std::string& who, bool ok, const std::string& what) {
    if (!ok) x.Violation(who + " parameter message: " + what);
    return ok ? 1 : 0;
  }

  int StatusNumber() const {
    // Indexed by Phase, in enum order. The last entry only fills the place of ENDED, whose number
    // comes from endedCode_.
    static constexpr int CODES[] = {1, 5, 2, 3, 4, 0};
    return phase_ == ENDED ? endedCode_ : CODES[phase_];
  }
  // Counts from the last start or TRIG, so a sweep begins again at its first point with each
  // trigger.
  uint64_t RunningMs(uint64_t nowMs) const { return phase_ == RUNNING ? nowMs - runStartMs_ : 0; }

  Phase phase_ = IDLE;
  int manual_ = 0;
  // With the automatic trigger the length of the run; with the manual one the total the triggered
  // periods must reach.
  int testSeconds_ = 0;

 private:
  std::string StatusText(uint64_t nowMs) const { return Status(nowMs); }

  void Advance(uint64_t nowMs) {
    if (phase_ == BUSY && nowMs >= readyAtMs_) phase_ = READY;
    if (phase_ != RUNNING || nowMs < periodEndMs_) return;
    if (!manual_) {
      phase_ = ENDED;
      return;
    }
    // Counts up to the request that notices the end of the period, not just to periodEndMs_.
    ranMs_ += nowMs - runStartMs_;
    // With a test time of 10 s and periods of 4 s, noticed on time, the sum goes 4000, 8000,
    // 12000: two returns to WAIT_TRIGGER, then ENDED after the third.
    phase_ = ranMs_ >= static_cast<uint64_t>(testSeconds_) * 1000 ? ENDED : WAIT_TRIGGER;
  }

  std::span<const SendShape> shapes_;
  int endedCode_;
  long readyMs_ = 50;
  uint64_t readyAtMs_ = 0, periodEndMs_ = 0, runStartMs_ = 0, ranMs_ = 0;
  // Totals over the life of the device, shown by Describe; a new test does not reset them.
  int triggers_ = 0, stopsSent_ = 0, outputs_ = 0;
};

// The internal module: 37 values; reports its present voltage and frequency (along the points of a sweep).
class CmModule final : public CommonModeGenerator {
 public:
  explicit CmModule(const DeviceKind& k) : CommonModeGenerator(k, CM_SENDS, 7) {}

 protected:
  // All checks come before the first assignment, so a refused message leaves the previous set
  // whole. A live change has to meet the same limits as a first one.
  int Take(const std::vector<std::string>& f, Exchange& x, bool) override {
    const std::string& w = x.who;
    const long type = N(f, 1), sub = N(f, 2), u = N(f, 3), hz = N(f, 4), time = N(f, 5), trig = N(f, 6);
    int ok = Check(x, w, type >= 1 && type <= 3, "test type " + f[1]);
    if (type == 1) ok &= Check(x, w, (sub == 1 || sub == 2) && (hz == 0 || hz == 17 || hz == 50 || hz == 60),
                               "mains form " + f[2] + " at " + f[4] + " Hz");
    if (type == 2) ok &= Check(x, w, sub == 1 && hz >= 0 && hz <= 150000, "fixed frequency " + f[4] + " Hz");
    if (type == 3) ok &= Check(x, w, sub == 0 || sub == 2, "sweep form " + f[2]);
    ok &= Check(x, w, u >= 10 && u <= 3500, "voltage " + f[3]);
    ok &= Check(x, w, time >= 1 && time <= 29999, "test time " + f[5]);
    ok &= Check(x, w, trig == 1 || trig == 2, "trigger " + f[6]);
    ok &= Check(x, w, N(f, 9) == 1 && N(f, 10) == 1, "values 9 and 10 " + f[9] + " " + f[10]);
    const long points = N(f, 35), cycles = N(f, 36), ramp = N(f, 37);
    ok &= Check(x, w, ramp >= 1 && ramp <= 4, "ramp kind " + f[37]);
    if (type == 3) {
      ok &= Check(x, w, points >= 2 && points <= 8 && cycles >= 1 && cycles <= 99,
                  "sweep of " + f[35] + " points in " + f[36] + " cycles");
      // Point p, counted from 0, has its time, frequency and voltage at 11, 12 and 13 + 3p, so
      // eight points end at f[34]. A bad point count is reported but does not stop the loop; p < 8
      // keeps it off the values from f[35] on. Equal times are accepted.
      for (long p = 1; p < points && p < 8; ++p)
        ok &= Check(x, w, N(f, 11 + 3 * p) >= N(f, 11 + 3 * (p - 1)), "point " + std::to_string(p + 1) + " earlier");
      // Status relies on this: before the first point's time it reports voltage_ and hertz_, which
      // are then those of point 1.
      ok &= Check(x, w, u == N(f, 13) && hz == N(f, 12), "voltage and frequency not those of point 1");
    }
    if (!ok) return 0;
    type_ = static_cast<int>(type);
    sub_ = static_cast<int>(sub);
    voltage_ = u;
    hertz_ = hz;
    testSeconds_ = static_cast<int>(time);
    manual_ = trig == 2;
    duration_ = N(f, 7);
    cycleSeconds_ = N(f, 8);
    points_ = static_cast<int>(points);
    for (int p = 0; p < 8; ++p) {
      pointTime_[p] = N(f, 11 + 3 * p);
      pointHz_[p] = N(f, 12 + 3 * p);
      pointU_[p] = N(f, 13 + 3 * p);
    }
    return 1;
  }

  // For the forms without a period of their own one TRIG runs the whole test time, so the test
  // ends after it.
  int PeriodSeconds() const override {
    if (type_ == 1 && sub_ == 1) return static_cast<int>(duration_);
    if (type_ == 3) return static_cast<int>(cycleSeconds_ > 0 ? cycleSeconds_ : testSeconds_);
    return testSeconds_;
  }

  std::string Status(uint64_t nowMs) const override {
    // Also reported while waiting for a trigger; zero in the other phases.
    long u = phase_ == RUNNING || phase_ == WAIT_TRIGGER ? voltage_ : 0;
    long hz = phase_ == RUNNING || phase_ == WAIT_TRIGGER ? hertz_ : 0;
    if (type_ == 3 && phase_ == RUNNING && points_ >= 2) {
      // Linear between the points of the cycle.
      const long cycle = pointTime_[points_ - 1] > 0 ? pointTime_[points_ - 1] : 1;
      // Whole seconds, wrapped at the last point's time. With points at 0 s and 10 s going from
      // 100 to 200, 13 s gives t = 3 and a voltage of 100 + 100 * 3 / 10 = 130.
      const long t = static_cast<long>(RunningMs(nowMs) / 1000) % cycle;
      for (int p = 0; p + 1 < points_; ++p) {
        if (t < pointTime_[p] || t > pointTime_[p + 1]) continue;
        const long span = pointTime_[p + 1] - pointTime_[p];
        const long d = t - pointTime_[p];
        // Two points may share a time; the test for a zero span avoids a division by zero and
        // takes the earlier point.
        u = span > 0 ? pointU_[p] + (pointU_[p + 1] - pointU_[p]) * d / span : pointU_[p];
        hz = span > 0 ? pointHz_[p] + (pointHz_[p + 1] - pointHz_[p]) * d / span : pointHz_[p];
        break;
      }
    }
    return std::to_string(StatusNumber()) + " 0 " + std::to_string(u) + " " + std::to_string(hz) + " 0";
  }

 private:
  int type_ = 0, sub_ = 0, points_ = 0;
  long voltage_ = 0, hertz_ = 0, duration_ = 0, cycleSeconds_ = 0;
  long pointTime_[8]{}, pointHz_[8]{}, pointU_[8]{};
};

// The short-disturbance unit: 10 values; RECEI tells the source voltage it needs and its times.
class CShortUnit final : public CommonModeGenerator {
 public:
  explicit CShortUnit(const DeviceKind& k) : CommonModeGenerator(k, CSHORT_SENDS, 6) {}

 protected:
  int Take(const std::vector<std::string>& f, Exchange& x, bool) override {
    const std::string& w = x.who;
    const long sub = N(f, 1), u = N(f, 2), tenthHz = N(f, 3), time = N(f, 4), trig = N(f, 9);
    int ok = Check(x, w, sub == 1 || sub == 2, "mains form " + f[1]);
    ok &= Check(x, w, u >= 30 && u <= 330, "voltage " + f[2]);
    // In tenths of a hertz: 167 is 16.7 Hz, 500 is 50 Hz.
    ok &= Check(x, w, tenthHz == 0 || tenthHz == 167 || tenthHz == 500 || tenthHz == 600, "frequency " + f[3]);
    ok &= Check(x, w, time >= 1 && time <= 29999, "test time " + f[4]);
    // Durations are in tenths of a second. The minimum of 10 keeps PeriodSeconds, which divides by
    // 10, from yielding 0.
    ok &= Check(x, w, N(f, 5) >= 10 && N(f, 6) >= N(f, 5), "duration " + f[5] + " and repetition " + f[6]);
    ok &= Check(x, w, N(f, 7) == 0 && N(f, 8) == 0 && N(f, 10) == 1, "values 7, 8 and 10");
    ok &= Check(x, w, trig == 1 || trig == 2, "trigger " + f[9]);
    if (!ok) return 0;
    volts_ = u;
    durationTenths_ = N(f, 5);
    repetitionTenths_ = N(f, 6);
    testSeconds_ = static_cast<int>(time);
    manual_ = trig == 2;
    return 1;
  }

  // Rounds down to whole seconds: a duration of 35 runs 3 s.
  int PeriodSeconds() const override { return static_cast<int>(durationTenths_ / 10); }

  std::string Status(uint64_t) const override { return std::to_string(StatusNumber()) + " 0"; }

  // Never empty, so this unit answers RECEI even before a "V" has been taken, then with zeros.
  std::string Receive() const override {
    return std::to_string(volts_) + " 0 0 " + std::to_string(durationTenths_) + " " + std::to_string(repetitionTenths_);
  }

 private:
  long volts_ = 0, durationTenths_ = 0, repetitionTenths_ = 0;
};

}  // namespace

constexpr unsigned CM_GENERATOR_TRAITS = DEV_IDENTITY | DEV_BLOCKS | DEV_SECOND_CPU | DEV_BOOT_SWITCH;

// A const at namespace scope is local to its file by default; extern makes it visible to the
// others.
extern const DeviceKind CM_KIND = {
    .family = FAMILY_CM, .name = "cm", .aliases = "", .address = FAMILY_CM << 4, .traits = CM_GENERATOR_TRAITS,
    .version = "1.00", .serial = 77, .info = "EXT-NEB7200 C", .stat = "", .recei = "",
    .make = MakeDevice<CmModule>};

extern const DeviceKind CSHORT_KIND = {
    .family = FAMILY_CSHORT, .name = "cshort", .aliases = "shortdisturbance", .address = FAMILY_CSHORT << 4,
    .traits = CM_GENERATOR_TRAITS, .version = "1.00", .serial = 33, .info = "EXT-NEB7200 CShort", .stat = "",
    .recei = "", .make = MakeDevice<CShortUnit>};

}  // namespace nebsim
