// The SQL printer: a tree back to one line of text in a dialect (a line
// break inside a string literal or a quoted name is part of its value and
// stays).
//
// Keywords come out in upper case, names and function names as written with
// their quotes (the closing quote character doubled inside, so every printed
// name reads back as the same name), single spaces around binary operators
// and after commas, strings re-quoted with their prefix (verbatim bodies come
// back as written). Parentheses: every Nested node of the text, plus those
// that the dialect's binding powers (operators.hpp) require for the tree to
// read back as itself: an operand that binds more loosely than its parent,
// and a left operand that ends in a prefix operator (NOT b) that the parent's
// operator would otherwise continue. A tree parsed in the same dialect needs
// none of the added ones, so it prints back as its text; a tree built by the
// system (NOT over an OR, AND over an OR) gets them.
//
// Recursion: the printer recurses into children, but chains of infix and
// postfix operators (a + b + c ..., x::t::t ...) are followed by a loop, the
// parentheses it adds around a chain's left operand included, so the
// recursion depth is bounded by the parser's nesting limit, plus the few
// levels that qualification and the metric-filter rewrite add. The printed
// text of a parsed tree nests as deeply as the tree's text did; the levels
// that the rewrites add are the renderer's to check (render.cpp).
#pragma once

#include <string>

#include "sql/ast.hpp"
#include "sql/dialect.hpp"

namespace tarvex::sql {

void print_expression(std::string& out, const Expr& e, Dialect dialect);
std::string print_expression(const Expr& e, Dialect dialect);

}  // namespace tarvex::sql
