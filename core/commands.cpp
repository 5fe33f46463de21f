// The remote command table and the texts of the result characters.
#include "core/commands.h"

#include <cstring>
#include <strings.h>

const RemoteCommandEntry REMOTE_COMMANDS[] = {
    // setup, learn and identity
    {"TST", 0x9101}, {"DEF", 0x9102}, {"SETS", 0x9104}, {"SETR", 0x9105}, {"SETD", 0x9106},
    {"SETL", 0x9107}, {"SETM", 0x9108}, {"DELP", 0xB10A}, {"LRN", 0xB10C}, {"SUP", 0xB10D},
    {"ID", 0xF103}, {"IDN", 0xF103}, {"SIN", 0xF109}, {"FID", 0xF10B},
    // test parameters
    {"VNOM", 0x9201}, {"POL", 0x9202}, {"REP", 0x9203}, {"NBR", 0x9204}, {"TTM", 0x9205},
    {"TRIG", 0x9206}, {"SYM", 0x9207}, {"SYA", 0x9209}, {"ESF", 0x920A}, {"EBD", 0x920B},
    {"MD", 0x920C}, {"MO", 0x920D}, {"D1B", 0x920E}, {"D1E", 0x920F}, {"D2B", 0x9210},
    {"D2E", 0x9211}, {"VATN", 0x9212}, {"VAMD", 0x9213}, {"VATD", 0x9214}, {"VATS", 0x9215},
    {"VAL", 0x9216}, {"VATI", 0x9217}, {"RAK", 0x9218}, {"RATM", 0x9219}, {"RACA", 0x921A},
    {"SPB", 0x921B}, {"RAST", 0x921C}, {"RAVS", 0x921C}, {"RAFS", 0x921C}, {"RASS", 0x921C},
    {"RADS", 0x921C}, {"RASP", 0x921D}, {"RAVD", 0x921D}, {"RAFD", 0x921D}, {"RASD", 0x921D},
    {"RADD", 0x921D}, {"RASE", 0x921E}, {"D2S", 0x921F}, {"MO2", 0x9220}, {"MO3", 0x9221},
    {"PSCM", 0x9222}, {"MODU", 0x9223}, {"STSZ", 0x9224}, {"DETI", 0x9225}, {"VEXT", 0x9226},
    {"LVL", 0x9227},
    {"SWT1", 0x9228}, {"SWT2", 0x9229}, {"SWT3", 0x922A}, {"SWT4", 0x922B},
    {"SWT5", 0x922C}, {"SWT6", 0x922D}, {"SWT7", 0x922E}, {"SWT8", 0x922F},
    {"SFU1", 0x9230}, {"SFU2", 0x9231}, {"SFU3", 0x9232}, {"SFU4", 0x9233},
    {"SFU5", 0x9234}, {"SFU6", 0x9235}, {"SFU7", 0x9236}, {"SFU8", 0x9237},
    {"SFL1", 0x9238}, {"SFL2", 0x9239}, {"SFL3", 0x923A}, {"SFL4", 0x923B},
    {"SFL5", 0x923C}, {"SFL6", 0x923D}, {"SFL7", 0x923E}, {"SFL8", 0x923F},
    {"SWO1", 0x9240}, {"SWO2", 0x9241}, {"SWO3", 0x9242}, {"SWO4", 0x9243},
    {"SWO5", 0x9244}, {"SWO6", 0x9245}, {"SWO7", 0x9246}, {"SWO8", 0x9247},
    {"SWL1", 0x9248}, {"SWL2", 0x9249}, {"SWL3", 0x924A}, {"SWL4", 0x924B},
    {"SWL5", 0x924C}, {"SWL6", 0x924D}, {"SWL7", 0x924E}, {"SWL8", 0x924F},
    {"SWNO", 0x9250}, {"RAFK", 0x9251},
    // coupling paths
    {"CIO", 0x9301}, {"CL", 0x9302}, {"CN", 0x9303}, {"CP", 0x9304}, {"CLN", 0x9305},
    {"CLP", 0x9306}, {"CNP", 0x9307}, {"CLNP", 0x9308}, {"C3P", 0x9309}, {"CL12", 0x930A},
    {"CL13", 0x930B}, {"CL23", 0x930C}, {"CL2N", 0x930D}, {"CL3N", 0x930E}, {"CL2P", 0x930F},
    {"CL3P", 0x9310}, {"CTO", 0x9311}, {"COAL", 0x9312}, {"CL1N", 0x9313}, {"CL1P", 0x9314},
    {"CN3", 0x9315}, {"CP3", 0x9316}, {"CNP3", 0x9317},
    // EUT power, EUT connection and EUT limits
    {"PONS", 0x9401}, {"POFS", 0x9402}, {"POCL", 0x9403}, {"PO1", 0x9404}, {"PO2", 0x9405},
    {"POA", 0x9406}, {"POAB", 0x9407}, {"POAA", 0x9408}, {"PS1O", 0x9409}, {"PS2O", 0x940A},
    {"PS1V", 0x940B}, {"PS2V", 0x940C}, {"PS1I", 0x940D}, {"PS2I", 0x940E}, {"VAS", 0x940F},
    {"CONA", 0x9501}, {"OPNA", 0x9502}, {"EUTD", 0x9503}, {"EUTS", 0x9504}, {"EUTC", 0x9505},
    {"EUT", 0x9801}, {"VMAX", 0x9802}, {"VMIN", 0x9803}, {"IMAX", 0x9804}, {"IMIN", 0x9805},
    {"BTR", 0x9806}, {"BOF", 0x9807},
    // control
    {"STOP", 0x5601}, {"STRT", 0x9602}, {"IT", 0x5604}, {"REN", 0xA605}, {"GTL", 0x9606},
    {"E", 0xF607}, {"DEB", 0x9608}, {"AUX", 0xD609}, {"PON", 0x960A}, {"PSV", 0x960B},
    {"KILL", 0xB60C},
    // measurements and run state
    {"M", 0xF701}, {"ST", 0xD703}, {"LN", 0xD704}, {"LV", 0x5705}, {"LS", 0x5706},
    {"LC", 0x5707}, {"VPK", 0xD708}, {"IPK", 0xD709}, {"V", 0xD70A}, {"I", 0xD70B},
};
const int REMOTE_COMMAND_COUNT = static_cast<int>(sizeof REMOTE_COMMANDS / sizeof REMOTE_COMMANDS[0]);

