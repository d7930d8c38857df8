// Nested queries: WITH, SELECT with its items, FROM sources (tables, derived
// tables, VALUES, table functions) and joins, WHERE, GROUP BY, HAVING, the
// set operations, ORDER BY, LIMIT and OFFSET.
#include "sql/joins.hpp"
#include "sql/parser_internal.hpp"

namespace tarvex::sql::detail {

bool is_join_word(std::string_view w) {
  for (const JoinForm& form : kJoinForms) {
    for (std::string_view k : form.words) {
      if (!k.empty() && equals_keyword(w, k)) return true;
    }
  }
  return false;
}

SelectPtr Parser::parse_query() {
  Level level(*this);
  if (!level.ok) return {};
  auto q = std::make_unique<Select>();
  if (accept_keyword("WITH")) {
    accept_keyword("RECURSIVE");
    do {
      Cte cte;
      if (!is_name_token(peek())) {
        fail("identifier");
        return {};
      }
      cte.name = ident_of(advance());
      if (accept_symbol("(")) {
        do {
          if (!is_name_token(peek())) {
            fail("identifier");
            return {};
          }
          cte.columns.push_back(ident_of(advance()));
        } while (accept_symbol(","));
        if (!expect_symbol(")")) return {};
      }
      if (!expect_keyword("AS") || !expect_symbol("(")) return {};
      cte.query = parse_query();
      if (!cte.query || !expect_symbol(")")) return {};
      q->with.push_back(std::move(cte));
    } while (accept_symbol(","));
  }
  if (!parse_query_term(*q)) return {};
  while (true) {
    SetArm arm;
    if (accept_keyword("UNION")) {
      arm.op = SetOp::Union;
    } else if (accept_keyword("INTERSECT")) {
      arm.op = SetOp::Intersect;
    } else if (accept_keyword("EXCEPT")) {
      arm.op = SetOp::Except;
    } else if (d_.set_minus && accept_keyword("MINUS")) {
      arm.op = SetOp::Minus;
    } else {
      break;
    }
    if (accept_keyword("ALL")) {
      arm.quantifier = Quantifier::All;
    } else if (accept_keyword("DISTINCT")) {
      arm.quantifier = Quantifier::Distinct;
    }
    if (peek().is_symbol("(")) {
      advance();
      arm.parenthesised = true;
      arm.query = parse_query();
      if (!arm.query || !expect_symbol(")")) return {};
    } else {
      arm.query = std::make_unique<Select>();
      if (!parse_query_term(*arm.query)) return {};
    }
    q->set_ops.push_back(std::move(arm));
  }
  if (peek().is_keyword("ORDER") && !parse_order_by(q->order_by)) return {};
  if (d_.row_limit == RowLimit::Limit && accept_keyword("LIMIT")) {
    q->limit = parse_expr(kNone);
    if (!q->limit) return {};
  }
  if (accept_keyword("OFFSET")) {
    q->offset = parse_expr(kNone);
    if (!q->offset) return {};
  }
  return q;
}

bool Parser::parse_query_term(Select& q) {
  if (d_.values_lists == ValuesList::Query && peek().is_keyword("VALUES")) return parse_values(q);
  if (!expect_keyword("SELECT")) return false;
  if (accept_keyword("DISTINCT")) {
    q.quantifier = Quantifier::Distinct;
  } else if (accept_keyword("ALL")) {
    q.quantifier = Quantifier::All;
  }
  if (d_.row_limit == RowLimit::Top && accept_keyword("TOP")) {
    if (accept_symbol("(")) {
      q.top = parse_expr(kNone);
      if (!q.top || !expect_symbol(")")) return false;
    } else if (peek().kind == TokenKind::Number) {
      q.top = make(NumberLit{std::string(advance().text)});
    } else {
      return fail("(");
    }
  }
  do {
    SelectItem item;
    std::size_t length = 0;
    if (at_wildcard(length, true)) {
      item.expr = parse_wildcard(length);
    } else {
      item.expr = parse_expr(kNone);
      if (!item.expr) return false;
      if (!parse_alias(item.alias)) return false;
    }
    q.items.push_back(std::move(item));
  } while (accept_symbol(","));
  if (accept_keyword("FROM")) {
    do {
      FromItem from;
      if (!parse_table_factor(from.table)) return false;
      while (true) {
        Join join;
        if (!parse_join_kind(join)) {
          if (failed_) return false;
          break;
        }
        if (!parse_table_factor(join.table)) return false;
        if (join_form(join.kind).condition && !join.natural) {
          if (accept_keyword("ON")) {
            join.on = parse_expr(kNone);
            if (!join.on) return false;
          } else if (accept_keyword("USING")) {
            if (!expect_symbol("(") || !parse_name_list(join.using_columns)) return false;
          } else {
            return fail("ON");
          }
        }
        from.joins.push_back(std::move(join));
      }
      q.from.push_back(std::move(from));
    } while (accept_symbol(","));
  }
  if (accept_keyword("WHERE")) {
    q.where = parse_expr(kNone);
    if (!q.where) return false;
  }
  if (peek().is_keyword("GROUP")) {
    advance();
    if (!expect_keyword("BY") || !parse_expr_list(q.group_by)) return false;
  }
  if (accept_keyword("HAVING")) {
    q.having = parse_expr(kNone);
    if (!q.having) return false;
  }
  return true;
}

bool Parser::parse_values(Select& q) {
  advance();
  do {
    std::vector<ExprPtr> row;
    if (!expect_symbol("(") || !parse_expr_list(row) || !expect_symbol(")")) return false;
    q.values.push_back(std::move(row));
  } while (accept_symbol(","));
  return true;
}

bool Parser::parse_name_list(std::vector<Ident>& out) {
  do {
    if (!is_name_token(peek())) return fail("identifier");
    out.push_back(ident_of(advance()));
  } while (accept_symbol(","));
  return expect_symbol(")");
}

bool Parser::parse_alias(std::optional<Ident>& alias) {
  if (accept_keyword("AS")) {
    if (!is_word_or_quoted(peek())) return fail("identifier");
    alias = ident_of(advance());
  } else if (is_alias_token(peek())) {
    alias = ident_of(advance());
  }
  return true;
}

bool Parser::parse_table_factor(TableFactor& table) {
  bool derived = false;
  if (peek().is_symbol("(") && (starts_query(1) || peek(1).is_keyword("VALUES"))) {
    advance();
    Subquery q;
    // Where VALUES is no query of its own, the list stands alone here.
    if (d_.values_lists != ValuesList::Query && peek().is_keyword("VALUES")) {
      q.query = std::make_unique<Select>();
      if (!parse_values(*q.query)) return false;
    } else {
      q.query = parse_query();
      if (!q.query) return false;
    }
    if (!expect_symbol(")")) return false;
    table.source = make(std::move(q));
    derived = true;
  } else {
    const Token& first = peek();
    if (!is_name_token(first) || (first.kind == TokenKind::Word && word_in(kClauseWords, first.text))) {
      return fail("table name");
    }
    std::vector<Ident> name;
    name.push_back(ident_of(advance()));
    while (peek().is_symbol(".")) {
      advance();
      if (!is_word_or_quoted(peek())) return fail("identifier");
      name.push_back(ident_of(advance()));
    }
    if (peek().is_symbol("(")) {
      // Snowflake takes a table function only inside TABLE(..).
      if (!d_.bare_table_functions &&
          !(name.size() == 1 && name.front().quote == Quote::None && equals_keyword(name.front().value, "TABLE"))) {
        return fail("a table name or TABLE(..)");
      }
      table.source = parse_function(std::move(name));
      if (!table.source) return false;
    } else {
      table.name = std::move(name);
    }
  }
  if (derived && d_.derived_alias_required && !peek().is_keyword("AS") && !is_alias_token(peek())) {
    return fail("AS and an alias");
  }
  if (!parse_alias(table.alias)) return false;
  const bool columns_here = derived || (table.source && d_.function_column_aliases);
  if (table.alias && columns_here && accept_symbol("(") && !parse_name_list(table.columns)) return false;
  // SQL Server has no names of its own for the columns of a VALUES list.
  if (derived && d_.derived_alias_required && table.columns.empty() &&
      !table.source->as<Subquery>()->query->values.empty()) {
    return fail("(column names)");
  }
  return true;
}

bool Parser::parse_join_kind(Join& join) {
  std::size_t k = 0;
  if (peek().is_keyword("NATURAL")) {
    if (!has(kNaturalJoins, dialect_)) return fail("a join of this dialect");
    join.natural = true;
    k = 1;
  }
  std::size_t partial = 0;  // the words of a join of the dialect without their JOIN
  for (const JoinForm& form : kJoinForms) {
    std::size_t n = k;
    bool words = true;
    for (std::string_view w : form.words) {
      if (w.empty()) break;
      words = words && peek(n).is_keyword(w);
      ++n;
    }
    if (!words) continue;
    if (form.outer && peek(n).is_keyword("OUTER")) ++n;
    const bool ours = has(form.dialects, dialect_) && (!join.natural || form.natural);
    if (!peek(n).is_keyword("JOIN")) {
      if (ours && n > 0) partial = std::max(partial, n);
      continue;
    }
    if (!ours) break;
    join.kind = form.kind;
    for (std::size_t i = 0; i <= n; ++i) advance();
    return true;
  }
  if (partial != 0) {
    for (std::size_t i = 0; i < partial; ++i) advance();
    return fail("JOIN");
  }
  if (k == 1 || (peek().kind == TokenKind::Word && is_join_word(peek().text))) return fail("a join of this dialect");
  return false;
}

}  // namespace tarvex::sql::detail
