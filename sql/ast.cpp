#include "sql/ast.hpp"

#include <concepts>
#include <type_traits>

#include "core/invariant.hpp"

namespace tarvex::sql {

namespace {

template <typename Slot>
struct SlotCollector {
  std::vector<Slot*>& out;

  template <typename P>
  void add(P& p) {
    out.push_back(&p);
  }
  template <typename V>
  void add_all(V& items) {
    for (auto& item : items) out.push_back(&item);
  }
  template <typename V>
  void add_order(V& items) {
    for (auto& item : items) out.push_back(&item.expr);
  }
  template <typename S>
  void add_select(S& q) {
    add(q.top);
    for (auto& item : q.items) add(item.expr);
    for (auto& from : q.from) {
      add(from.table.subquery);
      for (auto& join : from.joins) {
        add(join.table.subquery);
        add(join.on);
      }
    }
    add(q.where);
    add_all(q.group_by);
    add(q.having);
    add_order(q.order_by);
    add(q.limit);
    add(q.offset);
  }
  template <typename S>
  void add_query(S& q) {
    if (q) add_select(*q);
  }

};

template <typename Slot, typename E>
void collect(E& node, std::vector<Slot*>& out) {
  SlotCollector<Slot> c{out};
  std::visit(
      [&c](auto& n) {
        using T = std::remove_cvref_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Interval>) {
          c.add(n.value);
        } else if constexpr (std::is_same_v<T, Unary>) {
          c.add(n.operand);
        } else if constexpr (std::is_same_v<T, Binary> || std::is_same_v<T, IsDistinctFrom>) {
          c.add(n.left);
          c.add(n.right);
        } else if constexpr (std::is_same_v<T, IsCheck>) {
          c.add(n.operand);
        } else if constexpr (std::is_same_v<T, Between>) {
          c.add(n.operand);
          c.add(n.low);
          c.add(n.high);
        } else if constexpr (std::is_same_v<T, InList>) {
          c.add(n.operand);
          c.add_all(n.items);
        } else if constexpr (std::is_same_v<T, InSubquery>) {
          c.add(n.operand);
          c.add_query(n.query);
        } else if constexpr (std::is_same_v<T, Like>) {
          c.add(n.operand);
          c.add(n.pattern);
          c.add(n.escape);
        } else if constexpr (std::is_same_v<T, Case>) {
          c.add(n.operand);
          for (auto& b : n.branches) {
            c.add(b.when);
            c.add(b.then);
          }
          c.add(n.otherwise);
        } else if constexpr (std::is_same_v<T, Cast> || std::is_same_v<T, Extract> || std::is_same_v<T, Nested>) {
          if constexpr (std::is_same_v<T, Nested>) {
            c.add(n.inner);
          } else {
            c.add(n.operand);
          }
        } else if constexpr (std::is_same_v<T, Exists> || std::is_same_v<T, Subquery>) {
          c.add_query(n.query);
        } else if constexpr (std::is_same_v<T, Tuple>) {
          c.add_all(n.items);
        } else if constexpr (std::is_same_v<T, Subscript>) {
          c.add(n.operand);
          c.add(n.index);
        } else if constexpr (std::is_same_v<T, AtTimeZone>) {
          c.add(n.operand);
          c.add(n.zone);
        } else if constexpr (std::is_same_v<T, Function>) {
          for (auto& a : n.args) c.add(a.value);
          c.add_order(n.order_by);
          c.add_query(n.subquery);
          if (n.within_group) c.add_order(*n.within_group);
          c.add(n.filter);
          if (n.over && n.over->spec) {
            auto& spec = *n.over->spec;
            c.add_all(spec.partition_by);
            c.add_order(spec.order_by);
            if (spec.frame) {
              c.add(spec.frame->start.offset);
              if (spec.frame->end) c.add(spec.frame->end->offset);
            }
          }
        }
      },
      node.node);
}

// Node kinds that never hold a child.
bool is_leaf(const Expr& e) {
  return std::visit(
      [](const auto& n) {
        using T = std::remove_cvref_t<decltype(n)>;
        return std::is_same_v<T, Identifier> || std::is_same_v<T, CompoundIdentifier> ||
               std::is_same_v<T, Wildcard> || std::is_same_v<T, NumberLit> || std::is_same_v<T, StringLit> ||
               std::is_same_v<T, BoolLit> || std::is_same_v<T, NullLit> || std::is_same_v<T, TypedString>;
      },
      e.node);
}

ExprPtr shallow_copy(const Expr& e) { return ExprPtr(new Expr(Node(e.node))); }

}  // namespace

void child_slots(Expr& node, std::vector<ExprPtr*>& out) { collect<ExprPtr>(node, out); }
void child_slots(const Expr& node, std::vector<const ExprPtr*>& out) { collect<const ExprPtr>(node, out); }

void ExprPtr::reset() {
  Expr* root = std::exchange(p_, nullptr);
  if (root == nullptr) return;
  if (is_leaf(*root)) {
    delete root;
    return;
  }
  // Children are detached before their parent is deleted, so deleting a node
  // never recurses, whatever the depth of the tree.
  std::vector<ExprPtr*> slots;
  std::vector<Expr*> pending{root};
  while (!pending.empty()) {
    Expr* e = pending.back();
    pending.pop_back();
    slots.clear();
    child_slots(*e, slots);
    for (ExprPtr* s : slots) {
      if (*s) pending.push_back(s->release());
    }
    delete e;
  }
}

SelectPtr::SelectPtr(const SelectPtr& o) : p_(o.p_ ? std::make_unique<Select>(*o.p_) : nullptr) {}
SelectPtr& SelectPtr::operator=(const SelectPtr& o) {
  if (this != &o) p_ = o.p_ ? std::make_unique<Select>(*o.p_) : nullptr;
  return *this;
}
SelectPtr::SelectPtr(SelectPtr&&) noexcept = default;
SelectPtr& SelectPtr::operator=(SelectPtr&&) noexcept = default;
SelectPtr::~SelectPtr() = default;

bool operator==(const SelectPtr& a, const SelectPtr& b) {
  if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
  return *a.p_ == *b.p_;
}

ExprPtr clone(const Expr& e) {
  ExprPtr root = shallow_copy(e);
  std::vector<std::pair<const Expr*, Expr*>> pending{{&e, root.get()}};
  std::vector<const ExprPtr*> from;
  std::vector<ExprPtr*> to;
  while (!pending.empty()) {
    auto [src, dst] = pending.back();
    pending.pop_back();
    from.clear();
    to.clear();
    child_slots(*src, from);
    child_slots(*dst, to);
    require(from.size() == to.size(), "a copied node has the shape of its original");
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (!*from[i]) continue;
      *to[i] = shallow_copy(**from[i]);
      pending.emplace_back(from[i]->get(), to[i]->get());
    }
  }
  return root;
}

bool same_tree(const Expr& a, const Expr& b) {
  std::vector<std::pair<const Expr*, const Expr*>> pending{{&a, &b}};
  std::vector<const ExprPtr*> left;
  std::vector<const ExprPtr*> right;
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    // Node equality compares each node's own data and which children exist.
    if (!(x->node == y->node)) return false;
    left.clear();
    right.clear();
    child_slots(*x, left);
    child_slots(*y, right);
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (*left[i]) pending.emplace_back(left[i]->get(), right[i]->get());
    }
  }
  return true;
}

}  // namespace tarvex::sql
