#pragma once

#include "shell/bridge/ItemRow.h"

// Sorts item rows in the order of a sort type (KelvraEnum::SortType);
// values outside the known orders leave the rows as they are. Text keys are
// collated once per row, so a long list costs one collation key per text.
void sortItemRows(ItemRows& rows, int sortType);
