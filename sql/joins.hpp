// The joins of nested queries: the words before JOIN, the kind they make,
// whether ON or USING follows, and the dialects that have them. The parser
// reads these rows and the printer writes their words, so a join is added in
// one place. A word of any row is never read as a table's alias.
#pragma once

#include <array>
#include <string_view>

#include "sql/ast.hpp"
#include "sql/dialect.hpp"

namespace tarvex::sql {

struct JoinForm {
  JoinKind kind;
  std::array<std::string_view, 2> words;  // before JOIN (and OUTER); unused ones empty
  bool condition;                         // ON or USING follows
  bool outer;                             // OUTER may follow the words
  bool natural;                           // NATURAL may come first, in place of the condition
  Dialects dialects;
};

inline constexpr JoinForm kJoinForms[] = {
    {JoinKind::Plain, {}, true, false, true, kEvery},
    {JoinKind::Inner, {"INNER"}, true, false, true, kEvery},
    {JoinKind::Left, {"LEFT"}, true, true, true, kEvery},
    {JoinKind::Right, {"RIGHT"}, true, true, true, kEvery},
    {JoinKind::Full, {"FULL"}, true, true, true, kEvery},
    {JoinKind::Cross, {"CROSS"}, false, false, false, kEvery},
    {JoinKind::Semi, {"SEMI"}, true, false, false, kDuck | kDbx},
    {JoinKind::Anti, {"ANTI"}, true, false, false, kDuck | kDbx},
    {JoinKind::LeftSemi, {"LEFT", "SEMI"}, true, false, false, kDbx},
    {JoinKind::LeftAnti, {"LEFT", "ANTI"}, true, false, false, kDbx},
    {JoinKind::Asof, {"ASOF"}, true, false, false, kDuck},
    {JoinKind::AsofLeft, {"ASOF", "LEFT"}, true, false, false, kDuck},
    {JoinKind::Positional, {"POSITIONAL"}, false, false, false, kDuck},
};

// The dialects that have NATURAL joins (T-SQL has none).
inline constexpr Dialects kNaturalJoins = kDuck | kPg | kDbx | kSnow;

// Every kind has exactly one row, at the place of its value.
constexpr bool join_rows_in_order() {
  std::size_t i = 0;
  for (const JoinForm& form : kJoinForms) {
    if (static_cast<std::size_t>(form.kind) != i++) return false;
  }
  return i == static_cast<std::size_t>(JoinKind::Positional) + 1;
}
static_assert(join_rows_in_order(), "a join kind without its row in kJoinForms");

inline const JoinForm& join_form(JoinKind kind) {
  return kJoinForms[static_cast<std::size_t>(kind)];
}

}  // namespace tarvex::sql
