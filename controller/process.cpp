// The spine of the controller: the start-up sequence InitNEBM7200, one pass of the polling main loop with
// its four deadlines, the orderly stop EndNEBM7200 and the self-update CopyNEBM7200 (fetched by FTP or
// from the USB stick, installed only when its digest matches), plus the identity and clock globals.
#include "controller/process.h"

#include "controller/connect.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bus/drivers/modules.h"
#include "bus/link.h"
#include "bus/drivers/power.h"
#include "general/report.h"
#include "bus/slaves.h"
#include "bus/firmware/upload.h"
#include "core/digest.h"
#include "core/fault_log.h"
#include "core/format.h"
#include "core/general.h"
#include "general/menus.h"
#include "panel/interface.h"
#include "core/log.h"
#include "panel/menu.h"
#include "general/network.h"
#include "core/serial.h"
#include "general/service_menus.h"
#include "core/storage.h"
#include "core/tools.h"
#include "core/variable.h"
#include "execution/html.h"
#include "execution/protocol.h"
#include "remote/dispatch.h"
#include "execution/run.h"
#include "execution/sequence.h"
#include "execution/setup.h"
#include "core/test_mode.h"
#include "platform/platform.h"

char DEVICE_FULL_NAME[50] = "NEB7200";
char SERIALNB[6] = "0000";
char PACKET_VERSION[16] = "1.47";
char PACKET_VERSION_OLD[16] = "";
uint32_t ETHERNET_NUMBER = 0;
int32_t RTC_VALUES[6] = {0, 0, 0, 0, 0, 0};

namespace {

constexpr uint32_t POWER_PERIOD = 30;
constexpr uint32_t SCREEN_PERIOD = 100;
constexpr uint32_t SLAVES_PERIOD = 500;
constexpr uint32_t ENVIRONMENT_PERIOD = 850;
constexpr int NO_READING = 30000;  // temperature and humidity before a first reading
constexpr int ASK_FAMILIES[] = {SLAVE_BASIS, SLAVE_EFT, SLAVE_SURGE, SLAVE_DIP, SLAVE_CM, SLAVE_VARIAC};

// Environment reading kept from pass to pass (the module's reply may carry fewer than three values).
int32_t ENVIRONMENT[3] = {NO_READING, NO_READING, 0};

// Dip module: the three state characters of its last status reply (the driver logs a missing status
// and a status error when they start and when they end).
char DIP_STATE[DIP_STATUS_CHARS] = {'0', '0', '0'};

void RebuildMenu(ControllerContext* ctx) {
  GetMenuLcd(ctx);
  InterfaceSendMenu(ctx, 3);
}

void WaitForWebFolder() {
  for (int i = 0; i < 10; ++i) {
    if (DIR* d = opendir("ext/www/")) {
      closedir(d);
      return;
    }
    PlatformSleepMs(1000);
  }
  Log("No web folder ext/www/ (InitNEBM7200)", 2);
}

void StartWebServer() {
  pid_t pid = fork();
  if (pid == 0) {
    StartExternalProgram("start_webserv.sh");
    _exit(0);
  }
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  PlatformSleepMs(1000);
}

void ReportMac() {
  char mac[20] = "";
  ServerGetMac(mac, sizeof mac);
  SlavesMakeLog(mac);
}

void EnvironmentStep(ControllerContext* ctx) {
  // Values a reply lacks keep the last reading; the driver keeps the log quiet around its request, so
  // an absent environment module costs nothing in the log.
  int32_t values[3] = {ENVIRONMENT[0], ENVIRONMENT[1], ENVIRONMENT[2]};
  if (MeasEnvModuleAskStatus(values)) {
    MainLoopStoreEnvironment(ctx, values, nullptr);
    return;
  }
  BasisMeasurement m{};
  if (BasisModuleP3Receive(&m)) MainLoopStoreEnvironment(ctx, nullptr, &m);
}

void SlavesStep(ControllerContext* ctx) {
  int changed = SlavesPolling(ctx);
  if (changed == 0) return;
  SlavesCheckVersion(ctx, 1);
  if (changed == 2) StatisticsPrint();
  const TestModeOperations* mode = TestModeGet(ctx->testMode);
  if (ctx->menu == MENU_TEST || (mode != nullptr && mode->pluggableGenerator)) {
    ctx->menu = MENU_TEST;
    RebuildMenu(ctx);
  }
}

void BasisStep(ControllerContext* ctx) {
  // A fresh record each pass: a silent module leaves no state of an earlier reply to act on again.
  BasisModuleStatus status{};
  BasisModuleAskStatus(&status);
  if (status.ioWord & BASIS_IO_EMERGENCY_STOP) {
    RunEmergencyProcess(ctx);
    RebuildMenu(ctx);
  } else if (status.stateWord & 0x30u) {
    RunVariacRegulationErrorProcess(ctx);
    RebuildMenu(ctx);
  }
}

void DipStep(ControllerContext* ctx) {
  if (SlaveGetId(SLAVE_DIP) == 0) return;
  // Without the temperature sensor its states mean nothing: status and power command only with it.
  if (!DipModuleECO_HwMod(1)) return;
  DipModuleAskStatus(DIP_STATE);
  char c = DIP_STATE[1];
  if (c == '8' || c == '9') {
    if (PowerActiveInput() != 0) {
      RunDIPTempSensErrorProcess(ctx, c);
      RebuildMenu(ctx);
    }
  } else {
    DipModulePower('N');
  }
}

void MessageStep(ControllerContext* ctx) {
  int kind = InterfaceGetMessage(ctx, 7);
  if (kind == MESSAGE_EDIT) {
    VariableModif(ctx);
  } else if (kind == MESSAGE_REMOTE) {
    RemoteCommand(ctx, InterfaceGetRemote(), 7);
  }
  if (INTERFACE_STR.key != 0) {
    MenuAction(ctx, INTERFACE_STR.key);
    INTERFACE_STR.key = 0;
  }
}

}  // namespace

