// The SQL printer: a tree back to one line of text (a line break inside a
// string literal or a quoted name is part of its value and stays).
//
// Keywords come out in upper case, names and function names as written with
// their quotes (the closing quote character doubled inside, so every printed
// name reads back as the same name), single spaces around binary operators
// and after commas, parentheses exactly where the tree holds a Nested node,
// strings re-quoted with their prefix (strings with backslash escapes come
// back as written). One addition: an operand of AND whose top is OR or XOR is
// printed in parentheses, so a condition that the system builds by joining
// filters keeps its meaning.
//
// Recursion: the printer recurses into children, but chains of infix and
// postfix operators (a + b + c ..., x::t::t ...) are followed by a loop, so
// the recursion depth is bounded by the parser's nesting limit, plus the few
// levels that qualification and the metric-filter rewrite add.
#pragma once

#include <string>

#include "sql/ast.hpp"

namespace tarvex::sql {

void print_expression(std::string& out, const Expr& e);
std::string print_expression(const Expr& e);

}  // namespace tarvex::sql
