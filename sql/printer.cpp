#include "sql/printer.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "sql/joins.hpp"
#include "sql/operators.hpp"

namespace tarvex::sql {

namespace {

using namespace power;

void print_ident(std::string& out, const Ident& id) {
  switch (id.quote) {
    case Quote::None: out += id.value; return;
    case Quote::Single:  // a string token standing for a name, quotes and all: verbatim
      out += id.value;
      return;
    default: {
      const char open = static_cast<char>(id.quote);
      append_quoted(out, open, id.quote == Quote::Bracket ? ']' : open, id.value);
    }
  }
}

void print_name(std::string& out, const std::vector<Ident>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('.');
    print_ident(out, parts[i]);
  }
}

void print_string(std::string& out, const StringLit& s) {
  if (s.quote == '$') {
    out.push_back('$');
    out += s.tag;
    out.push_back('$');
    out += s.value;
    out.push_back('$');
    out += s.tag;
    out.push_back('$');
    return;
  }
  if (s.prefix == 'U') {
    out += "U&";
  } else if (s.prefix) {
    out.push_back(s.prefix);
  }
  if (s.verbatim) {
    out.push_back(s.quote);
    out += s.value;
    out.push_back(s.quote);
  } else {
    append_quoted(out, s.quote, s.quote, s.value);
  }
}

bool prefix_like(const Expr& e) {
  return e.is<Unary>() || e.is<Lambda>();
}

class Printer {
 public:
  Printer(std::string& out, Dialect dialect) : out_(out), dialect_(dialect), d_(dialect_info(dialect)) {}

  // Infix and postfix chains (a + b + c ...) are built by the parser's loop,
  // so their depth follows the input's length: follow the left-hand spine
  // with a loop, print its bottom, then each node's own part on the way up.
  // A left operand that needs parentheses is wrapped without recursing too:
  // its text starts where the whole chain's text starts, so its "(" is
  // written before the bottom and its ")" on the way up.
  void expr(const Expr& e) {
    const Expr* cur = &e;
    std::size_t base = spine_.size();
    std::size_t wrapped = 0;
    while (const Expr* left = left_operand(*cur)) {
      const bool parentheses = left_needs_parentheses(*cur, *left);
      spine_.push_back({cur, parentheses});
      wrapped += parentheses;
      cur = left;
    }
    out_.append(wrapped, '(');
    std::visit([this](const auto& n) { print(n); }, cur->node);
    while (spine_.size() > base) {
      const SpineLink link = spine_.back();
      spine_.pop_back();
      if (link.parentheses) out_.push_back(')');
      suffix(*link.node);
    }
  }

 private:
  // ---- binding powers ----

  std::uint8_t power(const Expr& e) const {
    return std::visit(
        [this](const auto& n) -> std::uint8_t {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, Binary> || std::is_same_v<T, Unary>) {
            return power_of(n.op, dialect_);
          } else if constexpr (std::is_same_v<T, IsCheck> || std::is_same_v<T, IsDistinctFrom>) {
            return d_.is_power;
          } else if constexpr (std::is_same_v<T, Between> || std::is_same_v<T, InList> ||
                               std::is_same_v<T, InSubquery> || std::is_same_v<T, Like>) {
            return d_.predicate_power;
          } else if constexpr (std::is_same_v<T, Quantified>) {
            return kCompare;
          } else if constexpr (std::is_same_v<T, AtTimeZone>) {
            return kAtTimeZone;
          } else if constexpr (std::is_same_v<T, Collate>) {
            return kCollate;
          } else if constexpr (std::is_same_v<T, Cast>) {
            return n.kind == CastKind::DoubleColon ? kPostfix : kAtom;
          } else if constexpr (std::is_same_v<T, Subscript> || std::is_same_v<T, FieldAccess> ||
                               std::is_same_v<T, JsonPath>) {
            return kPostfix;
          } else if constexpr (std::is_same_v<T, Lambda>) {
            return kLambda;
          } else {
            return kAtom;
          }
        },
        e.node);
  }

