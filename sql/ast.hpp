// The expression tree of the SQL engine.
//
// A node is an `Expr` holding one alternative of `Node`. Children are owned
// through `ExprPtr`, which is move-only: a deep copy is always the explicit
// `clone`, and two trees compare with `same_tree` (there is no `==` on
// pointers or nodes that hold children). Trees are shallow in practice, but a
// long chain of one operator (a OR b OR c ...) is built by a loop, not by
// recursion, so its depth follows the input's length: destruction, `clone`,
// `same_tree` and the walk therefore work with explicit stacks, and the
// printer walks such left-hand chains with a loop (see printer.hpp).
//
// Every struct that holds children lists all of its fields once, in source
// order, in a static `zip(f, a, b)`, which calls f on each pair of
// corresponding fields of two values of the struct. Copying, comparing,
// freeing and walking are all derived from these lists (ast.cpp), so a new
// field or node kind is one line there and cannot be forgotten by any of them.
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

// Owning pointer to a node. Destroying a tree never recurses.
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
  ExprPtr(const ExprPtr&) = delete;  // clone() makes deep copies
  ExprPtr& operator=(const ExprPtr&) = delete;
  ~ExprPtr() { reset(); }

  void reset();
  Expr* release() { return std::exchange(p_, nullptr); }
  Expr* get() const { return p_; }
  Expr& operator*() const { return *p_; }
  Expr* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  Expr* p_ = nullptr;
};

// Owning pointer to a nested query; move-only like ExprPtr.
using SelectPtr = std::unique_ptr<Select>;

// ---- names ----

enum class Quote : char { None = 0, Double = '"', Backtick = '`', Bracket = '[', Single = '\'' };

// Single marks a string standing for a name (a struct key, an EXTRACT field
// written as 'year'): its value is the whole string token as written, prefix
// and quotes included ('year', E'k', $$k$$), and prints back unchanged.
struct Ident {
  std::string value;  // unquoted text, as written
  Quote quote = Quote::None;
  bool operator==(const Ident&) const = default;
};

// ---- leaf node kinds (no children; plain values) ----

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
  std::string text;  // as written: 1, 1.50, .5, 1e10, 0x1F, 1_000
  bool operator==(const NumberLit&) const = default;
};
// A string literal. Where the body is kept verbatim (`verbatim`: backslash
// escapes of E'..' and of dialects with escapes, raw r'..', X'..', B'..',
// U&'..' and dollar-quoted bodies), the value is the text between the quotes
// as written and is printed back unchanged: escape sets differ between
// dialects (octal, hex, \u, \% kept or not), so only the dialect itself can
// resolve them without changing the meaning. Otherwise the value is the text
// with doubled quotes resolved, and the printer doubles them again.
struct StringLit {
  std::string value;
  // 0, or the prefix letter in upper case: E, N, R (raw), X, B, or U for U&.
  char prefix = 0;
  char quote = '\'';  // ' or, where the dialect reads "..." as a string, "; $ for dollar quotes
  bool verbatim = false;
  std::string tag;  // the tag of $tag$...$tag$ (empty for $$...$$)
  bool operator==(const StringLit&) const = default;
};
struct BoolLit {
  bool value = false;
  bool operator==(const BoolLit&) const = default;
};
struct NullLit {
  bool operator==(const NullLit&) const = default;
};
// DATE '2024-01-01', TIMESTAMP WITH TIME ZONE '..'
struct TypedString {
  std::string type;  // upper case, words joined by one space
  StringLit value;
  bool operator==(const TypedString&) const = default;
};

// ---- node kinds with children ----

// INTERVAL '7' DAY, INTERVAL '7 days', INTERVAL 7 DAY
struct Interval {
  ExprPtr value;
  std::string unit;  // upper case, empty when absent
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.value, b.value);
    f(a.unit, b.unit);
  }
};

// Prefix operators; their spellings and binding powers are in operators.hpp.
enum class UnaryOp : std::uint8_t { Plus, Minus, Not, BitNot, SquareRoot, CubeRoot, Abs };
struct Unary {
  UnaryOp op{};
  ExprPtr operand;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.op, b.op);
    f(a.operand, b.operand);
  }
};

