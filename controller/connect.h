// The wiring of the layers: the controller, the top of the house, hands each lower layer the operations
// it calls above itself (the test-mode rows to everyone, the remote line to the panel's message polling, the general menus and the run
// to the menu machine, the run to the remote language, the protocols, setups and self test to the general
// menus).
#pragma once

#include "core/context.h"

// Connects every layer; called first at start-up, and by tests that run a layer with those above it.
void ControllerConnectLayers();

// The factory reset as the operator asks for it: settings and files, then the texts of the language the
// reset settings name and the protocol list.
int ControllerFactoryReset(ControllerContext* ctx);
