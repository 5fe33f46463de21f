// A test mode's parameter table, written once for every mode: the defaults of its records as a constant
// table, the building of the records from it (value, range, list, unit and remote code), and the lookup by
// id, in which a block of ids kept in variants (the ramp start and stop of each ramp kind) answers with the
// variant that a choice parameter selects at that moment. A mode fills a ModeTable with its own records and
// defaults; the settings file and the setup lines then reach the records through the mode's lookup.
#pragma once

#include <cstdint>

#include "core/variable.h"

// A record's visibility in a table of defaults, and the choices of an on/off record.
constexpr int32_t SHOWN = 1;
constexpr int32_t HIDDEN = 0;
constexpr const char* ON_OFF = "on\toff";

// The default of one record: what VariableMake takes, and the remote code.
struct ModeParameter {
  int32_t id;
  int32_t type;         // VariableType
  const char* text;     // default text; null: the first list entry, or the minimum
  int32_t min;
  int32_t max;
  int32_t visible;
  int32_t unit;         // UnitCode
  const char* choices;  // TAB-separated list, or null
  int32_t remote;       // RemoteCommandCode, 0 when none
};

// Ids in variants: ids variantFirstId to variantFirstId + variantIds - 1 have one record per variant,
// stored in place of those ids, variant after variant; the ids behind them follow the last variant. The
// position of the choice record `selector` picks the variant through `variantOf` (indexed by that
// position; a position outside it picks variant 0).
struct ModeVariants {
  int32_t selector;
  int32_t variantFirstId;
  int variantIds;
  int variants;
  const int8_t* variantOf;
  int positions;
};

struct ModeTable {
  Variable* records;
  const ModeParameter* defaults;
  int count;       // records (and defaults) in table order
  int32_t firstId; // the mode's first id: mode x 100 + 1
  int ids;         // ids firstId to firstId + ids - 1
  const ModeVariants* variants;  // null: one record per id
  // A table stored in an order of its own (without variants): the table position of each id, indexed by
  // id - firstId; null: ids in table order.
  const int8_t* positionOfId = nullptr;
};

// Builds every record from its default; 1.
int ModeTableMake(const ModeTable* table);
// The record of an id (the current variant for an id in variants), or null outside the table's ids.
Variable* ModeTableVariable(const ModeTable* table, int32_t id);
// The record of a given variant of an id in variants (any other id: as ModeTableVariable).
Variable* ModeTableVariant(const ModeTable* table, int32_t id, int variant);
// The variant the selector picks now (0 without variants).
int ModeTableCurrentVariant(const ModeTable* table);
