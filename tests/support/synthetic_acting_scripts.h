#pragma once
// The synthetic game's scripts that act from inside a caller: the dialogues
// whose line or condition scripts start a dialogue, open a screen or wait
// (SyntheticGameVariant::actingDialogues), and the save menu's price script,
// which opens a screen (SyntheticGameVariant::priceOpensScreen). The
// constants they use are SyntheticGame's.

#include <cstdint>
#include <vector>

#include "tests/support/global_writer.h"

namespace zalvern::testing {

// The IAM/DIALOG archive `archive` (its dialogue 0 first) with the acting
// dialogues after it.
std::vector<uint8_t> withActingDialogues(std::vector<uint8_t> const& archive);

// Adds the price script of kind kPriceScriptKind to the global tables and
// makes kPriceVariable the variable the price is read from.
void addPriceScript(GlobalLayout& layout);

}  // namespace zalvern::testing
