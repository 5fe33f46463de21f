// The codes of the operator interface that every layer names: the numbers of the general menus, the
// pop-up codes and the top-line items and messages. A test mode's menus are mode x 100 + k and stay with
// the mode (TestModeFirstMenu); the codes here are the general owner's and the menu machine's.
#pragma once

#include <cstdint>

// MenuNumber of the general owner (menu / 100 == 0).
enum MenuCode : int32_t {
  MENU_NONE = 0,              // no menu: a soft key without a target, the context before start-up
  MENU_TEST = 1,              // "Test": the test-mode selection, the main menu of the general owner
  MENU_SETUP_EDITOR = 2,      // "Setup Editor Main"
  MENU_SETUP_ADD = 3,         // "Add a new test setup"
  MENU_POWER = 4,             // "Power"
  MENU_POWER_ON_OFF = 5,      // "Power On/Off"
  MENU_EUT_CONTROL = 6,       // "EUT-Control"
  MENU_PROTOCOL = 7,          // "Protocol"
  MENU_REMOTE_CONTROL = 8,    // "Remote Control": the remote port settings
  MENU_UTILITY = 9,           // "Utility"
  MENU_SETUP_LIST = 10,       // "Test Setups"
  MENU_UPGRADE = 11,          // "Upgrade Firmware": the controller's own update from a PC
  MENU_ETHERNET = 12,         // "Ethernet utility"
  MENU_SERVICE_PASSWORD = 13, // "VSKL Access": the access number
  MENU_SERVICE_ACCESS = 14,   // "VSKL Access": the service actions
  MENU_SERVICE_VALUES = 15,   // "VSKL Parameters"
  MENU_SERVICE = 16,          // "Service Menu"
  MENU_WELCOME = 17,          // the welcome screen of the start-up
  MENU_REMOTE = 18,           // "Remote Mode": the screen while the remote line has the unit
  MENU_UPLOAD_USB = 19,       // "Upload Firmware from USB"
  MENU_DEVICES = 20,          // "Connected devices"
  MENU_FIRMWARE = 21,         // "Update Firmware to:"
  MENU_FIRMWARE_RESTORE = 22, // "Restore to old Firmware"
  MENU_SEQUENCE_LIST = 23,    // "Sequence Setups"
  MENU_SEQUENCE_ADD = 24,     // "Add a new Sequence Setup"
  MENU_SEQUENCE_RUN = 25,     // "Run Sequence"
  MENU_SEQUENCE_EDIT = 26,    // "Edit Sequence"
  MENU_SEQUENCE_NEXT = 27,    // "Choose Next Test"
  MENU_SEQUENCE_SETUPS = 28,  // "Choose Next Test": the setup list of a step
  MENU_SEQUENCE_SAVE = 29,    // "Save Sequence As..."
  MENU_UPLOAD_FTP = 31,       // "Upload Firmware from FTP Server"
  MENU_PROTOCOL_SETTINGS = 32,// "Protocol Settings"
  MENU_PROTOCOL_HEADER = 33,  // "Protocol Header"
};

