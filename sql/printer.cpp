#include "sql/printer.hpp"

#include <string_view>
#include <type_traits>

#include "sql/dialect.hpp"

namespace tarvex::sql {

namespace {

std::string_view binary_text(BinaryOp op) {
  switch (op) {
    case BinaryOp::Or: return " OR ";
    case BinaryOp::Xor: return " XOR ";
    case BinaryOp::And: return " AND ";
    case BinaryOp::Eq: return " = ";
    case BinaryOp::NotEq: return " <> ";
    case BinaryOp::BangEq: return " != ";
    case BinaryOp::Lt: return " < ";
    case BinaryOp::LtEq: return " <= ";
    case BinaryOp::Gt: return " > ";
    case BinaryOp::GtEq: return " >= ";
    case BinaryOp::Concat: return " || ";
    case BinaryOp::Plus: return " + ";
    case BinaryOp::Minus: return " - ";
    case BinaryOp::Multiply: return " * ";
    case BinaryOp::Divide: return " / ";
    case BinaryOp::Modulo: return " % ";
  }
  return " ";
}

bool is_or(const Expr& e) {
  const Binary* b = e.as<Binary>();
  return b != nullptr && (b->op == BinaryOp::Or || b->op == BinaryOp::Xor);
}

// An AND operand whose top is OR or XOR: only trees that the system builds
// have one (parsed text keeps its own parentheses as Nested nodes).
bool needs_parentheses(const Expr& parent, const Expr& child) {
  const Binary* b = parent.as<Binary>();
  return b != nullptr && b->op == BinaryOp::And && is_or(child);
}

void print_ident(std::string& out, const Ident& id) {
  if (id.quote == Quote::None) {
    out += id.value;
    return;
  }
  const char open = static_cast<char>(id.quote);
  append_quoted(out, open, id.quote == Quote::Bracket ? ']' : open, id.value);
}

void print_name(std::string& out, const std::vector<Ident>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.push_back('.');
    print_ident(out, parts[i]);
  }
}

void print_string(std::string& out, const StringLit& s) {
  if (s.prefix) out.push_back(s.prefix);
  if (s.escapes) {
    out.push_back(s.quote);
    out += s.value;
    out.push_back(s.quote);
  } else {
    append_quoted(out, s.quote, s.quote, s.value);
  }
}

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  // Infix and postfix chains (a + b + c ...) are built by the parser's loop,
  // so their depth follows the input's length: follow the left-hand spine
  // with a loop, print its bottom, then each node's own part on the way up.
  void expr(const Expr& e) {
    const Expr* cur = &e;
    std::size_t base = spine_.size();
    while (const Expr* left = spine_left(*cur)) {
      spine_.push_back(cur);
      cur = left;
    }
    node(*cur);
    while (spine_.size() > base) {
      const Expr* n = spine_.back();
      spine_.pop_back();
      suffix(*n);
    }
  }

 private:
  // The left operand of a chain node, when it can be printed without
  // parentheses in front of the node's own part.
  static const Expr* spine_left(const Expr& e) {
    const Expr* left = left_operand(e);
    if (left == nullptr || needs_parentheses(e, *left)) return nullptr;
    return left;
  }