// Infix operators; their spellings, binding powers and dialects are in
// operators.hpp. Names follow the meaning, which can differ by dialect for
// one spelling (^ is Power in PostgreSQL, BitXor in T-SQL).
enum class BinaryOp : std::uint8_t {
  Or,
  Xor,
  And,
  Eq,
  DoubleEq /* == */,
  NotEq /* <> */,
  BangEq /* != */,
  Lt,
  LtEq,
  Gt,
  GtEq,
  NullSafeEq /* <=> */,
  Concat,
  Plus,
  Minus,
  Multiply,
  Divide,
  Modulo,
  IntDivide /* // */,
  Div /* DIV */,
  Power /* ^ */,
  PowerStars /* ** */,
  BitAnd,
  BitOr,
  BitXor /* ^ */,
  BitXorHash /* # */,
  ShiftLeft,
  ShiftRight,
  Arrow /* -> */,
  LongArrow /* ->> */,
  HashArrow /* #> */,
  HashLongArrow /* #>> */,
  Contains /* @> */,
  ContainedBy /* <@ */,
  HasKey /* ? */,
  HasAnyKey /* ?| */,
  HasAllKeys /* ?& */,
  Overlaps /* && */,
  Regex /* ~ */,
  RegexI /* ~* */,
  NotRegex /* !~ */,
  NotRegexI /* !~* */,
  LikeOp /* ~~ */,
  NotLikeOp /* !~~ */,
  StartsWith /* ^@ */,
  PeriodOverlaps /* (a, b) OVERLAPS (c, d) */,
};
struct Binary {
  BinaryOp op{};
  ExprPtr left;
  ExprPtr right;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.op, b.op);
    f(a.left, b.left);
    f(a.right, b.right);
  }
};

enum class IsWhat : std::uint8_t { Null, True, False, Unknown };
struct IsCheck {  // x IS [NOT] NULL / TRUE / FALSE / UNKNOWN; x ISNULL; x NOTNULL
  ExprPtr operand;
  IsWhat what{};
  bool negated = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.what, b.what);
    f(a.negated, b.negated);
  }
};
struct IsDistinctFrom {  // x IS [NOT] DISTINCT FROM y
  ExprPtr left;
  ExprPtr right;
  bool negated = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.left, b.left);
    f(a.right, b.right);
    f(a.negated, b.negated);
  }
};
struct Between {
  ExprPtr operand;
  ExprPtr low;
  ExprPtr high;
  bool negated = false;
  bool symmetric = false;  // BETWEEN SYMMETRIC
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.low, b.low);
    f(a.high, b.high);
    f(a.negated, b.negated);
    f(a.symmetric, b.symmetric);
  }
};
struct InList {
  ExprPtr operand;
  std::vector<ExprPtr> items;
  bool negated = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.items, b.items);
    f(a.negated, b.negated);
  }
};
struct InSubquery {  // x IN (SELECT ..), x IN (VALUES ..)
  ExprPtr operand;
  SelectPtr query;
  bool negated = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.query, b.query);
    f(a.negated, b.negated);
  }
};

// The pattern predicates: x [NOT] LIKE|ILIKE|SIMILAR TO|RLIKE|REGEXP|GLOB p.
enum class MatchKind : std::uint8_t { Like, ILike, SimilarTo, RLike, Regexp, Glob };
// LIKE ANY (..) / LIKE ALL (..): the pattern is then the parenthesised list.
enum class Quantifier : std::uint8_t { None, Distinct, All, Any, Some };
struct Like {  // x [NOT] LIKE pattern [ESCAPE e]
  ExprPtr operand;
  ExprPtr pattern;
  ExprPtr escape;  // may be null
  bool negated = false;
  MatchKind kind = MatchKind::Like;
  Quantifier quantifier = Quantifier::None;  // None, Any or All
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.pattern, b.pattern);
    f(a.escape, b.escape);
    f(a.negated, b.negated);
    f(a.kind, b.kind);
    f(a.quantifier, b.quantifier);
  }
};
// x = ANY (..), x <> ALL (..), x = SOME (..): the right side is a
// parenthesised expression, list or query.
struct Quantified {
  ExprPtr left;
  BinaryOp op{};
  Quantifier quantifier = Quantifier::Any;  // Any, Some or All
  ExprPtr right;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.left, b.left);
    f(a.op, b.op);
    f(a.quantifier, b.quantifier);
    f(a.right, b.right);
  }
};

struct WhenThen {
  ExprPtr when;
  ExprPtr then;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.when, b.when);
    f(a.then, b.then);
  }
};
struct Case {
  ExprPtr operand;  // null for the searched form
  std::vector<WhenThen> branches;
  ExprPtr otherwise;  // ELSE, may be null
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.branches, b.branches);
    f(a.otherwise, b.otherwise);
  }
};