void ProcessContextInit(ControllerContext* ctx) {
  if (ctx == nullptr) return;
  *ctx = ControllerContext{};
  ctx->temperature = NO_READING;
  ctx->humidity = NO_READING;
  ctx->pressure = 0;
}

int InitNEBM7200(ControllerContext* ctx) {
  ControllerConnectLayers();  // before anything reaches a mode or a layer above the panel
  for (int32_t& v : RTC_VALUES) v = 0;
  ETHERNET_NUMBER = 0;
  CopyText(DEVICE_FULL_NAME, "NEB7200");
  CopyText(SERIALNB, "0000");
  CopyText(PACKET_VERSION, "1.47");

  ToolsGetPath("statistics/", PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
  LogInit();
  FaultInit();  // no fault of an earlier start is under way
  ComPortInit();
  VariableTestVersionAndInitFolder();
  GetVariables();
  Variable* language = GeneralGetVariable(SETTING_LANGUAGE);
  ctx->language = language ? VariableGetPositionInList(language, nullptr) : 0;
  InitLanguage(ctx->language);
  ExtInit();
  SlavesInitBegin(ctx);
  InterfaceInitFirstFront(ctx);
  WaitForWebFolder();
  StartWebServer();
  for (int family : ASK_FAMILIES) SlavesAskData(family);
  BasisModuleGetNebFID(DEVICE_FULL_NAME, SERIALNB, &ETHERNET_NUMBER);
  BasisModuleInit();
  UploadGetPacketVersion(PACKET_VERSION, sizeof PACKET_VERSION);
  UploadGetOldPacketVersion(PACKET_VERSION_OLD, sizeof PACKET_VERSION_OLD);
  InterfaceInit(ctx);
  HtmlInit();
  RunLogList(nullptr, 0);  // the list page shows the protocol folder as the start finds it
  ReportMac();
  StatisticsPrint();
  PowerInit(ctx);
  USBInit();
  MMCInit();
  SetupInit();
  SequenceInit();
  SlavesCheckVersion(ctx, 0);
  return 1;
}

int EndNEBM7200(ControllerContext* ctx) {
  // The same saving as the power-off shut-down of the shutdown key, which ends the process itself and so
  // never reaches this: whichever way the program ends, it is saved once.
  PowerOffAll();
  StopSaveAll(ctx);
  ComPortExit();
  return 1;
}

namespace {

constexpr const char* UPDATE_FILE = "ext/firmware/nebm7200";
constexpr const char* UPDATE_DIGEST = "ext/firmware/nebm7200.sha256";
constexpr const char* UPDATE_REMOTE = "NEBM7200/Release/nebm7200";
constexpr const char* UPDATE_REMOTE_DIGEST = "NEBM7200/Release/nebm7200.sha256";
constexpr const char* UPDATE_USB = "usb/home/nebm7200";
constexpr const char* UPDATE_USB_DIGEST = "usb/home/nebm7200.sha256";
constexpr const char* RESTART_SCRIPT = "getnebm7200";

// The restart script: the running program is kept as "nebm7200.old", the new one is copied beside it and
// renamed into place, so a power cut leaves one whole program; when the new one cannot start, the old one
// comes back and starts.
constexpr const char* RESTART_TEXT =
    "#!/bin/sh\n"
    "\n"
    "cp \"nebm7200\" \"nebm7200.old\"\n"
    "cp \"ext/firmware/nebm7200\" \"nebm7200.new\" && chmod 755 \"nebm7200.new\" && mv -f \"nebm7200.new\" \"nebm7200\"\n"
    "./nebm7200 || { cp \"nebm7200.old\" \"nebm7200\"; ./nebm7200; }\n"
    "\n";

void DeleteUpdate() {
  ToolsDeleteFile(UPDATE_FILE);
  ToolsDeleteFile(UPDATE_DIGEST);
}

// 1 when the fetched program matches the digest fetched beside it; else both are deleted.
int UpdateVerified() {
  char published[DIGEST_TEXT_SIZE];
  char actual[DIGEST_TEXT_SIZE];
  if (!DigestReadPublished(UPDATE_DIGEST, published)) {
    Log("Self-update refused: no digest beside the new program (CopyNEBM7200)", 2);
  } else if (!DigestOfFile(UPDATE_FILE, actual)) {
    Log("Self-update refused: the new program cannot be read (CopyNEBM7200)", 2);
  } else if (strcmp(published, actual) != 0) {
    Log("Self-update refused: the digest of the new program does not match (CopyNEBM7200)", 2);
  } else {
    return 1;
  }
  DeleteUpdate();
  return 0;
}

}  // namespace

int CopyNEBM7200(ControllerContext* ctx) {
  uint8_t ip[4] = {0, 0, 0, 0};
  GeneralGetIpServer(ip);
  char host[16];
  ServerIp2String(ip, host, sizeof host);
  DeleteUpdate();  // a program of an earlier attempt is never the one installed now

  if (ServerPingAddress(host, 1) == PING_ANSWERED) {
    GetServerFile(host, UPDATE_REMOTE, UPDATE_FILE);
    if (ToolsIsFileExist(UPDATE_FILE)) GetServerFile(host, UPDATE_REMOTE_DIGEST, UPDATE_DIGEST);
  } else {
    if (USBState() != 1) return 0;
    ToolsCopyFile(UPDATE_USB, UPDATE_FILE);
    ToolsCopyFile(UPDATE_USB_DIGEST, UPDATE_DIGEST);
  }
  if (!ToolsIsFileExist(UPDATE_FILE)) {
    Log("Self-update: no new program fetched (CopyNEBM7200)", 2);
    DeleteUpdate();
    return 0;
  }
  if (!UpdateVerified()) return 0;

  Log("Self-update: new program verified, restarting (CopyNEBM7200)", 2);
  EndNEBM7200(ctx);
  FILE* f = fopen(RESTART_SCRIPT, "we");
  if (f != nullptr) {
    fputs(RESTART_TEXT, f);
    fclose(f);
    chmod(RESTART_SCRIPT, 0777);
    const char* const argv[] = {RESTART_SCRIPT, nullptr};
    PlatformExec(RESTART_SCRIPT, argv);
  }
  InitNEBM7200(ctx);
  Log("Self-update: the restart script could not run (CopyNEBM7200)", 2);
  return 0;
}

void MainLoopArm(MainLoopDeadlines* d, uint32_t now) {
  d->power = now + POWER_PERIOD;
  d->screen = now + SCREEN_PERIOD;
  d->slaves = now + SLAVES_PERIOD;
  d->environment = now + ENVIRONMENT_PERIOD;
}

int MainLoopDue(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) > 0 ? 1 : 0; }

