// The expression tree of the SQL engine.
//
// A node is an `Expr` holding one alternative of `Node`. Children are owned
// through `ExprPtr`. Trees are shallow in practice, but a long chain of one
// operator (a OR b OR c ...) is built by a loop, not by recursion, so its depth
// follows the input's length: destruction, `clone` and `same_tree` therefore
// work with explicit stacks, and the printer walks such left-hand chains with
// a loop (see printer.hpp).
//
// Names keep their text as written (no case folding) and their quote style.
// Keywords are not stored: the printer writes them in upper case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex::sql {

struct Expr;
struct Select;

// Owning pointer to a node.
//
// Destroying a tree never recurses. Copying an ExprPtr deliberately yields
// null: node structs copy only their own data, and `clone` fills the children
// in with a loop. Use `clone` for a deep copy. Two ExprPtr compare equal when
// both are null or both are set (the shallow step of `same_tree`).
class ExprPtr {
 public:
  ExprPtr() = default;
  ExprPtr(std::nullptr_t) {}
  explicit ExprPtr(Expr* p) : p_(p) {}
  ExprPtr(ExprPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ExprPtr& operator=(ExprPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ExprPtr(const ExprPtr&) {}
  ExprPtr& operator=(const ExprPtr&) {
    reset();
    return *this;
  }
  ~ExprPtr() { reset(); }

  void reset();
  Expr* release() { return std::exchange(p_, nullptr); }
  Expr* get() const { return p_; }
  Expr& operator*() const { return *p_; }
  Expr* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const ExprPtr& a, const ExprPtr& b) { return (a.p_ == nullptr) == (b.p_ == nullptr); }

 private:
  Expr* p_ = nullptr;
};

// Owning pointer to a subquery; copying copies the query's own data, with the
// same shallow rule for its expressions.
class SelectPtr {
 public:
  SelectPtr() = default;
  explicit SelectPtr(std::unique_ptr<Select> p) : p_(std::move(p)) {}
  SelectPtr(SelectPtr&&) noexcept;
  SelectPtr& operator=(SelectPtr&&) noexcept;
  SelectPtr(const SelectPtr& o);
  SelectPtr& operator=(const SelectPtr& o);
  ~SelectPtr();

  Select* get() const { return p_.get(); }
  Select& operator*() const { return *p_; }
  Select* operator->() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const SelectPtr& a, const SelectPtr& b);

 private:
  std::unique_ptr<Select> p_;
};

// ---- names ----

enum class Quote : char { None = 0, Double = '"', Backtick = '`', Bracket = '[', Single = '\'' };

struct Ident {
  std::string value;  // unquoted text, as written
  Quote quote = Quote::None;
  bool operator==(const Ident&) const = default;
};

// ---- node kinds ----

struct Identifier {
  Ident name;
  bool operator==(const Identifier&) const = default;
};
struct CompoundIdentifier {  // a.b.c
  std::vector<Ident> parts;
  bool operator==(const CompoundIdentifier&) const = default;
};
// `*` (empty qualifier) or `t.*`; only as a call argument or a select item.
struct Wildcard {
  std::vector<Ident> qualifier;
  bool operator==(const Wildcard&) const = default;
};
struct NumberLit {
  std::string text;  // as written: 1, 1.50, .5, 1e10
  bool operator==(const NumberLit&) const = default;
};
// A string literal. Where backslash escapes apply (E'..', and plain strings
// of dialects with escapes), the value is the text between the quotes as
// written and is printed back verbatim: the escape sets differ between
// dialects (octal, hex, \u, \% kept or not), so only the dialect itself can
// resolve them without changing the meaning. Otherwise the value is the text
// with doubled quotes resolved, and the printer doubles them again.
struct StringLit {
  std::string value;
  char prefix = 0;       // 0, 'E' or 'N'
  char quote = '\'';     // ' or, where the dialect reads "..." as a string, "
  bool escapes = false;  // value holds the body as written, escapes included
  bool operator==(const StringLit&) const = default;
};
struct BoolLit {
  bool value = false;
  bool operator==(const BoolLit&) const = default;
};
struct NullLit {
  bool operator==(const NullLit&) const = default;
};
// DATE '2024-01-01', TIME '..', TIMESTAMP '..'
struct TypedString {
  std::string type;  // upper case
  StringLit value;
  bool operator==(const TypedString&) const = default;
};
// INTERVAL '7' DAY, INTERVAL '7 days', INTERVAL 7 DAY
struct Interval {
  ExprPtr value;
  std::string unit;  // upper case, empty when absent
  bool operator==(const Interval&) const = default;
};

