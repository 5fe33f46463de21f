// The remote command table with each command's documentation, and the texts of the result characters.
#include "core/commands.h"

#include <cstring>
#include <strings.h>

namespace {

// Texts that many entries share. Values are quoted as `text`, exactly as they go over the line.
constexpr const char* NONE = "none";
// The argument text of commands that are only read, such as `SUP` and `E`. The identity commands
// `ID`, `SIN` and `FID` spell out a longer text of their own instead, because their entries also
// document the refusal with `1` when the `?` is left out.
constexpr const char* QUERY = "`?`";
// For the measurement and run-state reads from `M` to `I`, where the bare mnemonic and the one
// with `?` both get the answer. A command that does something when sent without `?` must not share
// this text, since it tells the reader that leaving the `?` out is harmless.
constexpr const char* QUERY_OR_NONE = "none or `?` (both answer)";
// The answer text shared by the settings: test parameters, coupling paths, EUT power and EUT
// limits. A change of wording here changes the documentation of all of them at once, so an entry
// whose answer has a form of its own needs its own text, as `PON` and `V` have.
constexpr const char* VALUE = "the value in force, as the menu shows it";

}  // namespace

// The mnemonics, codes and documentation of the language; aliases follow their name.
const RemoteCommandEntry REMOTE_COMMANDS[] = {
    // setup, learn and identity
    {.mnemonic = "TST", .code = 0x9101,
     .argument = "the test mode's word, any case: `eft`, `esd`, `surge`, `dipac`, `dipdc`, `var`, `mf` or `cm`; "
                 "selects it and shows the remote menu; any other word is refused with `3`",
     .answer = "the current test mode's word"},
    {.mnemonic = "DEF", .code = 0x9102, .argument = "none; restores every default setting", .answer = NONE},
    {.mnemonic = "SETS", .code = 0x9104,
     .argument = "a setup name (at most 15 characters, no `/`, `..` or leading `-`); saves the current test "
                 "settings under it; a name that is taken or not plain, or a full list, is refused with `3`",
     .answer = NONE},
    {.mnemonic = "SETR", .code = 0x9105,
     .argument = "the old setup name, a TAB and the new name; refused with `3` when the old one is missing, the "
                 "new one is taken or a name is not plain",
     .answer = NONE},
    {.mnemonic = "SETD", .code = 0x9106, .argument = "a setup name; deletes that setup (nothing when it is missing)",
     .answer = NONE},
    {.mnemonic = "SETL", .code = 0x9107,
     .argument = "a setup name; loads that setup and its test mode and shows the remote menu; refused with `3` "
                 "when it cannot be loaded",
     .answer = NONE},
    {.mnemonic = "SETM", .code = 0x9108,
     .argument = "where setups are kept: `Intern` or `USB`; `USB` without a stick is refused with `3`",
     .answer = "`Intern` or `USB`"},
    {.mnemonic = "DELP", .code = 0xB10A,
     .argument = "a protocol's file name to delete it; none deletes every protocol but the one being written; "
                 "a name holding `/` or `..` is refused with `3`",
     .answer = NONE},
    {.mnemonic = "LRN", .code = 0xB10C,
     .argument = "`?` for the current settings; a setup (`.sup`) or sequence (`.ssu`) file name with `?` to "
                 "read it; a file name, `;`, LF and the file's text to store it, replacing a file of that name "
                 "(`current_test` loads the text as the current settings, in remote mode only); a store that "
                 "fails, a text the line cut or a name that is not plain is refused with `3`",
     .answer = "the file's text, then the line `LRN END`"},
    {.mnemonic = "SUP", .code = 0xB10D, .argument = QUERY,
     .answer = "the line `SUP`, one line per setup and sequence file, then the line `SUP END`"},
    {.mnemonic = "ID", .code = 0xF103, .argument = "`?`; without it refused with `1`",
     .answer = "`NEB-7200`, a blank and the controller's package version"},
    {.mnemonic = "IDN", .code = 0xF103},
    {.mnemonic = "SIN", .code = 0xF109, .argument = "`?`; without it refused with `1`",
     .answer = "the unit's serial number"},
    {.mnemonic = "FID", .code = 0xF10B, .argument = "`?`; without it refused with `1`",
     .answer = "the unit's full device name"},
    // test parameters
    {.mnemonic = "VNOM", .code = 0x9201, .argument = "the test level: voltage (V), or level in % in the dip modes",
     .answer = VALUE},
    {.mnemonic = "POL", .code = 0x9202, .argument = "the polarity of the pulses", .answer = VALUE},
    {.mnemonic = "REP", .code = 0x9203, .argument = "the repetition time (s)", .answer = VALUE},
    {.mnemonic = "NBR", .code = 0x9204, .argument = "the number of pulses, or the duration of a dip or burst",
     .answer = VALUE},
    {.mnemonic = "TTM", .code = 0x9205, .argument = "the test time", .answer = VALUE},
    {.mnemonic = "TRIG", .code = 0x9206, .argument = "the trigger: `auto` or `man`", .answer = VALUE},
    {.mnemonic = "SYM", .code = 0x9207, .argument = "the synchronisation of the pulses", .answer = VALUE},
    {.mnemonic = "SYA", .code = 0x9209, .argument = "the synchronisation angle (degrees)", .answer = VALUE},
    {.mnemonic = "ESF", .code = 0x920A, .argument = "the spike frequency (kHz)", .answer = VALUE},
    {.mnemonic = "EBD", .code = 0x920B, .argument = "the burst duration, or the mains frequency", .answer = VALUE},
    {.mnemonic = "MD", .code = 0x920C, .argument = "the mode's own option (random spikes, discharge type, ...)",
     .answer = VALUE},
    {.mnemonic = "MO", .code = 0x920D, .argument = "the test type or module of the mode", .answer = VALUE},
    {.mnemonic = "D1B", .code = 0x920E, .argument = "the begin angle of dip 1 (degrees)", .answer = VALUE},
    {.mnemonic = "D1E", .code = 0x920F, .argument = "the end angle of dip 1 (degrees)", .answer = VALUE},
    {.mnemonic = "D2B", .code = 0x9210, .argument = "the begin angle of dip 2 (degrees)", .answer = VALUE},
    {.mnemonic = "D2E", .code = 0x9211, .argument = "the end angle of dip 2 (degrees)", .answer = VALUE},
    {.mnemonic = "VATN", .code = 0x9212, .argument = "the time at the nominal voltage (s)", .answer = VALUE},
    {.mnemonic = "VAMD", .code = 0x9213, .argument = "the transition mode: `Abrupt` or `Adjust`", .answer = VALUE},
    {.mnemonic = "VATD", .code = 0x9214, .argument = "the transition time down to the level", .answer = VALUE},
    {.mnemonic = "VATS", .code = 0x9215, .argument = "the time at the level", .answer = VALUE},
    {.mnemonic = "VAL", .code = 0x9216, .argument = "the level in % of the nominal voltage", .answer = VALUE},
    {.mnemonic = "VATI", .code = 0x9217, .argument = "the transition time back up", .answer = VALUE},
    {.mnemonic = "RAK", .code = 0x9218, .argument = "the ramp kind (`No Ramp` for none)", .answer = VALUE},
    {.mnemonic = "RATM", .code = 0x9219, .argument = "the ramp time (s)", .answer = VALUE},
    {.mnemonic = "RACA", .code = 0x921A, .argument = "the pulses or dips per ramp step", .answer = VALUE},
    {.mnemonic = "SPB", .code = 0x921B, .argument = "the spikes per burst", .answer = VALUE},
    {.mnemonic = "RAST", .code = 0x921C, .argument = "the ramp start of the ramp kind chosen with `RAK`",
     .answer = VALUE},
    {.mnemonic = "RAVS", .code = 0x921C}, {.mnemonic = "RAFS", .code = 0x921C}, {.mnemonic = "RASS", .code = 0x921C},
    {.mnemonic = "RADS", .code = 0x921C},
    {.mnemonic = "RASP", .code = 0x921D, .argument = "the ramp stop of the ramp kind chosen with `RAK`",
     .answer = VALUE},
    {.mnemonic = "RAVD", .code = 0x921D}, {.mnemonic = "RAFD", .code = 0x921D}, {.mnemonic = "RASD", .code = 0x921D},
    {.mnemonic = "RADD", .code = 0x921D},
    {.mnemonic = "RASE", .code = 0x921E, .argument = "the ramp step of the ramp kind chosen with `RAK`",
     .answer = VALUE},
    {.mnemonic = "D2S", .code = 0x921F, .argument = "a second dip in the same period: `on` or `off`",
     .answer = VALUE},
    {.mnemonic = "MO2", .code = 0x9220, .argument = "the mains test's form: `Short` or `Continuous`",
     .answer = VALUE},
    {.mnemonic = "MO3", .code = 0x9221, .argument = "the frequency range's form: `Fix` or `Sweep`",
     .answer = VALUE},
    {.mnemonic = "PSCM", .code = 0x9222, .argument = "the serial number of the source feeding the external module",
     .answer = VALUE},
    {.mnemonic = "MODU", .code = 0x9223, .argument = "the generator: `Intern` or `Extern`", .answer = VALUE},
    {.mnemonic = "STSZ", .code = 0x9224, .argument = "the step size of the built-in sweep (%)", .answer = VALUE},
    {.mnemonic = "DETI", .code = 0x9225, .argument = "the decade time of the built-in sweep (s)", .answer = VALUE},
    {.mnemonic = "VEXT", .code = 0x9226, .argument = "the output voltage of the external module (V)",
     .answer = VALUE},
    {.mnemonic = "LVL", .code = 0x9227, .argument = "the DC dip level", .answer = VALUE},
    {.mnemonic = "SWT1", .code = 0x9228, .argument = "the time of sweep point 1 (s)", .answer = VALUE},
    {.mnemonic = "SWT2", .code = 0x9229, .argument = "the time of sweep point 2 (s)", .answer = VALUE},
    {.mnemonic = "SWT3", .code = 0x922A, .argument = "the time of sweep point 3 (s)", .answer = VALUE},
    {.mnemonic = "SWT4", .code = 0x922B, .argument = "the time of sweep point 4 (s)", .answer = VALUE},
    {.mnemonic = "SWT5", .code = 0x922C, .argument = "the time of sweep point 5 (s)", .answer = VALUE},
    {.mnemonic = "SWT6", .code = 0x922D, .argument = "the time of sweep point 6 (s)", .answer = VALUE},
    {.mnemonic = "SWT7", .code = 0x922E, .argument = "the time of sweep point 7 (s)", .answer = VALUE},
    {.mnemonic = "SWT8", .code = 0x922F, .argument = "the time of sweep point 8 (s)", .answer = VALUE},
    {.mnemonic = "SFU1", .code = 0x9230, .argument = "the kHz part of the frequency of sweep point 1",
     .answer = VALUE},
    {.mnemonic = "SFU2", .code = 0x9231, .argument = "the kHz part of the frequency of sweep point 2",
     .answer = VALUE},
    {.mnemonic = "SFU3", .code = 0x9232, .argument = "the kHz part of the frequency of sweep point 3",
     .answer = VALUE},
    {.mnemonic = "SFU4", .code = 0x9233, .argument = "the kHz part of the frequency of sweep point 4",
     .answer = VALUE},
    {.mnemonic = "SFU5", .code = 0x9234, .argument = "the kHz part of the frequency of sweep point 5",
     .answer = VALUE},
    {.mnemonic = "SFU6", .code = 0x9235, .argument = "the kHz part of the frequency of sweep point 6",
     .answer = VALUE},
    {.mnemonic = "SFU7", .code = 0x9236, .argument = "the kHz part of the frequency of sweep point 7",
     .answer = VALUE},
    {.mnemonic = "SFU8", .code = 0x9237, .argument = "the kHz part of the frequency of sweep point 8",
     .answer = VALUE},
    {.mnemonic = "SFL1", .code = 0x9238, .argument = "the Hz part of the frequency of sweep point 1",
     .answer = VALUE},
    {.mnemonic = "SFL2", .code = 0x9239, .argument = "the Hz part of the frequency of sweep point 2",
     .answer = VALUE},
    {.mnemonic = "SFL3", .code = 0x923A, .argument = "the Hz part of the frequency of sweep point 3",
     .answer = VALUE},
    {.mnemonic = "SFL4", .code = 0x923B, .argument = "the Hz part of the frequency of sweep point 4",
     .answer = VALUE},
    {.mnemonic = "SFL5", .code = 0x923C, .argument = "the Hz part of the frequency of sweep point 5",
     .answer = VALUE},
    {.mnemonic = "SFL6", .code = 0x923D, .argument = "the Hz part of the frequency of sweep point 6",
     .answer = VALUE},
    {.mnemonic = "SFL7", .code = 0x923E, .argument = "the Hz part of the frequency of sweep point 7",
     .answer = VALUE},
    {.mnemonic = "SFL8", .code = 0x923F, .argument = "the Hz part of the frequency of sweep point 8",
     .answer = VALUE},
    {.mnemonic = "SWO1", .code = 0x9240, .argument = "sweep point 1 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWO2", .code = 0x9241, .argument = "sweep point 2 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWO3", .code = 0x9242, .argument = "sweep point 3 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWO4", .code = 0x9243, .argument = "sweep point 4 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWO5", .code = 0x9244, .argument = "sweep point 5 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWO6", .code = 0x9245, .argument = "sweep point 6 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWO7", .code = 0x9246, .argument = "sweep point 7 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWO8", .code = 0x9247, .argument = "sweep point 8 `on` or `off`", .answer = VALUE},
    {.mnemonic = "SWL1", .code = 0x9248, .argument = "the voltage of sweep point 1 (V)", .answer = VALUE},
    {.mnemonic = "SWL2", .code = 0x9249, .argument = "the voltage of sweep point 2 (V)", .answer = VALUE},
    {.mnemonic = "SWL3", .code = 0x924A, .argument = "the voltage of sweep point 3 (V)", .answer = VALUE},
    {.mnemonic = "SWL4", .code = 0x924B, .argument = "the voltage of sweep point 4 (V)", .answer = VALUE},
    {.mnemonic = "SWL5", .code = 0x924C, .argument = "the voltage of sweep point 5 (V)", .answer = VALUE},
    {.mnemonic = "SWL6", .code = 0x924D, .argument = "the voltage of sweep point 6 (V)", .answer = VALUE},
    {.mnemonic = "SWL7", .code = 0x924E, .argument = "the voltage of sweep point 7 (V)", .answer = VALUE},
    {.mnemonic = "SWL8", .code = 0x924F, .argument = "the voltage of sweep point 8 (V)", .answer = VALUE},
    {.mnemonic = "SWNO", .code = 0x9250, .argument = "the number of cycles of the sweep", .answer = VALUE},
    {.mnemonic = "RAFK", .code = 0x9251, .argument = "the frequency ramp between points: `Linear` or `Logarithmic`",
     .answer = VALUE},
    // coupling paths
    {.mnemonic = "CIO", .code = 0x9301, .argument = "the output: `on` the impulse output, `off` the EUT power output",
     .answer = VALUE},
    {.mnemonic = "CL", .code = 0x9302, .argument = "coupling to L: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CN", .code = 0x9303, .argument = "coupling to N: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CP", .code = 0x9304, .argument = "coupling to PE: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CLN", .code = 0x9305, .argument = "coupling between L and N: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CLP", .code = 0x9306, .argument = "coupling between L and PE: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CNP", .code = 0x9307, .argument = "coupling between N and PE: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CLNP", .code = 0x9308, .argument = "coupling to L, N and PE: `on` or `off`", .answer = VALUE},
    {.mnemonic = "C3P", .code = 0x9309,
     .argument = "the output: `on` the three-phase network, `off` the impulse output",
     .answer = VALUE},
    {.mnemonic = "CL12", .code = 0x930A, .argument = "path L1-L2: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL13", .code = 0x930B, .argument = "path L1-L3: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL23", .code = 0x930C, .argument = "path L2-L3: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL2N", .code = 0x930D, .argument = "path L2-N: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL3N", .code = 0x930E, .argument = "path L3-N: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL2P", .code = 0x930F, .argument = "path L2-PE: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL3P", .code = 0x9310, .argument = "path L3-PE: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CTO", .code = 0x9311, .argument = "the coupling output (`EUT-Power`, `Impulse-Out`, ...)",
     .answer = VALUE},
    {.mnemonic = "COAL", .code = 0x9312, .argument = "all three phases at once: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL1N", .code = 0x9313, .argument = "path L1-N: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CL1P", .code = 0x9314, .argument = "path L1-PE: `on` or `off`", .answer = VALUE,
     .today = "refused with `1`: no test mode takes it"},
    {.mnemonic = "CN3", .code = 0x9315, .argument = "three-phase coupling to N: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CP3", .code = 0x9316, .argument = "three-phase coupling to PE: `on` or `off`", .answer = VALUE},
    {.mnemonic = "CNP3", .code = 0x9317, .argument = "three-phase coupling to N and PE: `on` or `off`",
     .answer = VALUE},
    // EUT power, EUT connection and EUT limits
    {.mnemonic = "PONS", .code = 0x9401, .argument = "the EUT power's switch-on phase angle (degrees)",
     .answer = VALUE},
    {.mnemonic = "POFS", .code = 0x9402, .argument = "the EUT power's switch-off phase angle (degrees)",
     .answer = VALUE},
    {.mnemonic = "POCL", .code = 0x9403, .argument = "the EUT current limit (A)", .answer = VALUE},
    {.mnemonic = "PO1", .code = 0x9404, .argument = "the source of EUT power input 1: `No`, `Main` or `VS7`",
     .answer = VALUE},
    {.mnemonic = "PO2", .code = 0x9405,
     .argument = "the source of EUT power input 2: `No`, `Variac`, `VS7` or `Main`", .answer = VALUE},
    {.mnemonic = "POA", .code = 0x9406, .argument = "automatic EUT power on and off: `on` or `off`",
     .answer = VALUE},
    {.mnemonic = "POAB", .code = 0x9407, .argument = "automatic power-on before the test (minutes)",
     .answer = VALUE},
    {.mnemonic = "POAA", .code = 0x9408, .argument = "automatic power-off after the test (minutes)",
     .answer = VALUE},
    {.mnemonic = "PS1O", .code = 0x9409, .argument = "the output form of the source on input 1: `230V/50Hz`, ... `DC`",
     .answer = VALUE},
    {.mnemonic = "PS2O", .code = 0x940A, .argument = "the output form of the source on input 2: `230V/50Hz`, ... `DC`",
     .answer = VALUE},
    {.mnemonic = "PS1V", .code = 0x940B, .argument = "the DC voltage of the source on input 1 (V)", .answer = VALUE},
    {.mnemonic = "PS2V", .code = 0x940C, .argument = "the DC voltage of the source on input 2 (V)", .answer = VALUE},
    {.mnemonic = "PS1I", .code = 0x940D, .argument = "the serial number of the source on input 1", .answer = VALUE},
    {.mnemonic = "PS2I", .code = 0x940E, .argument = "the serial number of the source on input 2", .answer = VALUE},
    {.mnemonic = "VAS", .code = 0x940F, .argument = "the variac: `Internal` or `External`", .answer = VALUE},
    {.mnemonic = "CONA", .code = 0x9501, .argument = "the company name for the protocol (text)", .answer = VALUE},
    {.mnemonic = "OPNA", .code = 0x9502, .argument = "the operator's name (text)", .answer = VALUE},
    {.mnemonic = "EUTD", .code = 0x9503, .argument = "the EUT's description (text)", .answer = VALUE},
    {.mnemonic = "EUTS", .code = 0x9504, .argument = "the EUT's serial number (text)", .answer = VALUE},
    {.mnemonic = "EUTC", .code = 0x9505, .argument = "comments for the protocol (text)", .answer = VALUE},
    {.mnemonic = "EUT", .code = 0x9801,
     .argument = "what a failing EUT does: `Protocol`, `Next Setup` or `Stop RUN`", .answer = VALUE},
    {.mnemonic = "VMAX", .code = 0x9802, .argument = "the highest accepted peak voltage (V)", .answer = VALUE},
    {.mnemonic = "VMIN", .code = 0x9803, .argument = "the lowest accepted peak voltage (V)", .answer = VALUE},
    {.mnemonic = "IMAX", .code = 0x9804, .argument = "the highest accepted peak current (A)", .answer = VALUE},
    {.mnemonic = "IMIN", .code = 0x9805, .argument = "the lowest accepted peak current (A)", .answer = VALUE},
    {.mnemonic = "BTR", .code = 0x9806, .argument = "a beep on each trigger: `on` or `off`", .answer = VALUE},
    {.mnemonic = "BOF", .code = 0x9807, .argument = "a beep on a failed test: `on` or `off`", .answer = VALUE},
    // control
    {.mnemonic = "STOP", .code = 0x5601, .argument = "none; ends the running test", .answer = NONE},
    {.mnemonic = "STRT", .code = 0x9602, .argument = "none; starts a test of the current test mode",
     .answer = NONE,
     .today = "result `0`, also when the start is refused (the error log says why)"},
    {.mnemonic = "IT", .code = 0x5604, .argument = "none; a trigger during the running test", .answer = NONE},
    {.mnemonic = "REN", .code = 0xA605, .argument = "none; enters remote mode (the panel shows the remote menu)",
     .answer = NONE},
    {.mnemonic = "GTL", .code = 0x9606, .argument = "none; back to local mode (the panel's RUN key does the same)",
     .answer = NONE},
    {.mnemonic = "E", .code = REMOTE_CODE_E, .argument = QUERY,
     .answer = "the result character of the last command other than `E` (see Result codes), `0` before "
               "any; the result is `0` again afterwards"},
    {.mnemonic = "DEB", .code = 0x9608, .argument = "none; does nothing", .answer = NONE},
    {.mnemonic = "AUX", .code = 0xD609, .argument = "a command text for the coupling I/O module", .answer = NONE,
     .today = "refused with `3`: the coupling I/O module is not driven yet"},
    {.mnemonic = "PON", .code = 0x960A,
     .argument = "the EUT power input: `0` off, `1` input 1, `2` input 2, `241` or `242` toggles input 1 or 2; "
                 "any other is refused with `3`, as is switching on an input whose checks refuse it",
     .answer = "the active EUT power input: `1`, `2`, or `0` when off"},
    {.mnemonic = "PSV", .code = 0x960B,
     .argument = "the variac's output voltage (V, a whole number), lowered to the variac's input voltage when "
                 "above it; anything else is refused with `3`",
     .answer = "the variac's output voltage (V)", .today = "setting it is refused with `3`: no variac is driven yet"},
    {.mnemonic = "KILL", .code = 0xB60C, .argument = "none; stops the controller program", .answer = NONE},
    // measurements and run state
    {.mnemonic = "M", .code = 0xF701, .argument = QUERY_OR_NONE,
     .answer = "the number of the pop-up shown, `0` when none"},
    {.mnemonic = "ST", .code = 0xD703, .argument = QUERY_OR_NONE,
     .answer = "`S` outside a test; during a test `R` while it runs, else `B`"},
    {.mnemonic = "LN", .code = 0xD704, .argument = QUERY_OR_NONE,
     .answer = "`0` outside a test; during a test its first value"},
    {.mnemonic = "LV", .code = 0x5705, .argument = QUERY_OR_NONE, .answer = "the running test's second value"},
    {.mnemonic = "LS", .code = 0x5706, .argument = QUERY_OR_NONE, .answer = "the running test's third value"},
    {.mnemonic = "LC", .code = 0x5707, .argument = QUERY_OR_NONE,
     .answer = "the name of the running test's coupling path"},
    {.mnemonic = "VPK", .code = 0xD708, .argument = QUERY_OR_NONE,
     .answer = "the peak of the last surge pulse: V, or A/m with a field waveform, negative with negative "
               "polarity; `0` when none was measured"},
    {.mnemonic = "IPK", .code = 0xD709, .argument = QUERY_OR_NONE,
     .answer = "the peak current of the last surge pulse (A), negative with negative polarity; `0` when none "
               "was measured"},
    {.mnemonic = "V", .code = 0xD70A, .argument = QUERY_OR_NONE,
     .answer = "the EUT voltage in volts; during a test with the unit, as `230V`"},
    {.mnemonic = "I", .code = 0xD70B, .argument = QUERY_OR_NONE,
     .answer = "the EUT current in tenths of an ampere (`52` for 5.2 A); during a test in amperes with the "
               "unit, as ` 5.2A`"},
};
// Counted from the array itself, so a new row is found by both lookups below without a number to
// keep in step. Aliases are rows too: `ID` and `IDN` count as two although they share code 0xF103,
// so this is the number of mnemonics and not of distinct codes. The line has to stay behind the
// table's definition, where the array's size is known. The cast to int lets the signed loop
// indexes compare with it without mixing signed and unsigned.
const int REMOTE_COMMAND_COUNT = static_cast<int>(sizeof REMOTE_COMMANDS / sizeof REMOTE_COMMANDS[0]);