  // A right-hand operand (read by the parser at `min` power) is printed in
  // parentheses when it binds no tighter than that; a prefix operator needs
  // none there, since it starts an operand of its own.
  bool right_needs_parentheses(const Expr& child, std::uint8_t min) const {
    return !prefix_like(child) && power(child) <= min;
  }

  // The lowest power at which the printed operand is still open on its
  // right: an operator that binds tighter than that and follows the operand
  // would be read into it (b + c followed by * c reads as b + c * c; NOT b
  // followed by = c reads as NOT (b = c)). Operands that end in a closed
  // suffix (x IS NULL, x IN (..), x[i], x::t) are never open.
  std::uint8_t right_open(const Expr& e) const {
    std::uint8_t open = kAtom;
    const Expr* cur = &e;
    while (cur != nullptr) {
      const Expr* next = nullptr;
      std::uint8_t p = power(*cur);
      if (const Unary* u = cur->as<Unary>()) {
        next = u->operand.get();
      } else if (cur->is<Lambda>()) {
        return kLambda;
      } else if (const Binary* b = cur->as<Binary>()) {
        next = b->right.get();
      } else if (const Between* bt = cur->as<Between>()) {
        next = bt->high.get();
      } else if (const Like* l = cur->as<Like>()) {
        if (l->quantifier != Quantifier::None && !l->escape) break;
        next = l->escape ? l->escape.get() : l->pattern.get();
      } else if (const IsDistinctFrom* d = cur->as<IsDistinctFrom>()) {
        next = d->right.get();
      } else if (const AtTimeZone* z = cur->as<AtTimeZone>()) {
        next = z->zone.get();
      } else if (const Interval* iv = cur->as<Interval>(); iv != nullptr && iv->unit.empty()) {
        p = kUnary;
        next = iv->value.get();
      } else {
        break;
      }
      open = std::min(open, p);
      if (right_needs_parentheses(*next, p)) break;
      cur = next;
    }
    return open;
  }

  bool left_needs_parentheses(const Expr& parent, const Expr& child) const {
    if (right_open(child) < power(parent)) return true;
    // Names absorb a following .field, and a type absorbs a following [n] or
    // .name: those operands need their own parentheses.
    if (parent.is<FieldAccess>()) {
      const Cast* cast = child.as<Cast>();
      return !(child.is<Function>() || child.is<Subscript>() || child.is<FieldAccess>() || child.is<Nested>() ||
               child.is<Subquery>() || child.is<Array>() || child.is<StructLit>() ||
               (cast != nullptr && cast->kind != CastKind::DoubleColon));
    }
    // x::INT[1] reads as a cast to INT[1]; x::INT[i] and slices stay a
    // subscript of the cast.
    if (const Subscript* s = parent.as<Subscript>()) {
      const Cast* cast = child.as<Cast>();
      return cast != nullptr && cast->kind == CastKind::DoubleColon && !s->slice && s->index &&
             s->index->is<NumberLit>();
    }
    return false;
  }

