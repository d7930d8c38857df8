// The walk over every expression node of a tree, subqueries included, and
// the walk over the nodes of the outer query alone.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sql/ast.hpp"

namespace tarvex::sql {

// Calls step(ExprPtr&) on every node, each node after all of its children,
// children left to right, where children_of(Expr&, std::vector<ExprPtr*>&)
// appends the child slots to visit. The step may change the node or replace
// it through the slot; the nodes that a step puts in place are not visited.
// Works with an explicit stack, so deep trees do not exhaust the call stack.
template <typename Step, typename Children>
void walk_with(ExprPtr& root, Step&& step, Children&& children_of) {
  if (!root) return;
  struct Frame {
    ExprPtr* slot;
    bool expanded;
  };
  std::vector<Frame> stack;
  std::vector<ExprPtr*> children;
  stack.push_back({&root, false});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.expanded) {
      ExprPtr* slot = top.slot;
      stack.pop_back();
      step(*slot);
      continue;
    }
    top.expanded = true;
    children.clear();
    children_of(**top.slot, children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (**it) stack.push_back({*it, false});
    }
  }
}

// Every node of the tree, nested queries included.
template <typename Step>
void walk(ExprPtr& root, Step&& step) {
  walk_with(root, step, [](Expr& node, std::vector<ExprPtr*>& out) { child_slots(node, out); });
}

// The query that a node holds (IN (SELECT ..), EXISTS (..), a scalar
// subquery, a call whose argument is a query), or null. Every node kind that
// holds a query keeps it in a SelectPtr member named `query`, the call in
// `subquery`.
inline SelectPtr* nested_query(Expr& node) {
  return std::visit(
      [](auto& n) -> SelectPtr* {
        using T = std::remove_cvref_t<decltype(n)>;
        if constexpr (requires { { n.query } -> std::same_as<SelectPtr&>; }) {
          return &n.query;
        } else if constexpr (std::is_same_v<T, Function>) {
          return &n.subquery;
        } else {
          return nullptr;
        }
      },
      node.node);
}

// child_slots without the slots inside the node's nested query: a name in
// there belongs to the scope of that query's own FROM.
inline void outer_child_slots(Expr& node, std::vector<ExprPtr*>& out) {
  SelectPtr* query = nested_query(node);
  if (query == nullptr || !*query) {
    child_slots(node, out);
    return;
  }
  // Moving the pointer leaves the query where it is, so nothing else moves.
  SelectPtr body = std::move(*query);
  child_slots(node, out);
  *query = std::move(body);
}

// Every node of the outer query: like walk, but the bodies of nested queries
// are not entered (the node that holds one is still visited).
template <typename Step>
void walk_outer_query(ExprPtr& root, Step&& step) {
  walk_with(root, step, [](Expr& node, std::vector<ExprPtr*>& out) { outer_child_slots(node, out); });
}

}  // namespace tarvex::sql