namespace {

// Each result character with the text the description ring shows and, for the command reference, when it
// is given.
struct ResultText {
  // The key of the row, held as a character. Lookups compare it by numeric value with an int32_t,
  // so a row for the character `3` is found with 51, its ASCII code, and not with the number 3.
  char result;
  // Short form, handed out by RemoteResultText and, with a fallback, by RemoteErrorText. Every row
  // sets it, so a null from RemoteResultText can only mean that the result has no row.
  const char* text;
  // Long form, handed out by RemoteResultMeaning only. It describes when the interpreter gives the
  // result, so it has to be revised together with the rules that produce that result. Every row
  // sets it, which keeps null free to mean "no such result".
  const char* meaning;
};
// One row per result character; the search takes the first match, so a second row for the same
// character would never be reached. The row of REMOTE_COMMAND_ERROR must stay, because
// RemoteErrorText falls back on its text for results without a row. Not each row is an answer on
// the line: REMOTE_EMPTY is here so that an empty history line has a text as well. A new result
// constant needs a row here, otherwise its text and meaning come back as null and its error text
// reads "Command error".
constexpr ResultText RESULT_TEXTS[] = {
    {REMOTE_OK, "OK", "the command was accepted"},
    {REMOTE_COMMAND_ERROR, "Command error",
     "the current test mode or the settings do not take the command, an identity command came without `?`, "
     "or a command answers only during a test"},
    {REMOTE_INVALID_ARGUMENT, "Invalid argument", "a value or argument was refused"},
    {REMOTE_QUERY_EXPECTED, "Query expected", "no command gives it"},
    {REMOTE_UNKNOWN_HEADER, "Unknown header", "the header is empty, longer than 5 characters or not a command"},
    {REMOTE_NOT_IN_RUN, "Not in RUN mode", "the command is not accepted during a test"},
    {REMOTE_ONLY_IN_RUN, "Only on RUN mode", "the command is accepted only during a test"},
    {REMOTE_ONLY_LOCAL, "Only on local mode", "the command is not accepted in remote mode"},
    {REMOTE_ONLY_REMOTE, "Only on remote mode", "the command is accepted only in remote mode"},
    {REMOTE_EMPTY, "Empty", "never an answer: marks the empty lines of the command history"},
};

// The single search behind the text and meaning lookups, so both agree on which results exist. It
// returns a pointer into RESULT_TEXTS, which lives as long as the program: the caller may keep it
// and must not free it. The parameter is wider than the stored character on purpose of the
// comparison: the character is widened, the argument is not cut down, so 307 (256 + 51) does not
// pass for the character `3` with code 51.
const ResultText* FindResult(int32_t result) {
  // The loop variable has to be a reference. With a copy, the address returned below would be that
  // of a local that ends with the loop pass, and the caller would read a dead object.
  for (const ResultText& r : RESULT_TEXTS)
    if (r.result == result) return &r;
  // Reached for any value without a row. Null is a normal outcome here, and each caller tests for
  // it before it reads a field.
  return nullptr;
}

}  // namespace