  static const Expr* left_operand(const Expr& e) {
    return std::visit(
        [](const auto& n) -> const Expr* {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, Binary> || std::is_same_v<T, IsDistinctFrom>) {
            return n.left.get();
          } else if constexpr (std::is_same_v<T, IsCheck> || std::is_same_v<T, Between> ||
                               std::is_same_v<T, InList> || std::is_same_v<T, InSubquery> ||
                               std::is_same_v<T, Like> || std::is_same_v<T, Subscript> ||
                               std::is_same_v<T, AtTimeZone>) {
            return n.operand.get();
          } else if constexpr (std::is_same_v<T, Cast>) {
            return n.kind == CastKind::DoubleColon ? n.operand.get() : nullptr;
          } else {
            return nullptr;
          }
        },
        e.node);
  }

  void operand(const Expr& parent, const Expr& child) {
    if (needs_parentheses(parent, child)) {
      out_.push_back('(');
      expr(child);
      out_.push_back(')');
    } else {
      expr(child);
    }
  }

  // The part of a chain node that follows its left operand.
  void suffix(const Expr& e) {
    std::visit(
        [this, &e](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, Binary>) {
            out_ += binary_text(n.op);
            operand(e, *n.right);
          } else if constexpr (std::is_same_v<T, IsDistinctFrom>) {
            out_ += n.negated ? " IS NOT DISTINCT FROM " : " IS DISTINCT FROM ";
            expr(*n.right);
          } else if constexpr (std::is_same_v<T, IsCheck>) {
            out_ += n.negated ? " IS NOT " : " IS ";
            static constexpr std::string_view kWhat[] = {"NULL", "TRUE", "FALSE", "UNKNOWN"};
            out_ += kWhat[static_cast<int>(n.what)];
          } else if constexpr (std::is_same_v<T, Between>) {
            out_ += n.negated ? " NOT BETWEEN " : " BETWEEN ";
            expr(*n.low);
            out_ += " AND ";
            expr(*n.high);
          } else if constexpr (std::is_same_v<T, InList>) {
            out_ += n.negated ? " NOT IN (" : " IN (";
            list(n.items);
            out_.push_back(')');
          } else if constexpr (std::is_same_v<T, InSubquery>) {
            out_ += n.negated ? " NOT IN (" : " IN (";
            select(*n.query);
            out_.push_back(')');
          } else if constexpr (std::is_same_v<T, Like>) {
            out_ += n.negated ? " NOT " : " ";
            out_ += n.ilike ? "ILIKE " : "LIKE ";
            expr(*n.pattern);
            if (n.escape) {
              out_ += " ESCAPE ";
              expr(*n.escape);
            }
          } else if constexpr (std::is_same_v<T, Subscript>) {
            out_.push_back('[');
            expr(*n.index);
            out_.push_back(']');
          } else if constexpr (std::is_same_v<T, AtTimeZone>) {
            out_ += " AT TIME ZONE ";
            expr(*n.zone);
          } else if constexpr (std::is_same_v<T, Cast>) {
            out_ += "::";
            out_ += n.type.text;
          }
        },
        e.node);
  }

  void node(const Expr& e) {
    if (const Expr* left = left_operand(e)) {
      operand(e, *left);
      suffix(e);
      return;
    }
    std::visit([this](const auto& n) { print(n); }, e.node);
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
    expr(*n.value);
    if (!n.unit.empty()) {
      out_.push_back(' ');
      out_ += n.unit;
    }
  }
  void print(const Unary& n) {
    switch (n.op) {
      case UnaryOp::Not: out_ += "NOT "; break;
      case UnaryOp::Minus: out_.push_back('-'); break;
      case UnaryOp::Plus: out_.push_back('+'); break;
    }
    std::size_t at = out_.size();
    expr(*n.operand);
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
    // Only CAST and TRY_CAST get here; :: is a chain node.
    out_ += n.kind == CastKind::TryCast ? "TRY_CAST(" : "CAST(";
    expr(*n.operand);
    out_ += " AS ";
    out_ += n.type.text;
    out_.push_back(')');
  }
  void print(const Extract& n) {
    out_ += "EXTRACT(";
    print_ident(out_, n.field);
    out_ += " FROM ";
    expr(*n.operand);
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
  void print(const Nested& n) {
    out_.push_back('(');
    expr(*n.inner);
    out_.push_back(')');
  }
  void print(const Tuple& n) {
    out_.push_back('(');
    list(n.items);
    out_.push_back(')');
  }
  // Chain kinds are printed by node(); these are never reached.
  void print(const Binary&) {}
  void print(const IsCheck&) {}
  void print(const IsDistinctFrom&) {}
  void print(const Between&) {}
  void print(const InList&) {}
  void print(const InSubquery&) {}
  void print(const Like&) {}
  void print(const Subscript&) {}
  void print(const AtTimeZone&) {}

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
        expr(*b.offset);
        out_ += " PRECEDING";
        break;
      case BoundKind::Following:
        expr(*b.offset);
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
          out_ += " => ";
        }
        expr(*a.value);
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
    if (t.subquery) {
      expr(*t.subquery);
    } else {
      print_name(out_, t.name);
    }
    alias(t.alias);
  }

  void select(const Select& q) {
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
        static constexpr std::string_view kJoins[] = {" JOIN ",       " INNER JOIN ", " LEFT JOIN ",
                                                      " RIGHT JOIN ", " FULL JOIN ",  " CROSS JOIN "};
        out_ += kJoins[static_cast<int>(j.kind)];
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

  void print_name_list(const std::vector<Ident>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) out_ += ", ";
      print_ident(out_, names[i]);
    }
  }

  std::string& out_;
  std::vector<const Expr*> spine_;
};

}  // namespace

void print_expression(std::string& out, const Expr& e) { Printer(out).expr(e); }

std::string print_expression(const Expr& e) {
  std::string out;
  out.reserve(64);
  print_expression(out, e);
  return out;
}

}  // namespace tarvex::sql
