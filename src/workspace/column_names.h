// The names of the transaction columns: the keys of JSON lines and the words
// of a column list ("--columns date,payee,amount", the stored choice of the
// Settings tab). Every column of the full layout has one, in its order, and
// "category" names the QIF category, which the full layout does not show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/captions.h"

namespace ledgerlift {

// The column of the QIF category, past the full layout's columns.
constexpr int kColCategory = kTransactionColumnCount;

// Every name a list may hold, in the full layout's order, then "category".
const std::vector<std::string>& ChoosableColumnNames();
// The columns of a comma-separated list of names (blanks around names are
// allowed); nullopt with error naming the first unknown, repeated or
// missing name.
std::optional<std::vector<int>> ParseColumnList(std::string_view list, std::string& error);
// The list of names of columns, comma-separated, as ParseColumnList reads it.
std::string ColumnListText(const std::vector<int>& columns);

} // namespace ledgerlift