// Turns a received mnemonic into its command code, in any letter case. The header must be the bare
// mnemonic, already separated from its `?`, blanks and argument: `ID?` has three characters, is
// compared with the three-letter mnemonics and matches none, so it gives 0. An alias gives the
// code of its main name: `idn` passes over `ID` because of the length, matches the next row `IDN`
// and returns 0xF103. From there on, nothing tells which of the two spellings was sent.
int32_t RemoteFindCode(std::string_view header) {
  // A plain scan from the top, as the table is grouped by subject and not sorted by mnemonic. The
  // order of the rows does not affect this direction as long as no mnemonic occurs twice; it does
  // matter for RemoteGetCommandString.
  for (int i = 0; i < REMOTE_COMMAND_COUNT; ++i) {
    // A reference saves copying the entry with all its documentation fields on each pass.
    const RemoteCommandEntry& e = REMOTE_COMMANDS[i];
    // The length test comes first and does two jobs. It rules out prefixes: comparing only the
    // header's characters, `I` would already match `ID`, `V` would match `VNOM` and `E` would
    // match `ESF`, all of which stand earlier in the table. It also makes the bounded comparison
    // cover the whole mnemonic. The bound itself is needed because a string_view has no
    // terminating zero, so an unbounded compare could read past the header. An empty header equals
    // no mnemonic in length and is never compared.
    if (header.size() == strlen(e.mnemonic) && strncasecmp(header.data(), e.mnemonic, header.size()) == 0)
      return e.code;
  }
  // 0 stands for "no such command", which also covers an empty header and one longer than every
  // mnemonic. A new row must therefore not use 0 as its code, or callers could not tell it from an
  // unknown header.
  return 0;
}

