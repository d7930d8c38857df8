// The walks over the expression nodes of a tree: every node, nested queries
// included, or told where scopes begin and end, so that a rewrite can stay
// in the outer query or keep lambda parameters apart from columns.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/ascii.hpp"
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

// The same walk, told where scopes begin and end. Before the walk goes into a
// child that stands in another scope than its parent (SlotScope::NestedQuery:
// an expression of a subquery; SlotScope::LambdaBody: the body of a Lambda),
// it calls enter(parent, scope): true goes in, false skips that child and
// everything under it. After a child that it went into, it calls
// leave(parent, scope). Calls nest like the scopes: each enter is matched by
// its leave before the parent's own step.
//
// A lambda parameter is never a column: a step that rewrites names keeps the
// parameters of the lambdas it is inside (see LambdaNames).
//
// `children(Expr&, std::vector<ChildSlot>&)` lists a node's child slots; a
// caller may leave some out (a date part that is not a column). walk_scoped
// without it lists them all.
template <typename Step, typename Children, typename Enter, typename Leave>
void walk_scoped_with(ExprPtr& root, Step&& step, Children&& children_of, Enter&& enter, Leave&& leave) {
  if (!root) return;
  enum class Kind : std::uint8_t { Visit, Expanded, Entering, Leaving };
  struct Frame {
    Kind kind;
    ExprPtr* slot;    // Visit, Expanded
    Expr* parent;     // Entering, Leaving
    SlotScope scope;  // Entering, Leaving
  };
  std::vector<Frame> stack;
  std::vector<ChildSlot> children;
  stack.push_back({Kind::Visit, &root, nullptr, SlotScope::Same});
  while (!stack.empty()) {
    Frame top = stack.back();
    stack.pop_back();
    switch (top.kind) {
      case Kind::Expanded: step(*top.slot); break;
      case Kind::Entering:
        if (!enter(*top.parent, top.scope)) {
          stack.pop_back();  // the child
          stack.pop_back();  // its leave
        }
        break;
      case Kind::Leaving: leave(*top.parent, top.scope); break;
      case Kind::Visit: {
        stack.push_back({Kind::Expanded, top.slot, nullptr, SlotScope::Same});
        Expr* parent = top.slot->get();
        children.clear();
        children_of(*parent, children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
          if (!*it->slot) continue;
          if (it->scope == SlotScope::Same) {
            stack.push_back({Kind::Visit, it->slot, nullptr, SlotScope::Same});
          } else {
            stack.push_back({Kind::Leaving, nullptr, parent, it->scope});
            stack.push_back({Kind::Visit, it->slot, nullptr, SlotScope::Same});
            stack.push_back({Kind::Entering, nullptr, parent, it->scope});
          }
        }
        break;
      }
    }
  }
}

template <typename Step, typename Enter, typename Leave>
void walk_scoped(ExprPtr& root, Step&& step, Enter&& enter, Leave&& leave) {
  walk_scoped_with(
      root, step, [](Expr& node, std::vector<ChildSlot>& out) { child_slots(node, out); }, enter, leave);
}

// Every node of the outer query: the bodies of nested queries are not entered
// (the node that holds one is still visited). A name in there belongs to the
// scope of that query's own FROM, and its aggregates are not the outer ones.
template <typename Step>
void walk_outer_query(ExprPtr& root, Step&& step) {
  walk_scoped(
      root, step, [](const Expr&, SlotScope scope) { return scope != SlotScope::NestedQuery; },
      [](const Expr&, SlotScope) {});
}

// The parameter names of the lambdas that a scoped walk is inside.
class LambdaNames {
 public:
  // For walk_scoped's enter and leave.
  bool enter(const Expr& parent, SlotScope scope) {
    if (scope == SlotScope::LambdaBody) lambdas_.push_back(parent.as<Lambda>());
    return true;
  }
  void leave(const Expr&, SlotScope scope) {
    if (scope == SlotScope::LambdaBody) lambdas_.pop_back();
  }

  // Whether the name is a parameter of an enclosing lambda. Engines compare
  // unquoted names without case, so the comparison ignores ASCII case: a
  // name that may be the parameter is never taken for a column.
  bool binds(const Ident& name) const {
    for (const Lambda* lambda : lambdas_) {
      for (const LambdaParam& param : lambda->params) {
        if (same_name(param.name.value, name.value)) return true;
      }
    }
    return false;
  }

 private:
  static bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
  }

  std::vector<const Lambda*> lambdas_;
};

}  // namespace tarvex::sql
