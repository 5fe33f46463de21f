// A test mode's parameter table: building its records from the defaults and the lookup by id with the
// variants of the ids that have them.
#include "modes/common/parameters.h"

int ModeTableMake(const ModeTable* table) {
  for (int i = 0; i < table->count; ++i) {
    const ModeParameter& d = table->defaults[i];
    VariableMake(d.id, &table->records[i], d.type, d.text, d.min, d.max, d.visible, d.unit, d.choices);
    VariableSetRemote(&table->records[i], d.remote);
  }
  return 1;
}

namespace {

// The table position of an id in a variant; -1 outside the table.
int PositionOf(const ModeTable* table, int32_t id, int variant) {
  if (id < table->firstId || id >= table->firstId + table->ids) return -1;
  int position = id - table->firstId;
  if (table->positionOfId != nullptr) position = table->positionOfId[position];
  if (const ModeVariants* v = table->variants) {
    const int32_t variantEnd = v->variantFirstId + v->variantIds;
    if (id >= v->variantFirstId && id < variantEnd) {
      if (variant < 0 || variant >= v->variants) variant = 0;
      position = (v->variantFirstId - table->firstId) + variant * v->variantIds + (id - v->variantFirstId);
    } else if (id >= variantEnd) {
      position += (v->variants - 1) * v->variantIds;
    }
  }
  return position < table->count ? position : -1;
}

}  // namespace

int ModeTableCurrentVariant(const ModeTable* table) {
  const ModeVariants* v = table->variants;
  if (v == nullptr) return 0;
  const int at = PositionOf(table, v->selector, 0);
  if (at < 0) return 0;
  const int position = VariableGetPositionInList(&table->records[at], nullptr);
  return position >= 0 && position < v->positions ? v->variantOf[position] : 0;
}

Variable* ModeTableVariant(const ModeTable* table, int32_t id, int variant) {
  const int at = PositionOf(table, id, variant);
  return at < 0 ? nullptr : &table->records[at];
}

Variable* ModeTableVariable(const ModeTable* table, int32_t id) {
  return ModeTableVariant(table, id, ModeTableCurrentVariant(table));
}