// A type name in its printed form: unquoted words in upper case, quoted ones
// and field names as written, joined by one space; parameters as (12, 2),
// type arguments as <STRING, INT>, array suffixes as [] or [3].
struct DataType {
  std::string text;
  bool operator==(const DataType&) const = default;
};
// PARSE and TRY_PARSE read a string as the type, in an optional culture:
// TRY_PARSE(x AS money USING 'en-US').
enum class CastKind : std::uint8_t { Cast, TryCast, DoubleColon, Parse, TryParse };
struct Cast {
  CastKind kind{};
  ExprPtr operand;
  DataType type;
  ExprPtr culture;  // USING culture of PARSE and TRY_PARSE; may be null
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.kind, b.kind);
    f(a.operand, b.operand);
    f(a.type, b.type);
    f(a.culture, b.culture);
  }
};
// EXTRACT(field FROM x); the field is a name, or a string (quote Single)
// where the engine takes one; `comma` for Snowflake's EXTRACT(field, x).
struct Extract {
  Ident field;
  ExprPtr operand;
  bool comma = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.field, b.field);
    f(a.operand, b.operand);
    f(a.comma, b.comma);
  }
};
// The calls whose arguments are separated by keywords:
//   TRIM([BOTH|LEADING|TRAILING] [chars] FROM x)   args: chars (may be null), x
//   SUBSTRING(x FROM a [FOR b])                     args: x, a, b (may be null)
//   SUBSTRING(x FOR b)                              args: x, null, b
//   POSITION(a IN b)                                args: a, b
//   OVERLAY(x PLACING y FROM a [FOR b])             args: x, y, a, b (may be null)
enum class SpecialKind : std::uint8_t { Trim, Substring, Position, Overlay };
enum class TrimWhere : std::uint8_t { None, Both, Leading, Trailing };
struct SpecialCall {
  SpecialKind kind{};
  TrimWhere where{};
  std::vector<ExprPtr> args;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.kind, b.kind);
    f(a.where, b.where);
    f(a.args, b.args);
  }
};
struct Exists {
  SelectPtr query;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.query, b.query);
  }
};
struct Subquery {  // (SELECT ...)
  SelectPtr query;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.query, b.query);
  }
};
struct Nested {  // (x): parentheses of the text are kept
  ExprPtr inner;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.inner, b.inner);
  }
};
struct Tuple {  // (a, b, ...)
  std::vector<ExprPtr> items;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.items, b.items);
  }
};
// x[i], and the slices x[a:b], x[a:], x[:b], x[:]
struct Subscript {
  ExprPtr operand;
  ExprPtr index;  // the lower bound of a slice; may be null in a slice
  ExprPtr upper;  // slices only; may be null
  bool slice = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.index, b.index);
    f(a.upper, b.upper);
    f(a.slice, b.slice);
  }
};
// (expr).field, f(x).field, xs[1].field: a field of a value that is not a name.
struct FieldAccess {
  ExprPtr operand;
  Ident field;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.field, b.field);
  }
};
// The semi-structured path of Snowflake and Databricks: x:a.b[0]."c d".
// Each step is a key (a name, quoted as written) or a bracketed index.
struct PathStep {
  std::optional<Ident> key;  // :key or .key
  ExprPtr index;             // [index]
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.key, b.key);
    f(a.index, b.index);
  }
};
struct JsonPath {
  ExprPtr operand;
  std::vector<PathStep> steps;  // the first one follows the colon
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.steps, b.steps);
  }
};
struct AtTimeZone {  // x AT TIME ZONE z
  ExprPtr operand;
  ExprPtr zone;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.zone, b.zone);
  }
};
// x COLLATE c: the collation as written (a name, a quoted name or a string).
struct Collate {
  ExprPtr operand;
  std::string collation;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.operand, b.operand);
    f(a.collation, b.collation);
  }
};
// ARRAY[a, b] (keyword) or [a, b]
struct Array {
  std::vector<ExprPtr> items;
  bool keyword = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.items, b.items);
    f(a.keyword, b.keyword);
  }
};
// {'k': v, ...}; a key is a name or a string (quote Single).
struct StructField {
  Ident key;
  ExprPtr value;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.key, b.key);
    f(a.value, b.value);
  }
};
struct StructLit {
  std::vector<StructField> fields;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.fields, b.fields);
  }
};
// x -> body, (a, b) -> body, a INT -> body (Snowflake), lambda a, b: body
// (DuckDB). Inside the body, a parameter's name is never a column.
enum class LambdaForm : std::uint8_t { Arrow, ParenArrow, Keyword };
struct LambdaParam {
  Ident name;
  std::string type;  // Snowflake's typed form; empty otherwise
  bool operator==(const LambdaParam&) const = default;
};
struct Lambda {
  std::vector<LambdaParam> params;
  ExprPtr body;
  LambdaForm form{};
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.params, b.params);
    f(a.body, b.body);
    f(a.form, b.form);
  }
};