// PopupCode, the low byte of Lcdscreen.popup (the high byte holds a reason or a sub-state).
enum PopupCode : int32_t {
  POPUP_NONE = 0,
  POPUP_LOAD_DEFAULTS = 1,         // load the default values? (Yes, No)
  POPUP_NO_USB = 2,                // no USB stick
  POPUP_TOO_MANY_SETUPS = 3,       // the setup list is full
  POPUP_TEST_COMPLETED = 4,
  POPUP_TEST_ABORTED = 5,
  POPUP_DELETE_SETUP = 6,          // delete a test setup? (warning text)
  POPUP_VERIFYING = 7,             // values being verified (wait)
  POPUP_BAD_VALUES = 8,
  POPUP_OVERCURRENT = 9,           // I-Power overcurrent
  POPUP_OVERWRITE_SETUP = 10,      // a setup of that name exists (warning text)
  POPUP_SET_VARIAC = 11,           // set the variac? (Yes, No)
  POPUP_VS7_STARTING = 12,         // VS7 auto start (wait)
  POPUP_VS7_NO_ANSWER = 13,
  POPUP_NO_POWER_INPUT = 14,
  POPUP_HV_DISCHARGE = 15,         // wait
  POPUP_SHUTTING_DOWN = 16,
  POPUP_COPYING_TO_USB = 17,       // wait
  POPUP_COPY_FAILED = 18,
  POPUP_POWER_STATUS_FAULT = 19,   // hardware power status
  POPUP_VARIAC_FREQUENCY = 20,     // variac input frequency out of range
  POPUP_VARIAC_VOLTAGE = 21,       // variac input voltage too low
  POPUP_NO_VARIAC_INPUT = 22,
  POPUP_POWER_NOT_ZERO = 23,       // an EUT input must be at 0 V
  POPUP_FREQUENCY_CHANGED = 24,
  POPUP_INVERT_L_N = 25,           // neutral above 50 V while L-N is lower
  POPUP_VS7_DC_JUMPERS = 26,       // the VS7 DC-mode jumper notice
  POPUP_EMERGENCY_STOP = 27,
  POPUP_INPUT_ABOVE_330V = 28,
  POPUP_FACTORY_RESET = 29,        // load the factory configuration? (Yes, No)
  POPUP_OVERWRITE_SEQUENCE = 30,
  POPUP_DELETE_SEQUENCE = 31,
  POPUP_REMOVE_STEP = 32,
  POPUP_NO_VALID_PARAMETER = 33,
  POPUP_NEGATIVE_DC = 34,          // negative DC on input 1
  POPUP_SETUP_MISSING = 35,        // a setup of the sequence is missing
  POPUP_LOADING_SEQUENCE = 36,     // wait
  POPUP_LOADING_SETUP = 37,        // wait
  POPUP_SEQUENCE_EMPTY = 38,
  POPUP_MEMORY_FULL = 39,
  POPUP_SAVE_CHANGES = 40,         // save the changed sequence?
  POPUP_EXTENSION_MISSING = 41,    // the module of a setup's test mode is missing
  POPUP_DC_ON_INPUT_2 = 42,
  POPUP_EUT_OVERCURRENT = 43,
  POPUP_DC_TOO_HIGH = 44,          // DC above 110 V on input 1
  POPUP_DC_REDUCE = 45,            // the same, with the request to reduce it
  POPUP_DELETING = 46,             // protocols being deleted (wait)
  POPUP_DELETE_PROTOCOLS = 47,     // delete all protocols? (Yes, No)
  POPUP_HEADER_COPY_FAILED = 48,
  POPUP_HEADER_COPY_DONE = 49,
  POPUP_HEADER_COPYING = 50,       // wait
  POPUP_DISK_SPACE = 51,           // not enough disk space for the protocol
  POPUP_FREQUENCY_TOO_HIGH = 52,
  POPUP_CATALOGUE_LAST = 52,       // codes 1 to 52 are the fixed catalogue
  POPUP_UPDATE = 253,              // controller firmware update; sub-state 1 ask, 2 loading, 3 failed
  POPUP_EUT_FAILED = 254,          // reason in the high byte
  POPUP_MALFUNCTION = 255,         // generator malfunction, reason in the high byte
};

// TopLineMessage: the items of the top-line rotation (1 to 6) and the three-second messages (8 to 21).
// While a message is shown, TOP_SHOWN is added to its code.
enum TopLineMessage : int32_t {
  TOP_NONE = 0,
  TOP_ITEM_EUT = 1,              // EUT voltage and current
  TOP_ITEM_PWR1 = 2,             // input 1 voltage and frequency
  TOP_ITEM_PWR2 = 3,             // input 2 voltage and frequency
  TOP_ITEM_CLOCK = 4,            // date and time
  TOP_ITEM_ENVIRONMENT = 5,      // temperature, humidity, pressure
  TOP_ITEM_USB = 6,              // USB stick connected or not
  TOP_POWER_INPUT_FAULT = 8,
  TOP_NOT_IN_MODE = 9,
  TOP_AUTO_CORRECTION = 10,
  TOP_NOT_CONNECTED = 11,
  TOP_REMOTE_ERROR = 12,
  TOP_SETUP_LOAD_ERROR = 13,
  TOP_TEST_FAILED = 14,
  TOP_TEST_ABORTED = 15,
  TOP_EMERGENCY_STOP = 16,
  TOP_MALFUNCTION = 17,
  TOP_POWER_SET_DONE = 18,
  TOP_TEST_COMPLETED = 19,
  TOP_SLAVE_NOT_FOUND = 20,
  TOP_POWER_INPUT_FAULT_TOO = 21,  // a second code with the text of TOP_POWER_INPUT_FAULT
  TOP_SHOWN = 1000,
};

// LedIndex: the front panel's LEDs, in the order of its LED string.
enum LedIndex {
  LED_ON = 0, LED_DIPS, LED_SURGE, LED_ESD, LED_EFT, LED_PWR1, LED_TRIG, LED_VARIATION, LED_PWR2, LED_N, LED_PE,
  LED_L, LED_HV, LED_BEEPER, LED_LINE, LED_MF, LED_CM
};
constexpr int LED_COUNT = 17;

// TestMode: the eight test modes by number (the rows of the test-mode table, in this order).
enum TestMode : int {
  TEST_MODE_EFT = 1, TEST_MODE_ESD, TEST_MODE_SURGE, TEST_MODE_DIP_AC, TEST_MODE_DIP_DC, TEST_MODE_VARIATION,
  TEST_MODE_MF, TEST_MODE_CM
};
