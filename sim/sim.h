// The instrument simulator.
#pragma once