// ---- function calls ----

enum class NullTreatment : std::uint8_t { None, Ignore, Respect };

struct OrderItem {
  ExprPtr expr;
  std::optional<bool> ascending;    // ASC / DESC when written
  std::optional<bool> nulls_first;  // NULLS FIRST / LAST when written
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.expr, b.expr);
    f(a.ascending, b.ascending);
    f(a.nulls_first, b.nulls_first);
  }
};

enum class ArgArrow : std::uint8_t { FatArrow /* => */, ColonEquals /* := */ };
struct FunctionArg {
  std::optional<Ident> name;  // name => value
  ArgArrow arrow{};
  ExprPtr key;    // key: value, a member of JSON_OBJECT; may be null
  ExprPtr value;  // an expression or a Wildcard
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.name, b.name);
    f(a.arrow, b.arrow);
    f(a.key, b.key);
    f(a.value, b.value);
  }
};

// What JSON_OBJECT and JSON_ARRAY make of a NULL value.
enum class JsonNull : std::uint8_t { None, NullOnNull, AbsentOnNull };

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
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.kind, b.kind);
    f(a.offset, b.offset);
  }
};
struct WindowFrame {
  FrameUnits units{};
  FrameBound start;
  std::optional<FrameBound> end;  // BETWEEN start AND end
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.units, b.units);
    f(a.start, b.start);
    f(a.end, b.end);
  }
};
struct WindowSpec {
  std::vector<ExprPtr> partition_by;
  std::vector<OrderItem> order_by;
  std::optional<WindowFrame> frame;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.partition_by, b.partition_by);
    f(a.order_by, b.order_by);
    f(a.frame, b.frame);
  }
};
struct Over {
  std::optional<Ident> name;       // OVER w
  std::optional<WindowSpec> spec;  // OVER (...)
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.name, b.name);
    f(a.spec, b.spec);
  }
};

struct Function {
  std::vector<Ident> name;  // sum, schema.fn
  ArgsKind args_kind = ArgsKind::List;
  Quantifier quantifier = Quantifier::None;  // DISTINCT / ALL inside the list
  std::vector<FunctionArg> args;
  std::vector<OrderItem> order_by;      // ORDER BY inside the list
  NullTreatment args_null_treatment{};  // IGNORE NULLS inside the list
  JsonNull json_null{};                 // NULL ON NULL or ABSENT ON NULL inside the list
  SelectPtr subquery;                   // ArgsKind::Subquery
  std::optional<std::vector<OrderItem>> within_group;
  ExprPtr filter;                  // FILTER (WHERE ...)
  NullTreatment null_treatment{};  // IGNORE NULLS after the call
  std::optional<Over> over;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.name, b.name);
    f(a.args_kind, b.args_kind);
    f(a.quantifier, b.quantifier);
    f(a.args, b.args);
    f(a.order_by, b.order_by);
    f(a.args_null_treatment, b.args_null_treatment);
    f(a.json_null, b.json_null);
    f(a.subquery, b.subquery);
    f(a.within_group, b.within_group);
    f(a.filter, b.filter);
    f(a.null_treatment, b.null_treatment);
    f(a.over, b.over);
  }
};

using Node = std::variant<Identifier, CompoundIdentifier, Wildcard, NumberLit, StringLit, BoolLit, NullLit, TypedString,
                          Interval, Unary, Binary, IsCheck, IsDistinctFrom, Between, InList, InSubquery, Like,
                          Quantified, Case, Cast, Extract, SpecialCall, Exists, Subquery, Nested, Tuple, Subscript,
                          FieldAccess, JsonPath, AtTimeZone, Collate, Array, StructLit, Lambda, Function>;

struct Expr {
  Node node;

  explicit Expr(Node n) : node(std::move(n)) {}
  template <typename T>
  explicit Expr(std::in_place_type_t<T> t) : node(t) {}
  Expr(const Expr&) = delete;  // use clone()
  Expr& operator=(const Expr&) = delete;

  template <typename T>
  T* as() {
    return std::get_if<T>(&node);
  }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&node);
  }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(node);
  }
};

template <typename T>
ExprPtr make(T node) {
  return ExprPtr(new Expr(Node(std::move(node))));
}

// ---- nested queries ----

// The words of each kind and where each is read are in joins.hpp.
enum class JoinKind : std::uint8_t {
  Plain,
  Inner,
  Left,
  Right,
  Full,
  Cross,
  Semi,
  Anti,
  LeftSemi,
  LeftAnti,
  Asof,
  AsofLeft,
  Positional
};