namespace {

struct ResultText {
  char result;
  const char* text;
};
constexpr ResultText RESULT_TEXTS[] = {
    {REMOTE_OK, "OK"},
    {REMOTE_COMMAND_ERROR, "Command error"},
    {REMOTE_INVALID_ARGUMENT, "Invalid argument"},
    {REMOTE_QUERY_EXPECTED, "Query expected"},
    {REMOTE_UNKNOWN_HEADER, "Unknown header"},
    {REMOTE_NOT_IN_RUN, "Not in RUN mode"},
    {REMOTE_ONLY_IN_RUN, "Only on RUN mode"},
    {REMOTE_ONLY_LOCAL, "Only on local mode"},
    {REMOTE_ONLY_REMOTE, "Only on remote mode"},
    {REMOTE_EMPTY, "Empty"},
};

}  // namespace

int32_t RemoteFindCode(std::string_view header) {
  for (int i = 0; i < REMOTE_COMMAND_COUNT; ++i) {
    const RemoteCommandEntry& e = REMOTE_COMMANDS[i];
    if (header.size() == strlen(e.mnemonic) && strncasecmp(header.data(), e.mnemonic, header.size()) == 0)
      return e.code;
  }
  return 0;
}

const char* RemoteGetCommandString(int32_t code) {
  for (int i = 0; i < REMOTE_COMMAND_COUNT; ++i)
    if (REMOTE_COMMANDS[i].code == code) return REMOTE_COMMANDS[i].mnemonic;
  return nullptr;
}

const char* RemoteResultText(int32_t result) {
  for (const ResultText& r : RESULT_TEXTS)
    if (r.result == result) return r.text;
  return nullptr;
}

const char* RemoteErrorText(int32_t result) {
  const char* text = RemoteResultText(result);
  return text != nullptr ? text : RemoteResultText(REMOTE_COMMAND_ERROR);
}
