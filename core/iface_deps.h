// Operations of other modules that the operator interface calls and whose headers do not declare them yet.
// Each is declared as its module gives it; the marked weak stubs at the bottom of core/interface.cpp,
// core/menu.cpp and core/general.cpp stand in until the module itself is built. This header goes away
// when every module below has its own declaration.
#pragma once

#include <cstdint>

#include "core/context.h"
#include "core/screen.h"
#include "core/variable.h"

struct RemoteRequest;

// Parameter record (core/variable).
int VariableMake(int id, Variable* v, int type, const char* text, int min, int max, int visible, int unit,
                 const char* choices);
int VariableSetValue(Variable* v, const char* text, int value, float fvalue);
int VariableSetIntValue(Variable* v, int value);
int VariableGetIntValue(const Variable* v);
int VariableValue2String(Variable* v);
int Variable2SavedString(const Variable* v, char* line);
int VariableFromSavedString(Variable* v, const char* line);

// Screen model and panel texts (core/screen).
int LcdvarInits(Lcdvars* fields);
int LcdscreenInit(Lcdscreen* screen);
int LcdvarIsHide(const Lcdvar* field);
int LcdvarIsEditable(const Lcdvar* field);
int LcdvarIsPrintable(const Lcdvar* field);
int LcdvarVar2String(const Lcdvar* field, char* buffer);
int LcdvarName2String(const Lcdvar* field, char* buffer);
int LcdvarCommand2String(char letter, char* buffer);
int LcdvarParameters2String(int contrast, int brightness, char* buffer);
int LcdvarLeds2String(const char* leds, char* buffer);
int LcdvarPosition2Cursor(Lcdvars* fields, int position);
int LcdvarModif2String(const Lcdvar* field, char* buffer);
int LcdvarString2Lcdvars(Lcdvars* fields, const char* text);
int Lcdscreen2String(const Lcdscreen* screen, char* buffer, int line);
int LcdscreenMakeTop(Lcdscreen* screen, const char* left, const char* right);
int LcdscreenMakeBottom(Lcdscreen* screen, const char* const keys[6], const char* const message[2]);
int LcdscreenBottomCode(Lcdscreen* screen, const int keys[6], int message);
int LcdscreenMakeBox(Lcdscreen* screen, int left, int top, int right, int bottom);
int LcdscreenMakeLine(Lcdscreen* screen, int first, int last, int line, char c);

// Display texts (core/texts).
int CtrlStrInit(int language);
int GenStringInit(int language);
const char* CtrlStrGet(int id, int group);
const char* GenStringGet(int id, int group);

// Bus link (bus/link): the addressed STAT, RECEI and SEND of one slave; results as the link gives them
// (a SlaveReply for STAT and RECEI, 1 on ACK for SEND, which logs its own failure).
int P3Status(int address, char* reply);
int P3Receive(int address, char* reply, uint8_t* length);
int P3Send(int address, const char* text);
// Slave table (bus/slaves): the bus address of a slave family, 0 when it is not connected.
int SlaveGetId(int family);

// Basis module (bus/basis): the request of one letter with its values, and the last status received.
struct BasisSendRecord {
  char letter;
  int32_t values[6];
  int32_t longValue;
};
int BasisModuleP3Send(const BasisSendRecord* record);
#include "bus/basis.h"
extern BasisModuleStatus BasisModuleLastState;

// Web exchange files (core/web_exchange).
int ServerInit();
int ServerGetVestra(char* buffer, int size);
int ServerSetVestra(const char* text, const char* prefix);
int ServerSetVestraBegin();
int ServerSetVestraEnd();
int ServerSetVestraRemote(const char* text, const char* prefix);

// General rules (core/general_rules).
int GeneralTestVariable(int id);
int GeneralVariableModif(ControllerContext* ctx);

// Process core, storage, network and execution.
int SetRtc();
int USBState();
int StopAllSlaves(ControllerContext* ctx);
int CopyRunLogToUsb(ControllerContext* ctx);
int Run(ControllerContext* ctx);
int RunLogList(ControllerContext* ctx, int newProtocol);
