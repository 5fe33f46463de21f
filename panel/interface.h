// Front-panel link and message polling: the one record every incoming message lands in (INTERFACE_STR),
// the poller that takes one message per call from the remote line, the web and the front panel, and every
// sender of screens, fields, values, cursor, LEDs, display settings, clock and remote answers to the front
// panel and the web mirror.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/commands.h"

// MessageKind values returned by InterfaceGetMessage.
enum MessageKind { MESSAGE_NONE = 0, MESSAGE_KEY = 1, MESSAGE_EDIT = 2, MESSAGE_MENU = 3, MESSAGE_REMOTE = 4, MESSAGE_STOP = 5 };
// MessageSource values; the source mask of InterfaceGetMessage uses the same bits.
enum MessageSource { SOURCE_PANEL = 1, SOURCE_WEB = 2, SOURCE_REMOTE = 4 };
// OutputMask bits.
enum OutputMask { OUTPUT_PANEL = 1, OUTPUT_WEB = 2, OUTPUT_BOTH = 3 };

enum KeyCode {
  KEY_F1 = 1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_RUN, KEY_TRIG, KEY_N, KEY_PE, KEY_L, KEY_IMP_OUT,
  KEY_PWR1, KEY_PWR2, KEY_PRINT, KEY_MINUS, KEY_PLUS, KEY_SHUTDOWN = 99
};


constexpr int INTERFACE_BUFFER_SIZE = 1000;
constexpr int PANEL_FAMILY = 4;

struct InterfaceStruct {
  int32_t source;  // MessageSource of the current message, 0 none
  int32_t kind;    // MessageKind of the current message, 0 none
  char buffer[INTERFACE_BUFFER_SIZE];
  int32_t key;     // pending KeyCode, 0 when none
  uint8_t edited;  // the panel reported edited values to be fetched
  int32_t fieldIndex;
  RemoteRequest request;
  char leds[LED_COUNT + 1];
  int32_t contrast;
  int32_t brightness;
  // The result "E?" answers belongs to the source that sent the command: the request holds the result of
  // resultSource (SOURCE_REMOTE or SOURCE_WEB; 0 before the first remote command), parkedResult that of
  // the other one, so that a web command never changes what the remote line's "E?" answers.
  int32_t resultSource;
  int32_t parkedResult;
};
extern InterfaceStruct INTERFACE_STR;

// The seam to the three sources and the two outputs, one operation each. The front panel and the web
// mirror default to the real ones (the bus, the web exchange files); the remote line and the other
// operations above the panel are handed down by the controller at start-up (ControllerConnectLayers) and
// are stand-ins that report nothing until then. Tests put doubles here.
struct InterfaceCalls {
  int (*remotePolling)(char* dst);           // 1 a line, 0 none, other an error of the line
  int (*remoteRead)(char* text, int32_t* code, char* args, uint32_t flags);  // parse: a RemoteResult
  int (*webGet)(char* dst, int size);        // the WebRequestCode of one web request, 0 none
  int (*panelStatus)(char* dst);             // 1 a status reply frame
  int (*panelReceive)(char* dst);            // 1 an edited-values reply frame
  int (*panelSend)(const char* text);        // 1 acknowledged
  int (*webSend)(const char* text);          // the text to the web mirror
  int (*remoteInit)();                       // opens the remote line with its saved settings
  int (*remoteSend)(const char* answer);     // an answer on the remote line, with its terminators
  int (*remoteDescription)(int n, char* dst);  // line n back of the remote description ring
  int (*networkStart)();                     // the network interface set up from the settings
  int (*stop)(ControllerContext* ctx);       // a web "exit": the orderly shut-down of the modules
  int (*uploadStartUp)(ControllerContext* ctx);  // continues a firmware upload that restarted the controller
};
extern InterfaceCalls INTERFACE_CALLS;

int InterfaceGetMessage(ControllerContext* ctx, int sourceMask);
int InterfaceStatusProcess(ControllerContext* ctx);
int InterfaceReceiveProcess(ControllerContext* ctx);
int InterfaceRemoteProcess(ControllerContext* ctx);
int InterfaceSendMenu(ControllerContext* ctx, int outputMask);
int InterfaceSendLcdscreen(ControllerContext* ctx, int outputMask);
int InterfaceSendLcdvar(ControllerContext* ctx, int outputMask, int index);
int InterfaceSendLcdvars(ControllerContext* ctx, int outputMask);
int InterfaceSendNewValueId(ControllerContext* ctx, int outputMask, int id);
int InterfaceSendCommand(ControllerContext* ctx, int outputMask, char command);
int InterfaceSend(const char* text, int outputMask);
int LCDP3Send(const char* text);
int LCDAskStatus(char* buffer);
int LCDP3Receive(char* buffer);
int InterfaceClear(int outputMask);
int InterfaceSendCursor(ControllerContext* ctx, int outputMask);
int InterfaceSendLeds(int outputMask);
int InterfaceSetLed(int index, char state);
char InterfaceGetLed(int index);
int InterfaceLedsChangeModule(char state, int testMode);
int InterfaceSetParameters(int contrastChange, int brightnessChange);
int InterfaceParameters(ControllerContext* ctx, int mode);
int InterfaceInitFirstFront(ControllerContext* ctx);
int InterfaceInit(ControllerContext* ctx);
int InterfaceExit(ControllerContext* ctx);
int InterfaceSendRemote();
int InterfaceSetRemoteAnswer(const char* text, int number);
int InterfaceGetandSendRemoteMessageForRun(ControllerContext* ctx);
int InterfaceClearMessage();
int InterfaceClearRemote();
int InterfaceGetStatus();
RemoteRequest* InterfaceGetRemote();
char* InterfaceGetBuffer();
int InterfaceWhoIsSpeaking();