void MainLoopStoreEnvironment(ControllerContext* ctx, const int32_t* env, const BasisMeasurement* basis) {
  if (env != nullptr) {
    ENVIRONMENT[0] = env[0];
    ENVIRONMENT[1] = env[1];
    ENVIRONMENT[2] = env[2] <= 0 ? 1 : env[2];  // 0 means "no pressure reading": a module reading is never 0
    ctx->temperature = ENVIRONMENT[0];
    ctx->humidity = ENVIRONMENT[1];
    ctx->pressure = ENVIRONMENT[2];
  } else if (basis != nullptr) {
    ctx->temperature = basis->values[BASIS_TEMPERATURE];
    ctx->humidity = basis->values[BASIS_HUMIDITY];
    ctx->pressure = 0;
  }
}


void MainLoopPass(ControllerContext* ctx, MainLoopDeadlines* d) {
  uint32_t waited = BUS_WAITED_EXCHANGES;
  uint32_t now = PlatformTicks();

  if (MainLoopDue(now, d->power)) {
    PowerPolling(ctx);
    d->power = PlatformTicks() + POWER_PERIOD;
  }
  if (MainLoopDue(now, d->screen)) {
    if (ctx->screen.topRefresh) {
      GetScreen(ctx, SCREEN_TOP_REFRESH);
      InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
    }
    GeneralActualizeMenu(ctx);
    const TestModeOperations* mode = TestModeGet(ctx->testMode);
    if (mode != nullptr && mode->actualizeMenu != nullptr) mode->actualizeMenu(ctx);
    d->screen = PlatformTicks() + SCREEN_PERIOD;
  }
  if (MainLoopDue(now, d->environment)) {
    EnvironmentStep(ctx);
    d->environment = PlatformTicks() + ENVIRONMENT_PERIOD;
  }
  if (MainLoopDue(now, d->slaves)) {
    SlavesStep(ctx);
    d->slaves = PlatformTicks() + SLAVES_PERIOD;
  }
  BasisStep(ctx);
  DipStep(ctx);
  MessageStep(ctx);
  BusIdle(waited);
}