// The way back from a code to a mnemonic, for showing or logging a command. It is not an exact
// inverse of RemoteFindCode: several mnemonics can share a code, and the first row with that code
// wins. `RADS` is found as 0x921C, and 0x921C comes back as `RAST`. The returned text is the
// table's own string, valid for the whole run and not to be freed.
const char* RemoteGetCommandString(int32_t code) {
  // Aliases have to stay below their main name, since this scan stops at the first hit: with `IDN`
  // moved above `ID`, 0xF103 would be shown as `IDN`. The code must arrive as the positive number
  // of the table, for example 0x9101 = 37121; the same bits taken from a signed 16-bit variable
  // would be -28415 and match nothing.
  for (int i = 0; i < REMOTE_COMMAND_COUNT; ++i)
    if (REMOTE_COMMANDS[i].code == code) return REMOTE_COMMANDS[i].mnemonic;
  // No row has this code. Callers have to test for null before they print the result or build a
  // string from it.
  return nullptr;
}

// The short text of a result character, or null when the character has no row. Use this one where
// an unknown result must be told apart from a known one; RemoteErrorText hides that difference.
const char* RemoteResultText(int32_t result) {
  // The search result may be null, so it is tested before its field is read.
  const ResultText* r = FindResult(result);
  // Passes the missing row on as a null text and adds no substitute. RemoteErrorText relies on
  // this null to notice that it has to fall back.
  return r != nullptr ? r->text : nullptr;
}

