// The SQL expression engine: grammar, printed form, errors, nesting, and
// hostile input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sql/parser.hpp"
#include "sql/printer.hpp"
#include "sql/walk.hpp"
#include "tests/cpp/dialect_cases.hpp"

namespace tarvex::sql {
namespace {

// The test's own dialect constants hide the dialect bit sets of the same names.
using tarvex::testing::kDuck, tarvex::testing::kPg, tarvex::testing::kDbx, tarvex::testing::kSnow,
    tarvex::testing::kTsql, tarvex::testing::DialectCase;

// Parses, prints, and checks that the printed text parses to the same tree.
std::string round_trip(std::string_view text, sql::Dialect d) {
  auto first = parse_expression(text, d);
  if (!first) return "ERROR " + parse_error_message(first.error());
  std::string printed = print_expression(**first, d);
  auto second = parse_expression(printed, d);
  EXPECT_TRUE(second.has_value()) << name(d) << ": " << text << " printed as " << printed << ": "
                                  << (second ? "" : parse_error_message(second.error()));
  if (second) {
    EXPECT_TRUE(same_tree(**first, **second)) << name(d) << ": " << text << " printed as " << printed;
    EXPECT_EQ(print_expression(**second, d), printed);
  }
  return printed;
}

TEST(Parser, GrammarPrintsBackInOneCanonicalLine) {
  const DialectCase cases[] = {
      // literals
      {kDuck, "1 + 1.50 + .5 + 1e10 + 1.5E-3", "1 + 1.50 + .5 + 1e10 + 1.5E-3"},
      {kDuck, "'it''s'", "'it''s'"},
      {kPg, "e'a\\nb\\'c'", "E'a\\nb\\'c'"},
      {kTsql, "n'x''y'", "N'x''y'"},
      {kDbx, "'a\\tb' || \"c\\\"d\"", "'a\\tb' || \"c\\\"d\""},
      {kDbx, "'it''s' + 'a\\_b' + '\\u00e9'", "'it''s' + 'a\\_b' + '\\u00e9'"},
      {kPg, "E'\\x41\\101' || e'\\\\'", "E'\\x41\\101' || E'\\\\'"},
      {kSnow, "'a\\'b\\\\'", "'a\\'b\\\\'"},
      {kDuck, "true AND false OR null", "TRUE AND FALSE OR NULL"},
      {kDuck, "date '2024-01-01' < timestamp '2024-01-01 10:00'", "DATE '2024-01-01' < TIMESTAMP '2024-01-01 10:00'"},
      {kPg, "interval '7' day + interval '7 days'", "INTERVAL '7' DAY + INTERVAL '7 days'"},
      {kDbx, "interval 7 days", "INTERVAL 7 DAYS"},
      {kSnow, "INTERVAL '1-2' year to month", "INTERVAL '1-2' YEAR TO MONTH"},
      // names
      {kDuck, "a.b.\"C d\" + _x$1 + été", "a.b.\"C d\" + _x$1 + été"},
      {kDbx, "`a b`.`c``d`", "`a b`.`c``d`"},
      {kTsql, "[a b].[c]]d] + \"e\"", "[a b].[c]]d] + \"e\""},
      // operators and precedence-neutral printing
      {kDuck, "a=b and c<>d or e!=f xor g<=h", "a = b AND c <> d OR e != f XOR g <= h"},
      {kDuck, "-a * +b % c / d - e", "-a * +b % c / d - e"},
      {kDuck, "- -a", "- -a"},
      {kDuck, "not not a", "NOT NOT a"},
      {kPg, "a is null or b is not null or c is true or d is not false or e is unknown",
       "a IS NULL OR b IS NOT NULL OR c IS TRUE OR d IS NOT FALSE OR e IS UNKNOWN"},
      {kPg, "a is distinct from b and c is not distinct from d", "a IS DISTINCT FROM b AND c IS NOT DISTINCT FROM d"},
      {kDuck, "x not between 1 and 2 and y between a + 1 and b", "x NOT BETWEEN 1 AND 2 AND y BETWEEN a + 1 AND b"},
      {kDuck, "x in (1, 2) and y not in ('a')", "x IN (1, 2) AND y NOT IN ('a')"},
      {kSnow, "x like 'a%' and y not ilike 'b' escape '!'", "x LIKE 'a%' AND y NOT ILIKE 'b' ESCAPE '!'"},
      {kPg, "a || b || c", "a || b || c"},
      {kDuck, "x::int + y::decimal(12,2)::text", "x::INT + y::DECIMAL(12, 2)::TEXT"},
      {kPg, "x::double precision + y::character varying(10) + z::int[]",
       "x::DOUBLE PRECISION + y::CHARACTER VARYING(10) + z::INT[]"},
      {kDbx, "arr[0] + m['k']", "arr[0] + m['k']"},
      {kPg, "ts at time zone 'UTC'", "ts AT TIME ZONE 'UTC'"},
      // CASE, CAST, EXTRACT, EXISTS, subqueries, parentheses, tuples
      {kDuck, "case x when 1 then 'a' when 2 then 'b' else 'c' end",
       "CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END"},
      {kDuck, "case when a > 0 then 1 end", "CASE WHEN a > 0 THEN 1 END"},
      {kSnow, "try_cast(x as number(38, 0)) + cast(y as \"My Type\")",
       "TRY_CAST(x AS NUMBER(38, 0)) + CAST(y AS \"My Type\")"},
      {kPg, "cast(ts as timestamp with time zone) + ts::pg_catalog.varchar(max)",
       "CAST(ts AS TIMESTAMP WITH TIME ZONE) + ts::PG_CATALOG.VARCHAR(MAX)"},
      {kPg, "extract(year from ts) + extract(\"Day\" from ts)", "EXTRACT(YEAR FROM ts) + EXTRACT(\"Day\" FROM ts)"},
      {kDuck, "exists (select 1 from t) and not exists (select * from u)",
       "EXISTS (SELECT 1 FROM t) AND NOT EXISTS (SELECT * FROM u)"},
      {kDuck, "(select max(x) from t) > ((1))", "(SELECT max(x) FROM t) > ((1))"},
      {kDuck, "(a, b) in ((1, 2), (3, 4))", "(a, b) IN ((1, 2), (3, 4))"},
      // calls
      {kDuck, "now() + xor(a, b)", "now() + xor(a, b)"},
      {kPg, "current_date - localtimestamp + t.current_date", "current_date - localtimestamp + t.current_date"},
      {kDuck, "count(*) + count(t.*) + count(distinct x) + count(all y)",
       "count(*) + count(t.*) + count(DISTINCT x) + count(ALL y)"},
      {kSnow, "\"My Fn\"(1) + analytics.fn(a => 1, b)", "\"My Fn\"(1) + analytics.fn(a => 1, b)"},
      {kPg, "string_agg(x, ',' order by y desc nulls first)", "string_agg(x, ',' ORDER BY y DESC NULLS FIRST)"},
      {kPg, "percentile_cont(0.5) within group (order by x) filter (where y) over (partition by z)",
       "percentile_cont(0.5) WITHIN GROUP (ORDER BY x) FILTER (WHERE y) OVER (PARTITION BY z)"},
      {kSnow, "lag(x) ignore nulls over (order by t)", "lag(x) IGNORE NULLS OVER (ORDER BY t)"},
      {kDuck, "first(x ignore nulls) over w", "first(x IGNORE NULLS) OVER w"},
      {kDbx, "sum(x) over (order by t rows between 2 preceding and current row)",
       "sum(x) OVER (ORDER BY t ROWS BETWEEN 2 PRECEDING AND CURRENT ROW)"},
      {kPg, "sum(x) over (range unbounded preceding) + sum(y) over ()",
       "sum(x) OVER (RANGE UNBOUNDED PRECEDING) + sum(y) OVER ()"},
      {kTsql, "sum(x) filter (where y = 1)", "sum(x) FILTER (WHERE y = 1)"},
      // subqueries
      {kPg,
       "x in (select distinct a.id as k, b.v from s.t as a join u b on a.id = b.id left outer join w using (k) "
       "cross join z where b.v > 0 group by 1, 2 having count(*) > 1 order by 1 desc limit 10 offset 5)",
       "x IN (SELECT DISTINCT a.id AS k, b.v FROM s.t AS a JOIN u AS b ON a.id = b.id LEFT JOIN w USING (k) "
       "CROSS JOIN z WHERE b.v > 0 GROUP BY 1, 2 HAVING count(*) > 1 ORDER BY 1 DESC LIMIT 10 OFFSET 5)"},
      {kTsql, "x in (select top 5 id from t)", "x IN (SELECT TOP (5) id FROM t)"},
      {kDuck, "(select a from (select 1 as a) as d)", "(SELECT a FROM (SELECT 1 AS a) AS d)"},
      {kDuck, "fn((select 1))", "fn((SELECT 1))"},
      {kDuck, "fn(select 1)", "fn(SELECT 1)"},
      // comments and layout vanish
      {kDuck, "a /* one /* nested */ */ +\n  -- line\n b", "a + b"},
  };
  for (const DialectCase& c : cases) {
    EXPECT_EQ(round_trip(c.text, c.dialect), c.expected) << name(c.dialect) << ": " << c.text;
  }
}

TEST(Parser, EveryPrintedNameReadsBackAsTheSameName) {
  // The closing quote character is doubled inside every quoted name.
  Identifier tricky{Ident{"a\"b`c]d", Quote::Double}};
  EXPECT_EQ(print_expression(*make(tricky), kTsql), "\"a\"\"b`c]d\"");
  tricky.name.quote = Quote::Backtick;
  EXPECT_EQ(print_expression(*make(tricky), kTsql), "`a\"b``c]d`");
  tricky.name.quote = Quote::Bracket;
  EXPECT_EQ(print_expression(*make(tricky), kTsql), "[a\"b`c]]d]");
  auto back = parse_expression("[a\"b`c]]d]", kTsql);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(same_tree(**back, *make(tricky)));
}

TEST(Parser, AStringStandingForANamePrintsBackAsTheOneTokenItWas) {
  // Struct keys and EXTRACT fields written as strings, in every string form
  // the dialect reads: re-quoting the body would let it end early and the
  // rest read as more SQL.
  const DialectCase cases[] = {
      {kDuck, "{$$x'; DROP TABLE t; --$$: 1} IS NOT NULL", "{$$x'; DROP TABLE t; --$$: 1} IS NOT NULL"},
      {kSnow, "{$$x'; DROP TABLE t; --$$: 1} IS NOT NULL", "{$$x'; DROP TABLE t; --$$: 1} IS NOT NULL"},
      {kDuck, "{$t$k'$t$: 1}", "{$t$k'$t$: 1}"},
      {kSnow, "{X'0': 1}", "{X'0': 1}"},
      {kDuck, "{x'0': 1, b'1': 2}", "{x'0': 1, b'1': 2}"},
      {kDuck, "{E'k2': 1}", "{E'k2': 1}"},
      {kDuck, "{e'a\\'b': 1}", "{e'a\\'b': 1}"},
      {kDuck, "{'it''s': 1, \"q\"\"n\": 2, k: 3}", "{'it''s': 1, \"q\"\"n\": 2, k: 3}"},
      {kSnow, "{'a\\'b\\\\': 1}", "{'a\\'b\\\\': 1}"},
      {kPg, "extract('ye''ar' from ts)", "EXTRACT('ye''ar' FROM ts)"},
      {kSnow, "extract('a\\'b', ts)", "EXTRACT('a\\'b', ts)"},
  };
  for (const DialectCase& c : cases) {
    EXPECT_EQ(round_trip(c.text, c.dialect), c.expected) << name(c.dialect) << ": " << c.text;
  }
}

TEST(Parser, ErrorsNameWhatWasExpectedAndWhere) {
  const DialectCase cases[] = {
      {kDuck, "", "sql parser error: Expected: an expression, found: EOF"},
      {kDuck, "  -- only a comment", "sql parser error: Expected: an expression, found: EOF"},
      {kDuck, "amount amount", "unexpected trailing input starting at `amount`; expected a single expression"},
      {kDuck, "amount;", "unexpected trailing input starting at `;`; expected a single expression"},
      {kDuck, "a /* c */ 'x'", "unexpected trailing input starting at `'x'`; expected a single expression"},
      {kDuck, "SUM(x) AS total", "unexpected trailing input starting at `AS`; expected a single expression"},
      {kTsql, "x::int", "unexpected trailing input starting at `::`; expected a single expression"},
      {kTsql, "a || b", "unexpected trailing input starting at `||`; expected a single expression"},
      {kDuck, "SUM(amount", "sql parser error: Expected: ), found: EOF"},
      {kDuck, "a +", "sql parser error: Expected: an expression, found: EOF"},
      {kDuck, "a + )", "sql parser error: Expected: an expression, found: ) at Line: 1, Column: 5"},
      {kPg, "a +\n  FROM t", "sql parser error: Expected: an expression, found: FROM at Line: 2, Column: 3"},
      {kPg, "'é' + \\", "sql parser error: Unexpected character `\\` at Line: 1, Column: 7"},
      {kDuck, "'abc", "sql parser error: Unterminated string literal at Line: 1, Column: 1"},
      {kDuck, "x = \"abc", "sql parser error: Unterminated quoted identifier at Line: 1, Column: 5"},
      {kDbx, "x = \"abc", "sql parser error: Unterminated string literal at Line: 1, Column: 5"},
      {kDbx, "'abc\\'", "sql parser error: Unterminated string literal at Line: 1, Column: 1"},
      {kTsql, "[abc", "sql parser error: Unterminated quoted identifier at Line: 1, Column: 1"},
      {kDuck, "`a`", "sql parser error: Unexpected character ``` at Line: 1, Column: 1"},
      {kDuck, "a /* open", "sql parser error: Unterminated block comment at Line: 1, Column: 3"},
      {kDuck, "CASE x END", "sql parser error: Expected: WHEN, found: END at Line: 1, Column: 8"},
      {kDuck, "CASE WHEN a 1 END", "sql parser error: Expected: THEN, found: 1 at Line: 1, Column: 13"},
      {kDuck, "CASE WHEN a THEN 1", "sql parser error: Expected: END, found: EOF"},
      {kDuck, "CAST(x int)", "sql parser error: Expected: AS, found: int at Line: 1, Column: 8"},
      {kDuck, "CAST(x AS 5)", "sql parser error: Expected: data type, found: 5 at Line: 1, Column: 11"},
      {kDuck, "x IS 5",
       "sql parser error: Expected: NULL, TRUE, FALSE, UNKNOWN or DISTINCT FROM, found: 5 at Line: 1, Column: 6"},
      {kDuck, "x BETWEEN 1 OR 2", "sql parser error: Expected: AND, found: OR at Line: 1, Column: 13"},
      {kDuck, "x IN ()", "sql parser error: Expected: an expression, found: ) at Line: 1, Column: 7"},
      {kDuck, "x IN 1", "sql parser error: Expected: (, found: 1 at Line: 1, Column: 6"},
      {kDuck, "x::", "sql parser error: Expected: data type, found: EOF"},
      {kDuck, "t.*", "sql parser error: Expected: identifier, found: * at Line: 1, Column: 3"},
      {kDuck, "*", "sql parser error: Expected: an expression, found: * at Line: 1, Column: 1"},
      {kDuck, "sum(x) OVER", "sql parser error: Expected: (, found: EOF"},
      {kDuck, "sum(x) FILTER (x)", "sql parser error: Expected: WHERE, found: x at Line: 1, Column: 16"},
      {kDuck, "x IN (SELECT a FROM t LEFT u)", "sql parser error: Expected: JOIN, found: u at Line: 1, Column: 28"},
      {kDuck, "x IN (SELECT a FROM t JOIN u)", "sql parser error: Expected: ON, found: ) at Line: 1, Column: 29"},
      {kDuck, "()", "sql parser error: Expected: an expression, found: ) at Line: 1, Column: 2"},
  };
  for (const DialectCase& c : cases) {
    auto e = parse_expression(c.text, c.dialect);
    ASSERT_FALSE(e.has_value()) << name(c.dialect) << ": " << c.text;
    EXPECT_EQ(parse_error_message(e.error()), c.expected) << name(c.dialect) << ": " << c.text;
  }
}

// The error is a value until a caller writes it: the kind, the description
// without the position, and the position as numbers (0 where there is none).
TEST(Parser, ErrorsAreValuesWithTheirPosition) {
  struct ValueCase {
    const char* text;
    ParseErrorKind kind;
    const char* description;
    std::size_t line;
    std::size_t column;
  };
  const ValueCase cases[] = {
      {"a +\n  FROM t", ParseErrorKind::Syntax, "Expected: an expression, found: FROM", 2, 3},
      {"SUM(amount", ParseErrorKind::Syntax, "Expected: ), found: EOF", 0, 0},
      {"x = 'abc", ParseErrorKind::Syntax, "Unterminated string literal", 1, 5},
      {"a\n   b", ParseErrorKind::TrailingInput, "b", 2, 4},
      {"((((((((((((((((((((((((((((((((((((((((((((((((((x))))))))))))))))))))))))))))))))))))))))))))))))))",
       ParseErrorKind::Syntax, "recursion limit exceeded", 0, 0},
  };
  for (const ValueCase& c : cases) {
    auto e = parse_expression(c.text, kPg);
    ASSERT_FALSE(e.has_value()) << c.text;
    EXPECT_EQ(e.error().kind, c.kind) << c.text;
    EXPECT_EQ(e.error().description, c.description) << c.text;
    EXPECT_EQ(e.error().line, c.line) << c.text;
    EXPECT_EQ(e.error().column, c.column) << c.text;
  }
}

std::string nested(std::size_t pairs, std::string_view inner = "amount") {
  return std::string(pairs, '(') + std::string(inner) + std::string(pairs, ')');
}

TEST(Parser, NestingLimitCountsEveryRecursiveEntry) {
  for (sql::Dialect d : kAllDialects) {
    EXPECT_EQ(round_trip(nested(49), d), nested(49)) << name(d);
    auto too_deep = parse_expression(nested(50), d);
    ASSERT_FALSE(too_deep.has_value()) << name(d);
    EXPECT_EQ(parse_error_message(too_deep.error()), "sql parser error: recursion limit exceeded");
    auto hundred = parse_expression(nested(100), d);
    ASSERT_FALSE(hundred.has_value());
    EXPECT_EQ(parse_error_message(hundred.error()), "sql parser error: recursion limit exceeded");
  }
  // Calls, unary operators and subqueries count as well.
  std::string calls;
  for (int i = 0; i < 60; ++i) calls += "f(";
  calls += 'x';
  calls.append(60, ')');
  EXPECT_EQ(parse_error_message(parse_expression(calls, kDuck).error()), "sql parser error: recursion limit exceeded");
  std::string nots;
  for (int i = 0; i < 60; ++i) nots += "NOT ";
  EXPECT_EQ(parse_error_message(parse_expression(nots + "x", kDuck).error()),
            "sql parser error: recursion limit exceeded");
  std::string selects;
  for (int i = 0; i < 30; ++i) selects += "x IN (SELECT ";
  selects += '1';
  selects.append(30, ')');
  EXPECT_EQ(parse_error_message(parse_expression(selects, kDuck).error()),
            "sql parser error: recursion limit exceeded");
}

TEST(Parser, HostileInputGivesAnErrorOrATreeNeverACrash) {
  const std::size_t mb = 1 << 20;
  EXPECT_EQ(parse_error_message(parse_expression(std::string(mb, '('), kDuck).error()),
            "sql parser error: recursion limit exceeded");
  EXPECT_EQ(parse_error_message(parse_expression(std::string(mb, ')'), kDuck).error()),
            "sql parser error: Expected: an expression, found: ) at Line: 1, Column: 1");
  EXPECT_EQ(parse_expression(std::string(mb, '\''), kDuck).has_value(), true);  // pairs of doubled quotes: a string
  EXPECT_FALSE(parse_expression(std::string(mb + 1, '\''), kDuck).has_value());

  // Invalid UTF-8 inside quotes and names survives the round trip unchanged.
  for (sql::Dialect d : kAllDialects) {
    std::string text = "'\xff\xfe' = \xc3 + \xe2\x82";
    auto e = parse_expression(text, d);
    ASSERT_TRUE(e.has_value()) << name(d);
    EXPECT_EQ(print_expression(**e, d), text);
  }

  // Random bytes, with a fixed seed.
  std::mt19937 rng(12345);
  for (int i = 0; i < 2000; ++i) {
    std::string junk(rng() % 40, '\0');
    for (char& c : junk) c = static_cast<char>(rng());
    for (sql::Dialect d : kAllDialects) {
      auto e = parse_expression(junk, d);
      if (e) round_trip(junk, d);
    }
  }
}

TEST(Parser, LongOperatorChainsNeedNoDeepRecursion) {
  // Chains are built by a loop, so their length is not limited by nesting;
  // printing, copying, comparing, walking and freeing them must not recurse.
  const int n = 200000;
  std::string sum = "a";
  std::string casts = "x";
  for (int i = 0; i < n; ++i) {
    sum += i % 2 ? " OR a" : " + a";
    casts += "::INT";
  }
  for (const std::string& text : {sum, casts}) {
    auto e = parse_expression(text, kPg);
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(print_expression(**e, kPg) == text);  // not printed on failure: 1 MB
    ExprPtr copy = clone(**e);
    EXPECT_TRUE(same_tree(**e, *copy));
    std::size_t visited = 0;
    walk(copy, [&](ExprPtr&) { ++visited; });
    EXPECT_GT(visited, static_cast<std::size_t>(n));
  }
}

TEST(Printer, ParenthesesAroundLeftOperandsNeedNoRecursion) {
  // x::INT[i] is a subscript of the cast and prints as written, so a text
  // within the nesting limit prints within it; x::INT[1] would read as a
  // cast to INT[1], so a tree that holds that subscript gets parentheses,
  // written at any depth without recursing.
  const int n = 100000;
  std::string text = "a";
  for (int i = 0; i < n; ++i) text += "::INT[a]";
  auto parsed = parse_expression(text, kDuck);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(print_expression(**parsed, kDuck) == text);

  ExprPtr built = make(Identifier{Ident{"a"}});
  for (int i = 0; i < n; ++i) {
    ExprPtr cast = make(Cast{CastKind::DoubleColon, std::move(built), DataType{"INT"}});
    built = make(Subscript{std::move(cast), make(NumberLit{"1"}), nullptr, false});
  }
  const std::string printed = print_expression(*built, kDuck);
  EXPECT_EQ(printed.find_first_not_of('('), static_cast<std::size_t>(n));
  EXPECT_TRUE(printed.ends_with("[1]::INT)[1]"));
  auto small = make(Subscript{make(Cast{CastKind::DoubleColon, make(Identifier{Ident{"a"}}), DataType{"INT"}}),
                              make(NumberLit{"1"}), nullptr, false});
  EXPECT_EQ(print_expression(*small, kDuck), "(a::INT)[1]");
}

TEST(Walk, VisitsChildrenFirstLeftToRightSubqueriesIncluded) {
  auto e = parse_expression("f(a, g(b)) + c IN (SELECT d FROM t WHERE e)", kDuck);
  ASSERT_TRUE(e.has_value());
  std::vector<std::string> order;
  walk(*e, [&](ExprPtr& node) { order.push_back(print_expression(*node, kDuck)); });
  const std::vector<std::string> expected{
      "a", "b", "g(b)", "f(a, g(b))", "c", "f(a, g(b)) + c", "d", "e", "f(a, g(b)) + c IN (SELECT d FROM t WHERE e)"};
  EXPECT_EQ(order, expected);
}

TEST(Walk, NodesPutInPlaceByTheStepAreNotVisited) {
  auto e = parse_expression("a + b", kDuck);
  ASSERT_TRUE(e.has_value());
  int steps = 0;
  walk(*e, [&](ExprPtr& node) {
    ++steps;
    if (node->is<Identifier>()) node = std::move(*parse_expression("wrap(inner)", kDuck));
  });
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(print_expression(**e, kDuck), "wrap(inner) + wrap(inner)");
}

TEST(Clone, CopiesAreDeepAndIndependent) {
  auto e = parse_expression("CASE WHEN x IN (SELECT y FROM t) THEN sum(z) OVER (PARTITION BY w) END", kPg);
  ASSERT_TRUE(e.has_value());
  ExprPtr copy = clone(**e);
  EXPECT_TRUE(same_tree(**e, *copy));
  walk(copy, [](ExprPtr& node) {
    if (Identifier* id = node->as<Identifier>()) id->name.value += "2";
  });
  EXPECT_FALSE(same_tree(**e, *copy));
  EXPECT_EQ(print_expression(**e, kPg), "CASE WHEN x IN (SELECT y FROM t) THEN sum(z) OVER (PARTITION BY w) END");
  EXPECT_EQ(print_expression(*copy, kPg), "CASE WHEN x2 IN (SELECT y2 FROM t) THEN sum(z2) OVER (PARTITION BY w2) END");
}

// Random sentences over SQL fragments: whatever parses must print back to a
// text that parses to the same tree.
TEST(Parser, RoundTripHoldsForEveryAcceptedText) {
  const char* fragments[] = {
      "a",    "b.c",  "1",          "2.5",    "'s'",      "(",     ")",   ",",    "+",      "-",
      "*",    "/",    "AND",        "OR",     "XOR",      "NOT",   "IS",  "NULL", "IN",     "BETWEEN",
      "LIKE", "CASE", "WHEN",       "THEN",   "ELSE",     "END",   "::",  "int",  "SUM(",   "COUNT(*)",
      "[",    "]",    "\"q\"",      "`b`",    "[x]",      "||",    "=",   "<>",   "<",      "DISTINCT",
      "FROM", "OVER", "(SELECT 1)", "EXISTS", "INTERVAL", "'1'",   "DAY", "DATE", "FILTER", "(WHERE",
      "E'x'", "N'y'", "TRUE",       "->",     ".",        "CAST(", "AS"};
  std::mt19937 rng(7);
  std::size_t accepted = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string text;
    std::size_t n = 1 + rng() % 9;
    for (std::size_t k = 0; k < n; ++k) {
      if (k) text.push_back(' ');
      text += fragments[rng() % std::size(fragments)];
    }
    sql::Dialect d = kAllDialects[rng() % kAllDialects.size()];
    if (parse_expression(text, d)) {
      ++accepted;
      round_trip(text, d);
    }
  }
  EXPECT_GT(accepted, 1000u);
}

}  // namespace
}  // namespace tarvex::sql
