// The walk over every expression node of a tree, subqueries included.
#pragma once

#include <utility>
#include <vector>

#include "sql/ast.hpp"

namespace tarvex::sql {

// Calls step(ExprPtr&) on every node, each node after all of its children,
// children left to right. The step may change the node or replace it through
// the slot; the nodes that a step puts in place are not visited. Works with an
// explicit stack, so deep trees do not exhaust the call stack.
template <typename Step>
void walk(ExprPtr& root, Step&& step) {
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
    child_slots(**top.slot, children);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (**it) stack.push_back({*it, false});
    }
  }
}

}  // namespace tarvex::sql