// The long explanation of a result character, from the same row as its short text. For one and the
// same result the two functions therefore either both give a string or both give null, and a
// caller that has checked one need not fear a gap in the other.
const char* RemoteResultMeaning(int32_t result) {
  // Searched anew on each call; the table is constant and short, so nothing is kept between calls
  // and the order of calls does not matter.
  const ResultText* r = FindResult(result);
  // Null means there is no row for this result, with no default explanation, unlike the error text
  // below.
  return r != nullptr ? r->meaning : nullptr;
}

// A text for any result value, for places that must show something. Unlike the two functions above
// it does not return null: a result without a row reads "Command error". It does not check that
// the result is an error at all, so REMOTE_OK gives "OK" and REMOTE_EMPTY gives "Empty"; a caller
// that wants to show failures only has to sort those out first.
const char* RemoteErrorText(int32_t result) {
  // The result's own text has priority; the general one is used only when this comes back null.
  const char* text = RemoteResultText(result);
  // The second lookup cannot fail while RESULT_TEXTS holds the REMOTE_COMMAND_ERROR row. Taking
  // the text from the table and not repeating it here keeps the fallback the same as the text of a
  // real command error, also after a change of wording.
  return text != nullptr ? text : RemoteResultText(REMOTE_COMMAND_ERROR);
}