  // The left operand of a chain node.
  static const Expr* left_operand(const Expr& e) {
    return std::visit(
        [](const auto& n) -> const Expr* {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, Binary> || std::is_same_v<T, IsDistinctFrom> ||
                        std::is_same_v<T, Quantified>) {
            return n.left.get();
          } else if constexpr (std::is_same_v<T, IsCheck> || std::is_same_v<T, Between> || std::is_same_v<T, InList> ||
                               std::is_same_v<T, InSubquery> || std::is_same_v<T, Like> ||
                               std::is_same_v<T, Subscript> || std::is_same_v<T, AtTimeZone> ||
                               std::is_same_v<T, Collate> || std::is_same_v<T, FieldAccess> ||
                               std::is_same_v<T, JsonPath>) {
            return n.operand.get();
          } else if constexpr (std::is_same_v<T, Cast>) {
            return n.kind == CastKind::DoubleColon ? n.operand.get() : nullptr;
          } else {
            return nullptr;
          }
        },
        e.node);
  }

  void parenthesised(const Expr& e) {
    out_.push_back('(');
    expr(e);
    out_.push_back(')');
  }

  void right(const Expr& child, std::uint8_t min) {
    if (right_needs_parentheses(child, min)) {
      parenthesised(child);
    } else {
      expr(child);
    }
  }

  // The part of a chain node that follows its left operand.
  void suffix(const Expr& e) {
    const std::uint8_t p = power(e);
    std::visit(
        [this, p](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, Binary>) {
            out_.push_back(' ');
            out_ += spelling(n.op);
            out_.push_back(' ');
            right(*n.right, p);
          } else if constexpr (std::is_same_v<T, Quantified>) {
            out_.push_back(' ');
            out_ += spelling(n.op);
            out_ += n.quantifier == Quantifier::All ? " ALL " : n.quantifier == Quantifier::Some ? " SOME " : " ANY ";
            set_operand(*n.right);
          } else if constexpr (std::is_same_v<T, IsDistinctFrom>) {
            out_ += n.negated ? " IS NOT DISTINCT FROM " : " IS DISTINCT FROM ";
            right(*n.right, p);
          } else if constexpr (std::is_same_v<T, IsCheck>) {
            out_ += n.negated ? " IS NOT " : " IS ";
            static constexpr std::string_view kWhat[] = {"NULL", "TRUE", "FALSE", "UNKNOWN"};
            out_ += kWhat[static_cast<int>(n.what)];
          } else if constexpr (std::is_same_v<T, Between>) {
            out_ += n.negated ? " NOT BETWEEN " : " BETWEEN ";
            if (n.symmetric) out_ += "SYMMETRIC ";
            right(*n.low, p);
            out_ += " AND ";
            right(*n.high, p);
          } else if constexpr (std::is_same_v<T, InList>) {
            out_ += n.negated ? " NOT IN (" : " IN (";
            list(n.items);
            out_.push_back(')');
          } else if constexpr (std::is_same_v<T, InSubquery>) {
            out_ += n.negated ? " NOT IN (" : " IN (";
            select(*n.query);
            out_.push_back(')');
          } else if constexpr (std::is_same_v<T, Like>) {
            static constexpr std::string_view kKinds[] = {"LIKE ",  "ILIKE ",  "SIMILAR TO ",
                                                          "RLIKE ", "REGEXP ", "GLOB "};
            out_ += n.negated ? " NOT " : " ";
            out_ += kKinds[static_cast<int>(n.kind)];
            if (n.quantifier == Quantifier::None) {
              right(*n.pattern, p);
            } else {
              out_ += n.quantifier == Quantifier::All ? "ALL " : "ANY ";
              set_operand(*n.pattern);
            }
            if (n.escape) {
              out_ += " ESCAPE ";
              right(*n.escape, p);
            }
          } else if constexpr (std::is_same_v<T, Subscript>) {
            out_.push_back('[');
            if (n.index) expr(*n.index);
            if (n.slice) {
              out_.push_back(':');
              if (n.upper) expr(*n.upper);
            }
            out_.push_back(']');
          } else if constexpr (std::is_same_v<T, AtTimeZone>) {
            out_ += " AT TIME ZONE ";
            right(*n.zone, p);
          } else if constexpr (std::is_same_v<T, Collate>) {
            out_ += " COLLATE ";
            out_ += n.collation;
          } else if constexpr (std::is_same_v<T, FieldAccess>) {
            out_.push_back('.');
            print_ident(out_, n.field);
          } else if constexpr (std::is_same_v<T, JsonPath>) {
            out_.push_back(':');
            for (std::size_t i = 0; i < n.steps.size(); ++i) {
              const PathStep& step = n.steps[i];
              if (step.key) {
                if (i) out_.push_back('.');
                print_ident(out_, *step.key);
              } else {
                out_.push_back('[');
                expr(*step.index);
                out_.push_back(']');
              }
            }
          } else if constexpr (std::is_same_v<T, Cast>) {
            out_ += "::";
            out_ += n.type.text;
          }
        },
        e.node);
  }

  // The parenthesised right side of ANY/ALL and LIKE ANY: a list, a query or
  // one expression in parentheses.
  void set_operand(const Expr& e) {
    if (e.is<Nested>() || e.is<Tuple>() || e.is<Subquery>()) {
      expr(e);
    } else {
      parenthesised(e);
    }
  }

  void list(const std::vector<ExprPtr>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ", ";
      expr(*items[i]);
    }
  }

  void print(const Identifier& n) { print_ident(out_, n.name); }
  void print(const CompoundIdentifier& n) { print_name(out_, n.parts); }
  void print(const Wildcard& n) {
    print_name(out_, n.qualifier);
    out_ += n.qualifier.empty() ? "*" : ".*";
  }
  void print(const NumberLit& n) { out_ += n.text; }
  void print(const StringLit& n) { print_string(out_, n); }
  void print(const BoolLit& n) { out_ += n.value ? "TRUE" : "FALSE"; }
  void print(const NullLit&) { out_ += "NULL"; }
  void print(const TypedString& n) {
    out_ += n.type;
    out_.push_back(' ');
    print_string(out_, n.value);
  }
  void print(const Interval& n) {
    out_ += "INTERVAL ";
    right(*n.value, kUnary);
    if (!n.unit.empty()) {
      out_.push_back(' ');
      out_ += n.unit;
    }
  }
  void print(const Unary& n) {
    std::string_view op = spelling(n.op);
    out_ += op;
    // Word operators and the symbols that could fuse with what follows get a
    // space; - and + stay attached.
    if (n.op != UnaryOp::Minus && n.op != UnaryOp::Plus) out_.push_back(' ');
    std::size_t at = out_.size();
    right(*n.operand, power_of(n.op, dialect_));
    // "- -x" must not become a line comment.
    if (n.op == UnaryOp::Minus && at < out_.size() && out_[at] == '-') out_.insert(at, 1, ' ');
  }
  void print(const Case& n) {
    out_ += "CASE";
    if (n.operand) {
      out_.push_back(' ');
      expr(*n.operand);
    }
    for (const WhenThen& b : n.branches) {
      out_ += " WHEN ";
      expr(*b.when);
      out_ += " THEN ";
      expr(*b.then);
    }
    if (n.otherwise) {
      out_ += " ELSE ";
      expr(*n.otherwise);
    }
    out_ += " END";
  }
  void print(const Cast& n) {
    // :: is a chain node and never gets here.
    static constexpr std::string_view kOpen[] = {"CAST(", "TRY_CAST(", "", "PARSE(", "TRY_PARSE("};
    static_assert(std::size(kOpen) == static_cast<std::size_t>(CastKind::TryParse) + 1, "one opening per kind");
    out_ += kOpen[static_cast<int>(n.kind)];
    expr(*n.operand);
    out_ += " AS ";
    out_ += n.type.text;
    if (n.culture) {
      out_ += " USING ";
      expr(*n.culture);
    }
    out_.push_back(')');
  }
  void print(const Extract& n) {
    out_ += "EXTRACT(";
    print_ident(out_, n.field);
    out_ += n.comma ? ", " : " FROM ";
    expr(*n.operand);
    out_.push_back(')');
  }
  void print(const SpecialCall& n) {
    auto arg = [&](std::size_t i) -> const Expr* { return i < n.args.size() ? n.args[i].get() : nullptr; };
    switch (n.kind) {
      case SpecialKind::Trim: {
        static constexpr std::string_view kWhere[] = {"", "BOTH ", "LEADING ", "TRAILING "};
        out_ += "TRIM(";
        out_ += kWhere[static_cast<int>(n.where)];
        if (const Expr* chars = arg(0)) {
          expr(*chars);
          out_.push_back(' ');
        }
        out_ += "FROM ";
        if (const Expr* x = arg(1)) expr(*x);
        break;
      }
      case SpecialKind::Substring:
        out_ += "SUBSTRING(";
        if (const Expr* x = arg(0)) expr(*x);
        if (const Expr* from = arg(1)) {
          out_ += " FROM ";
          expr(*from);
        }
        if (const Expr* length = arg(2)) {
          out_ += " FOR ";
          expr(*length);
        }
        break;
      case SpecialKind::Position:
        out_ += "POSITION(";
        if (const Expr* x = arg(0)) {
          if (right_needs_parentheses(*x, d_.predicate_power) || right_open(*x) < d_.predicate_power) {
            parenthesised(*x);
          } else {
            expr(*x);
          }
        }
        out_ += " IN ";
        if (const Expr* in = arg(1)) expr(*in);
        break;
      case SpecialKind::Overlay:
        out_ += "OVERLAY(";
        if (const Expr* x = arg(0)) expr(*x);
        out_ += " PLACING ";
        if (const Expr* y = arg(1)) expr(*y);
        out_ += " FROM ";
        if (const Expr* from = arg(2)) expr(*from);
        if (const Expr* length = arg(3)) {
          out_ += " FOR ";
          expr(*length);
        }
        break;
    }
    out_.push_back(')');
  }
  void print(const Exists& n) {
    out_ += "EXISTS (";
    select(*n.query);
    out_.push_back(')');
  }
  void print(const Subquery& n) {
    out_.push_back('(');
    select(*n.query);
    out_.push_back(')');
  }
  void print(const Nested& n) { parenthesised(*n.inner); }
  void print(const Tuple& n) {
    out_.push_back('(');
    list(n.items);
    out_.push_back(')');
  }
  void print(const Array& n) {
    out_ += n.keyword ? "ARRAY[" : "[";
    list(n.items);
    out_.push_back(']');
  }
  void print(const StructLit& n) {
    out_.push_back('{');
    for (std::size_t i = 0; i < n.fields.size(); ++i) {
      if (i) out_ += ", ";
      print_ident(out_, n.fields[i].key);
      out_ += ": ";
      expr(*n.fields[i].value);
    }
    out_.push_back('}');
  }
  void print(const Lambda& n) {
    if (n.form == LambdaForm::Keyword) out_ += "LAMBDA ";
    if (n.form == LambdaForm::ParenArrow) out_.push_back('(');
    for (std::size_t i = 0; i < n.params.size(); ++i) {
      if (i) out_ += ", ";
      print_ident(out_, n.params[i].name);
      if (!n.params[i].type.empty()) {
        out_.push_back(' ');
        out_ += n.params[i].type;
      }
    }
    if (n.form == LambdaForm::ParenArrow) out_.push_back(')');
    out_ += n.form == LambdaForm::Keyword ? ": " : " -> ";
    expr(*n.body);
  }
  // Chain kinds are printed by expr(); these are never reached.
  void print(const Binary&) {}
  void print(const Quantified&) {}
  void print(const IsCheck&) {}
  void print(const IsDistinctFrom&) {}
  void print(const Between&) {}
  void print(const InList&) {}
  void print(const InSubquery&) {}
  void print(const Like&) {}
  void print(const Subscript&) {}
  void print(const AtTimeZone&) {}
  void print(const Collate&) {}
  void print(const FieldAccess&) {}
  void print(const JsonPath&) {}

  void null_treatment(NullTreatment n) {
    if (n == NullTreatment::Ignore) out_ += " IGNORE NULLS";
    if (n == NullTreatment::Respect) out_ += " RESPECT NULLS";
  }

  void order_items(const std::vector<OrderItem>& items) {
    out_ += "ORDER BY ";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ", ";
      const OrderItem& item = items[i];
      expr(*item.expr);
      if (item.ascending) out_ += *item.ascending ? " ASC" : " DESC";
      if (item.nulls_first) out_ += *item.nulls_first ? " NULLS FIRST" : " NULLS LAST";
    }
  }

  void frame_bound(const FrameBound& b) {
    switch (b.kind) {
      case BoundKind::UnboundedPreceding: out_ += "UNBOUNDED PRECEDING"; break;
      case BoundKind::UnboundedFollowing: out_ += "UNBOUNDED FOLLOWING"; break;
      case BoundKind::CurrentRow: out_ += "CURRENT ROW"; break;
      case BoundKind::Preceding:
        right(*b.offset, d_.predicate_power);
        out_ += " PRECEDING";
        break;
      case BoundKind::Following:
        right(*b.offset, d_.predicate_power);
        out_ += " FOLLOWING";
        break;
    }
  }

  void window(const WindowSpec& w) {
    const char* sep = "";
    if (!w.partition_by.empty()) {
      out_ += "PARTITION BY ";
      list(w.partition_by);
      sep = " ";
    }
    if (!w.order_by.empty()) {
      out_ += sep;
      order_items(w.order_by);
      sep = " ";
    }
    if (w.frame) {
      out_ += sep;
      static constexpr std::string_view kUnits[] = {"ROWS ", "RANGE ", "GROUPS "};
      out_ += kUnits[static_cast<int>(w.frame->units)];
      if (w.frame->end) {
        out_ += "BETWEEN ";
        frame_bound(w.frame->start);
        out_ += " AND ";
        frame_bound(*w.frame->end);
      } else {
        frame_bound(w.frame->start);
      }
    }
  }

  void print(const Function& n) {
    print_name(out_, n.name);
    if (n.args_kind == ArgsKind::Subquery) {
      out_.push_back('(');
      select(*n.subquery);
      out_.push_back(')');
    } else if (n.args_kind == ArgsKind::List) {
      out_.push_back('(');
      if (n.quantifier == Quantifier::Distinct) out_ += "DISTINCT ";
      if (n.quantifier == Quantifier::All) out_ += "ALL ";
      for (std::size_t i = 0; i < n.args.size(); ++i) {
        if (i) out_ += ", ";
        const FunctionArg& a = n.args[i];
        if (a.name) {
          print_ident(out_, *a.name);
          out_ += a.arrow == ArgArrow::ColonEquals ? " := " : " => ";
        }
        if (a.key) {
          expr(*a.key);
          out_ += ": ";
        }
        expr(*a.value);
      }
      if (n.json_null != JsonNull::None) {
        if (!n.args.empty()) out_.push_back(' ');
        out_ += n.json_null == JsonNull::NullOnNull ? "NULL ON NULL" : "ABSENT ON NULL";
      }
      if (!n.order_by.empty()) {
        out_.push_back(' ');
        order_items(n.order_by);
      }
      null_treatment(n.args_null_treatment);
      out_.push_back(')');
    }
    if (n.within_group) {
      out_ += " WITHIN GROUP (";
      order_items(*n.within_group);
      out_.push_back(')');
    }
    if (n.filter) {
      out_ += " FILTER (WHERE ";
      expr(*n.filter);
      out_.push_back(')');
    }
    null_treatment(n.null_treatment);
    if (n.over) {
      out_ += " OVER ";
      if (n.over->name) {
        print_ident(out_, *n.over->name);
      } else {
        out_.push_back('(');
        if (n.over->spec) window(*n.over->spec);
        out_.push_back(')');
      }
    }
  }

  void alias(const std::optional<Ident>& a) {
    if (!a) return;
    out_ += " AS ";
    print_ident(out_, *a);
  }

  void table(const TableFactor& t) {
    if (t.source) {
      expr(*t.source);
    } else {
      print_name(out_, t.name);
    }
    alias(t.alias);
    if (!t.columns.empty()) {
      out_.push_back('(');
      print_name_list(t.columns);
      out_.push_back(')');
    }
  }

  void select(const Select& q) {
    if (!q.with.empty()) {
      out_ += "WITH ";
      for (std::size_t i = 0; i < q.with.size(); ++i) {
        if (i) out_ += ", ";
        const Cte& cte = q.with[i];
        print_ident(out_, cte.name);
        if (!cte.columns.empty()) {
          out_.push_back('(');
          print_name_list(cte.columns);
          out_.push_back(')');
        }
        out_ += " AS (";
        select(*cte.query);
        out_.push_back(')');
      }
      out_.push_back(' ');
    }
    query_term(q);
    for (const SetArm& arm : q.set_ops) {
      static constexpr std::string_view kOps[] = {" UNION ", " INTERSECT ", " EXCEPT ", " MINUS "};
      out_ += kOps[static_cast<int>(arm.op)];
      if (arm.quantifier == Quantifier::All) out_ += "ALL ";
      if (arm.quantifier == Quantifier::Distinct) out_ += "DISTINCT ";
      if (arm.parenthesised) {
        out_.push_back('(');
        select(*arm.query);
        out_.push_back(')');
      } else {
        select(*arm.query);
      }
    }
    if (!q.order_by.empty()) {
      out_.push_back(' ');
      order_items(q.order_by);
    }
    if (q.limit) {
      out_ += " LIMIT ";
      expr(*q.limit);
    }
    if (q.offset) {
      out_ += " OFFSET ";
      expr(*q.offset);
    }
  }

  void query_term(const Select& q) {
    if (!q.values.empty()) {
      out_ += "VALUES ";
      for (std::size_t i = 0; i < q.values.size(); ++i) {
        if (i) out_ += ", ";
        out_.push_back('(');
        list(q.values[i]);
        out_.push_back(')');
      }
      return;
    }
    out_ += "SELECT ";
    if (q.quantifier == Quantifier::Distinct) out_ += "DISTINCT ";
    if (q.quantifier == Quantifier::All) out_ += "ALL ";
    if (q.top) {
      out_ += "TOP (";
      expr(*q.top);
      out_ += ") ";
    }
    for (std::size_t i = 0; i < q.items.size(); ++i) {
      if (i) out_ += ", ";
      expr(*q.items[i].expr);
      alias(q.items[i].alias);
    }
    for (std::size_t i = 0; i < q.from.size(); ++i) {
      out_ += i ? ", " : " FROM ";
      table(q.from[i].table);
      for (const Join& j : q.from[i].joins) {
        out_ += j.natural ? " NATURAL " : " ";
        for (std::string_view word : join_form(j.kind).words) {
          if (word.empty()) break;
          out_ += word;
          out_.push_back(' ');
        }
        out_ += "JOIN ";
        table(j.table);
        if (j.on) {
          out_ += " ON ";
          expr(*j.on);
        } else if (!j.using_columns.empty()) {
          out_ += " USING (";
          print_name_list(j.using_columns);
          out_.push_back(')');
        }
      }
    }
    if (q.where) {
      out_ += " WHERE ";
      expr(*q.where);
    }
    if (!q.group_by.empty()) {
      out_ += " GROUP BY ";
      list(q.group_by);
    }
    if (q.having) {
      out_ += " HAVING ";
      expr(*q.having);
    }
  }

  void print_name_list(const std::vector<Ident>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) out_ += ", ";
      print_ident(out_, names[i]);
    }
  }

  std::string& out_;
  Dialect dialect_;
  const DialectInfo& d_;
  struct SpineLink {
    const Expr* node;
    bool parentheses;  // around the node's left operand
  };
  std::vector<SpineLink> spine_;
};

}  // namespace

void print_expression(std::string& out, const Expr& e, Dialect dialect) {
  Printer(out, dialect).expr(e);
}

std::string print_expression(const Expr& e, Dialect dialect) {
  std::string out;
  out.reserve(64);
  print_expression(out, e, dialect);
  return out;
}

}  // namespace tarvex::sql