enum class UnaryOp : std::uint8_t { Plus, Minus, Not };
struct Unary {
  UnaryOp op{};
  ExprPtr operand;
  bool operator==(const Unary&) const = default;
};

enum class BinaryOp : std::uint8_t {
  Or, Xor, And,
  Eq, NotEq /* <> */, BangEq /* != */, Lt, LtEq, Gt, GtEq,
  Concat, Plus, Minus, Multiply, Divide, Modulo,
};
struct Binary {
  BinaryOp op{};
  ExprPtr left;
  ExprPtr right;
  bool operator==(const Binary&) const = default;
};

enum class IsWhat : std::uint8_t { Null, True, False, Unknown };
struct IsCheck {  // x IS [NOT] NULL / TRUE / FALSE / UNKNOWN
  ExprPtr operand;
  IsWhat what{};
  bool negated = false;
  bool operator==(const IsCheck&) const = default;
};
struct IsDistinctFrom {  // x IS [NOT] DISTINCT FROM y
  ExprPtr left;
  ExprPtr right;
  bool negated = false;
  bool operator==(const IsDistinctFrom&) const = default;
};
struct Between {
  ExprPtr operand;
  ExprPtr low;
  ExprPtr high;
  bool negated = false;
  bool operator==(const Between&) const = default;
};
struct InList {
  ExprPtr operand;
  std::vector<ExprPtr> items;
  bool negated = false;
  bool operator==(const InList&) const = default;
};
struct InSubquery {
  ExprPtr operand;
  SelectPtr query;
  bool negated = false;
  bool operator==(const InSubquery&) const = default;
};
struct Like {  // x [NOT] LIKE|ILIKE pattern [ESCAPE e]
  ExprPtr operand;
  ExprPtr pattern;
  ExprPtr escape;  // may be null
  bool negated = false;
  bool ilike = false;
  bool operator==(const Like&) const = default;
};

struct WhenThen {
  ExprPtr when;
  ExprPtr then;
  bool operator==(const WhenThen&) const = default;
};
struct Case {
  ExprPtr operand;  // null for the searched form
  std::vector<WhenThen> branches;
  ExprPtr otherwise;  // ELSE, may be null
  bool operator==(const Case&) const = default;
};

// A type name in its printed form: unquoted words in upper case, quoted ones
// as written, joined by one space;
// parameters as (12, 2), array suffixes as [].
struct DataType {
  std::string text;
  bool operator==(const DataType&) const = default;
};
enum class CastKind : std::uint8_t { Cast, TryCast, DoubleColon };
struct Cast {
  CastKind kind{};
  ExprPtr operand;
  DataType type;
  bool operator==(const Cast&) const = default;
};
struct Extract {  // EXTRACT(field FROM x)
  Ident field;
  ExprPtr operand;
  bool operator==(const Extract&) const = default;
};
struct Exists {
  SelectPtr query;
  bool operator==(const Exists&) const = default;
};
struct Subquery {  // (SELECT ...)
  SelectPtr query;
  bool operator==(const Subquery&) const = default;
};
struct Nested {  // (x): parentheses of the text are kept
  ExprPtr inner;
  bool operator==(const Nested&) const = default;
};
struct Tuple {  // (a, b, ...)
  std::vector<ExprPtr> items;
  bool operator==(const Tuple&) const = default;
};
struct Subscript {  // x[i]
  ExprPtr operand;
  ExprPtr index;
  bool operator==(const Subscript&) const = default;
};
struct AtTimeZone {  // x AT TIME ZONE z
  ExprPtr operand;
  ExprPtr zone;
  bool operator==(const AtTimeZone&) const = default;
};

// ---- function calls ----

enum class Quantifier : std::uint8_t { None, Distinct, All };
enum class NullTreatment : std::uint8_t { None, Ignore, Respect };

struct OrderItem {
  ExprPtr expr;
  std::optional<bool> ascending;    // ASC / DESC when written
  std::optional<bool> nulls_first;  // NULLS FIRST / LAST when written
  bool operator==(const OrderItem&) const = default;
};

struct FunctionArg {
  std::optional<Ident> name;  // name => value
  ExprPtr value;              // an expression or a Wildcard
  bool operator==(const FunctionArg&) const = default;
};

enum class ArgsKind : std::uint8_t {
  None,      // no parentheses at all
  List,      // (args...), possibly empty
  Subquery,  // (SELECT ...)
};

