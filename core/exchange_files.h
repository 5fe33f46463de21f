// The files in "/var/tmp/" through which the controller and the web program meet, and their limits:
// the one description both programs build on.
#pragma once

constexpr const char* EXCHANGE_ACTION = "/var/tmp/vestra.action";          // requests, each ended by "NEXT_COM"
constexpr const char* EXCHANGE_ACTION_TMP = "/var/tmp/vestra.action.tmp";  // a batch the controller took over
constexpr const char* EXCHANGE_FOLLOW = "/var/tmp/vestra.follow";          // a long request being assembled
constexpr const char* EXCHANGE_SEND = "/var/tmp/vestra.send";              // the mirrored screen
constexpr const char* EXCHANGE_CTRLTMP = "/var/tmp/vestra.ctrltmp";        // a screen update being written
constexpr const char* EXCHANGE_REMOTE = "/var/tmp/vestra.remote";          // remote answers
constexpr const char* EXCHANGE_IDENTITY = "/var/tmp/identity";

// The files are RAM on the board: past this size nothing more is added to them.
constexpr long EXCHANGE_FILE_MAX = 50000;
