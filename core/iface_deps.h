// The modules the operator interface calls.
#pragma once

#include <cstdint>

#include "bus/basis.h"
#include "bus/link.h"
#include "bus/slaves.h"
#include "core/context.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/serial.h"
#include "core/storage.h"
#include "texts/texts.h"
#include "core/tools.h"
#include "core/variable.h"
#include "core/web_exchange.h"

#include "general/report.h"
#include "general/rules.h"
#include "execution/protocol.h"
#include "execution/run.h"
