// The dip module as the mains test runs drive it: status decoding and supervision, and the run's messages.
#include "modes/mains/common/dip_module.h"

#include "core/log.h"

int32_t DipModuleStatusEndCode(char status, int sensorFitted) {
  switch (status) {
    case '0': return 0;
    case '1': return DIP_END_NO_SYNC;
    case '2':
    case '4':
    case '7': return DIP_END_PWR1;
    case '3': return DIP_END_PWR2;
    case '5': return DIP_END_BAD_PARAMETERS;
    case '6': return DIP_END_COMMUNICATION;
    case '8': return sensorFitted ? 0x22FF : 0;  // the dip module has no temperature sensor
    case '9': return sensorFitted ? 0x23FF : 0;  // dip-module over-temperature
    default: return DIP_END_MODULE;
  }
}

int32_t DipModuleSupervise(const char* runName, char (&state)[DIP_STATUS_CHARS]) {
  // The driver logs a missing reply and an unknown status character itself.
  char read[DIP_STATUS_CHARS] = {'0', '0', '0'};
  if (!DipModuleAskStatus(read)) return 0;
  for (int i = 0; i < DIP_STATUS_CHARS; ++i) state[i] = read[i];
  const char status = state[1];
  if (status != '0') {
    // The temperature states count only with the sensor fitted (bit 0 of the hardware word, asked each time).
    const int sensor = (status == '8' || status == '9') ? DipModuleECO_HwMod(1) : 1;
    const int32_t code = DipModuleStatusEndCode(status, sensor);
    if (code != 0) {
      LogF(2, "%s Error 1 %d", runName, status);
      return code;
    }
  }
  if (state[0] == 'E') {
    LogF(2, "%s Error 2", runName);
    return DIP_END_MODULE;
  }
  return 0;
}

int DipModuleSendValues(const int32_t (&values)[DIP_SEND_VALUES]) {
  DipSendRecord r{};
  r.command = 'V';
  for (int i = 0; i < DIP_SEND_VALUES; ++i) r.values[i] = values[i];
  return DipModuleP3Send(&r);
}

int DipModuleStartDips(int32_t repetitionSeconds, int32_t dipTicks) {
  const int64_t pause = static_cast<int64_t>(repetitionSeconds) * 100 - dipTicks;
  return DipModuleSendStart(pause > 0 ? static_cast<int32_t>(pause) : 0);
}

int DipModuleStopDips() { return DipModuleSendStop() || DipModuleP3Stop(); }