enum class FrameUnits : std::uint8_t { Rows, Range, Groups };
enum class BoundKind : std::uint8_t { UnboundedPreceding, Preceding, CurrentRow, Following, UnboundedFollowing };
struct FrameBound {
  BoundKind kind{};
  ExprPtr offset;  // for Preceding and Following
  bool operator==(const FrameBound&) const = default;
};
struct WindowFrame {
  FrameUnits units{};
  FrameBound start;
  std::optional<FrameBound> end;  // BETWEEN start AND end
  bool operator==(const WindowFrame&) const = default;
};
struct WindowSpec {
  std::vector<ExprPtr> partition_by;
  std::vector<OrderItem> order_by;
  std::optional<WindowFrame> frame;
  bool operator==(const WindowSpec&) const = default;
};
struct Over {
  std::optional<Ident> name;       // OVER w
  std::optional<WindowSpec> spec;  // OVER (...)
  bool operator==(const Over&) const = default;
};

struct Function {
  std::vector<Ident> name;  // sum, schema.fn
  ArgsKind args_kind = ArgsKind::List;
  Quantifier quantifier = Quantifier::None;  // DISTINCT / ALL inside the list
  std::vector<FunctionArg> args;
  std::vector<OrderItem> order_by;                // ORDER BY inside the list
  NullTreatment args_null_treatment{};            // IGNORE NULLS inside the list
  SelectPtr subquery;                             // ArgsKind::Subquery
  std::optional<std::vector<OrderItem>> within_group;
  ExprPtr filter;                                 // FILTER (WHERE ...)
  NullTreatment null_treatment{};                 // IGNORE NULLS after the call
  std::optional<Over> over;
  bool operator==(const Function&) const = default;
};

using Node = std::variant<Identifier, CompoundIdentifier, Wildcard, NumberLit, StringLit, BoolLit, NullLit,
                          TypedString, Interval, Unary, Binary, IsCheck, IsDistinctFrom, Between, InList,
                          InSubquery, Like, Case, Cast, Extract, Exists, Subquery, Nested, Tuple, Subscript,
                          AtTimeZone, Function>;

struct Expr {
  Node node;

  explicit Expr(Node n) : node(std::move(n)) {}
  Expr(const Expr&) = delete;  // use clone()
  Expr& operator=(const Expr&) = delete;

  template <typename T>
  T* as() { return std::get_if<T>(&node); }
  template <typename T>
  const T* as() const { return std::get_if<T>(&node); }
  template <typename T>
  bool is() const { return std::holds_alternative<T>(node); }
};

template <typename T>
ExprPtr make(T node) {
  return ExprPtr(new Expr(Node(std::move(node))));
}

// ---- subqueries ----

enum class JoinKind : std::uint8_t { Plain, Inner, Left, Right, Full, Cross };

struct TableFactor {
  std::vector<Ident> name;  // a table name, or empty for a derived table
  ExprPtr subquery;         // a Subquery node for (SELECT ...) AS t
  std::optional<Ident> alias;
  bool operator==(const TableFactor&) const = default;
};
struct Join {
  JoinKind kind{};
  TableFactor table;
  ExprPtr on;                       // ON condition, may be null
  std::vector<Ident> using_columns; // USING (a, b)
  bool operator==(const Join&) const = default;
};
struct FromItem {
  TableFactor table;
  std::vector<Join> joins;
  bool operator==(const FromItem&) const = default;
};
struct SelectItem {
  ExprPtr expr;  // an expression or a Wildcard
  std::optional<Ident> alias;
  bool operator==(const SelectItem&) const = default;
};
struct Select {
  Quantifier quantifier = Quantifier::None;
  ExprPtr top;  // TOP (n), where the dialect limits rows so
  std::vector<SelectItem> items;
  std::vector<FromItem> from;
  ExprPtr where;
  std::vector<ExprPtr> group_by;
  ExprPtr having;
  std::vector<OrderItem> order_by;
  ExprPtr limit;
  ExprPtr offset;
  bool operator==(const Select&) const = default;
};

// ---- whole-tree operations (no recursion on input-controlled depth) ----

// Appends a pointer to every direct child slot of the node, null ones
// included, in source order; the expressions of a subquery count as the
// node's children. Two nodes of equal shape give their slots in the same
// order.
void child_slots(Expr& node, std::vector<ExprPtr*>& out);
void child_slots(const Expr& node, std::vector<const ExprPtr*>& out);

// A deep copy.
ExprPtr clone(const Expr& e);

// Structural equality of two trees (kinds, texts, quote styles, flags).
bool same_tree(const Expr& a, const Expr& b);

}  // namespace tarvex::sql