struct TableFactor {
  std::vector<Ident> name;  // a table name, or empty for a derived table
  // A Subquery node for (SELECT ...) AS t and (VALUES ...) AS t, or a
  // Function node for a table function, f(x) AS t.
  ExprPtr source;
  std::optional<Ident> alias;
  std::vector<Ident> columns;  // AS t(a, b)
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.name, b.name);
    f(a.source, b.source);
    f(a.alias, b.alias);
    f(a.columns, b.columns);
  }
};
struct Join {
  JoinKind kind{};
  bool natural = false;  // NATURAL: the shared column names are the condition
  TableFactor table;
  ExprPtr on;                        // ON condition, may be null
  std::vector<Ident> using_columns;  // USING (a, b)
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.kind, b.kind);
    f(a.natural, b.natural);
    f(a.table, b.table);
    f(a.on, b.on);
    f(a.using_columns, b.using_columns);
  }
};
struct FromItem {
  TableFactor table;
  std::vector<Join> joins;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.table, b.table);
    f(a.joins, b.joins);
  }
};
struct SelectItem {
  ExprPtr expr;  // an expression or a Wildcard
  std::optional<Ident> alias;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.expr, b.expr);
    f(a.alias, b.alias);
  }
};
// WITH name [(columns)] AS (query)
struct Cte {
  Ident name;
  std::vector<Ident> columns;
  SelectPtr query;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.name, b.name);
    f(a.columns, b.columns);
    f(a.query, b.query);
  }
};
enum class SetOp : std::uint8_t { Union, Intersect, Except, Minus };
// One further operand of a set operation: UNION [ALL | DISTINCT] query. A
// parenthesised operand is a query of its own, printed in parentheses.
struct SetArm {
  SetOp op{};
  Quantifier quantifier = Quantifier::None;  // None, All or Distinct
  SelectPtr query;
  bool parenthesised = false;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.op, b.op);
    f(a.quantifier, b.quantifier);
    f(a.query, b.query);
    f(a.parenthesised, b.parenthesised);
  }
};
// A nested query: [WITH ..] a SELECT, or a VALUES list when `values` is not
// empty; then the further operands of set operations, applied left to right
// as the dialect binds them; then ORDER BY, LIMIT and OFFSET of the whole.
struct Select {
  std::vector<Cte> with;
  Quantifier quantifier = Quantifier::None;
  ExprPtr top;  // TOP (n), where the dialect limits rows so
  std::vector<SelectItem> items;
  std::vector<FromItem> from;
  ExprPtr where;
  std::vector<ExprPtr> group_by;
  ExprPtr having;
  std::vector<std::vector<ExprPtr>> values;  // VALUES (..), (..)
  std::vector<SetArm> set_ops;
  std::vector<OrderItem> order_by;
  ExprPtr limit;
  ExprPtr offset;
  template <class F, class A, class B>
  static void zip(F& f, A& a, B& b) {
    f(a.with, b.with);
    f(a.quantifier, b.quantifier);
    f(a.top, b.top);
    f(a.items, b.items);
    f(a.from, b.from);
    f(a.where, b.where);
    f(a.group_by, b.group_by);
    f(a.having, b.having);
    f(a.values, b.values);
    f(a.set_ops, b.set_ops);
    f(a.order_by, b.order_by);
    f(a.limit, b.limit);
    f(a.offset, b.offset);
  }
};

// ---- whole-tree operations (no recursion on input-controlled depth) ----

// Where a child slot stands relative to its parent node.
enum class SlotScope : std::uint8_t {
  Same,         // the parent's own scope
  NestedQuery,  // an expression of a nested query (subquery, EXISTS, IN (SELECT ..), CTE, set operand)
  LambdaBody,   // the body of a Lambda node: the lambda's parameters are bound inside it
};
struct ChildSlot {
  ExprPtr* slot;
  SlotScope scope;
};

// Appends a pointer to every direct child slot of the node, null ones
// included, in source order; the expressions of a nested query count as the
// node's children. Two nodes of equal shape give their slots in the same
// order.
void child_slots(Expr& node, std::vector<ExprPtr*>& out);
void child_slots(const Expr& node, std::vector<const ExprPtr*>& out);
// The same, with the scope of each slot.
void child_slots(Expr& node, std::vector<ChildSlot>& out);

// A deep copy.
ExprPtr clone(const Expr& e);

// Structural equality of two trees (kinds, texts, quote styles, flags).
bool same_tree(const Expr& a, const Expr& b);

}  // namespace tarvex::sql
