#include "sql/ast.hpp"

#include <type_traits>

namespace tarvex::sql {

namespace {

template <typename T>
struct is_vector : std::false_type {};
template <typename T>
struct is_vector<std::vector<T>> : std::true_type {};
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

// A struct that lists its fields (and so may hold children).
template <typename T>
concept Zipped = requires(T& t) {
  T::zip(std::declval<int&>(), t, t);
};

template <typename T>
constexpr bool is_leaf_kind = !Zipped<T>;

// Collects the child slots of one node with their scope. Nested structs are
// followed by plain recursion: their nesting is fixed by the types, and every
// ExprPtr ends it.
template <typename Slot>
struct SlotCollector {
  std::vector<Slot>& out;
  SlotScope scope = SlotScope::Same;

  template <typename X, typename Y>
  void operator()(X& x, Y&) {
    using T = std::remove_const_t<X>;
    if constexpr (std::is_same_v<T, ExprPtr>) {
      if constexpr (std::is_same_v<Slot, ChildSlot>) {
        out.push_back(ChildSlot{&x, scope});
      } else {
        out.push_back(&x);
      }
    } else if constexpr (std::is_same_v<T, SelectPtr>) {
      if (!x) return;
      SlotScope outer = std::exchange(scope, SlotScope::NestedQuery);
      Select::zip(*this, *x, *x);
      scope = outer;
    } else if constexpr (is_vector<T>::value) {
      if constexpr (Zipped<typename T::value_type> || std::is_same_v<typename T::value_type, ExprPtr> ||
                    is_vector<typename T::value_type>::value) {
        for (auto& item : x) (*this)(item, item);
      }
    } else if constexpr (is_optional<T>::value) {
      // An optional list (WITHIN GROUP's ORDER BY) holds children as much as
      // an optional clause does.
      if (x) (*this)(*x, *x);
    } else if constexpr (Zipped<T>) {
      T::zip(*this, x, x);
    }
  }
};

template <typename Slot, typename E>
void collect(E& node, std::vector<Slot>& out) {
  std::visit(
      [&out](auto& n) {
        using T = std::remove_const_t<std::remove_reference_t<decltype(n)>>;
        if constexpr (std::is_same_v<T, Lambda> && std::is_same_v<Slot, ChildSlot>) {
          out.push_back(ChildSlot{&n.body, SlotScope::LambdaBody});
        } else if constexpr (Zipped<T>) {
          SlotCollector<Slot> c{out};
          T::zip(c, n, n);
        }
      },
      node.node);
}

bool is_leaf(const Expr& e) {
  return std::visit([](const auto& n) { return is_leaf_kind<std::remove_cvref_t<decltype(n)>>; }, e.node);
}

// Copies a node's own data; its child slots stay empty and are reported as
// (original child, slot of the copy) pairs for the caller's loop to fill.
struct Shell {
  std::vector<std::pair<const Expr*, ExprPtr*>>& pending;

  template <typename T>
  void operator()(T& dst, const T& src) {
    if constexpr (std::is_same_v<T, ExprPtr>) {
      if (src) pending.emplace_back(src.get(), &dst);
    } else if constexpr (std::is_same_v<T, SelectPtr>) {
      if (!src) return;
      dst = std::make_unique<Select>();
      Select::zip(*this, *dst, *src);
    } else if constexpr (is_vector<T>::value) {
      dst.resize(src.size());
      for (std::size_t i = 0; i < src.size(); ++i) (*this)(dst[i], src[i]);
    } else if constexpr (is_optional<T>::value) {
      if (!src) return;
      dst.emplace();
      (*this)(*dst, *src);
    } else if constexpr (Zipped<T>) {
      T::zip(*this, dst, src);
    } else {
      dst = src;
    }
  }
};

ExprPtr shell_of(const Expr& e, std::vector<std::pair<const Expr*, ExprPtr*>>& pending) {
  return std::visit(
      [&pending](const auto& src) {
        using T = std::remove_cvref_t<decltype(src)>;
        if constexpr (is_leaf_kind<T>) {
          return ExprPtr(new Expr(Node(std::in_place_type<T>, src)));
        } else {
          ExprPtr copy(new Expr(std::in_place_type<T>));
          Shell shell{pending};
          T::zip(shell, std::get<T>(copy->node), src);
          return copy;
        }
      },
      e.node);
}

// Compares two nodes' own data and pairs up their children.
struct Compare {
  std::vector<std::pair<const Expr*, const Expr*>>& pending;
  bool same = true;

  template <typename T>
  void operator()(const T& a, const T& b) {
    if (!same) return;
    if constexpr (std::is_same_v<T, ExprPtr>) {
      if (static_cast<bool>(a) != static_cast<bool>(b)) {
        same = false;
      } else if (a) {
        pending.emplace_back(a.get(), b.get());
      }
    } else if constexpr (std::is_same_v<T, SelectPtr>) {
      if (static_cast<bool>(a) != static_cast<bool>(b)) {
        same = false;
      } else if (a) {
        Select::zip(*this, *a, *b);
      }
    } else if constexpr (is_vector<T>::value) {
      if (a.size() != b.size()) {
        same = false;
        return;
      }
      for (std::size_t i = 0; i < a.size() && same; ++i) (*this)(a[i], b[i]);
    } else if constexpr (is_optional<T>::value) {
      if (a.has_value() != b.has_value()) {
        same = false;
      } else if (a) {
        (*this)(*a, *b);
      }
    } else if constexpr (Zipped<T>) {
      T::zip(*this, a, b);
    } else {
      same = a == b;
    }
  }
};

}  // namespace

void child_slots(Expr& node, std::vector<ExprPtr*>& out) {
  collect<ExprPtr*>(node, out);
}
void child_slots(const Expr& node, std::vector<const ExprPtr*>& out) {
  collect<const ExprPtr*>(node, out);
}
void child_slots(Expr& node, std::vector<ChildSlot>& out) {
  collect<ChildSlot>(node, out);
}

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

ExprPtr clone(const Expr& e) {
  std::vector<std::pair<const Expr*, ExprPtr*>> pending;
  ExprPtr root = shell_of(e, pending);
  while (!pending.empty()) {
    auto [src, slot] = pending.back();
    pending.pop_back();
    // The slot lives in a node that is already in place and never moves.
    *slot = shell_of(*src, pending);
  }
  return root;
}

bool same_tree(const Expr& a, const Expr& b) {
  std::vector<std::pair<const Expr*, const Expr*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x->node.index() != y->node.index()) return false;
    Compare compare{pending};
    std::visit(
        [&compare, y](const auto& left) {
          using T = std::remove_cvref_t<decltype(left)>;
          compare(left, std::get<T>(y->node));
        },
        x->node);
    if (!compare.same) return false;
  }
  return true;
}

}  // namespace tarvex::sql
