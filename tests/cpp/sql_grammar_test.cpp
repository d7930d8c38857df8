// The expression grammar family by family: each row is read in the dialects
// whose engine has the construct, prints back to the same tree, and is
// refused where the engine lacks it.
#include <gtest/gtest.h>

#include <string>

#include "sql/operators.hpp"
#include "sql/parser.hpp"
#include "sql/printer.hpp"
#include "tests/cpp/dialect_cases.hpp"

namespace tarvex::sql {
namespace {

struct Row {
  Dialects accepted;  // read, and printed as `printed`, in these
  const char* text;
  const char* printed;
  Dialects refused = 0;  // refused with a parser error in these
};

void check_rows(const Row* rows, std::size_t n) {
  for (std::size_t r = 0; r < n; ++r) {
    const Row& row = rows[r];
    for (Dialect d : kAllDialects) {
      auto parsed = parse_expression(row.text, d);
      if (has(row.accepted, d)) {
        if (!parsed) {
          ADD_FAILURE() << name(d) << ": " << row.text << ": " << parse_error_message(parsed.error());
          continue;
        }
        std::string printed = print_expression(**parsed, d);
        EXPECT_EQ(printed, row.printed) << name(d) << ": " << row.text;
        auto again = parse_expression(printed, d);
        if (!again) {
          ADD_FAILURE() << name(d) << ": " << printed << " does not read back: " << parse_error_message(again.error());
          continue;
        }
        EXPECT_TRUE(same_tree(**parsed, **again)) << name(d) << ": " << printed << " reads back differently";
      } else if (has(row.refused, d)) {
        EXPECT_FALSE(parsed.has_value()) << name(d) << ": " << row.text << " was read as "
                                         << print_expression(**parsed, d);
      }
    }
  }
}

#define CHECK_ROWS(rows) check_rows(rows, std::size(rows))

constexpr Dialects kPgDuck = kPg | kDuck;

TEST(Grammar, JsonAndSemiStructuredAccess) {
  const Row rows[] = {
      {kPgDuck, "data->'a'->>'b' = 'x'", "data -> 'a' ->> 'b' = 'x'", kDbx | kSnow | kTsql},
      {kPg, "data #> '{a,b}' || data #>> '{c}'", "data #> '{a,b}' || data #>> '{c}'", kDuck | kTsql},
      {kPgDuck, "tags @> ARRAY['x'] and tags <@ array['y', 'z']", "tags @> ARRAY['x'] AND tags <@ ARRAY['y', 'z']",
       kTsql},
      {kPg, "doc ? 'k' or doc ?| array['a'] or doc ?& array['b']",
       "doc ? 'k' OR doc ?| ARRAY['a'] OR doc ?& ARRAY['b']", kDuck | kTsql},
      {kSnow, "payload:customer.address.\"zip code\"::string", "payload:customer.address.\"zip code\"::STRING"},
      {kDbx, "payload:customer.address.`zip code`::string", "payload:customer.address.`zip code`::STRING"},
      {kSnow | kDbx, "raw:items[0].sku", "raw:items[0].sku", kPgDuck | kTsql},
      {kDbx, "raw:`a b`[1]:: int + 1", "raw:`a b`[1]::INT + 1"},
      {kSnow, "src:a.b = 'x' and src:c is null", "src:a.b = 'x' AND src:c IS NULL"},
      // -> binds below + in PostgreSQL: the arithmetic is the key
      {kPg, "j -> 1 + 1", "j -> 1 + 1"},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, BitwiseAndOtherOperators) {
  const Row rows[] = {
      {kPgDuck | kDbx | kTsql, "a & b | c", "a & b | c", kSnow},
      {kPg, "a # b", "a # b", kDuck | kDbx | kSnow | kTsql},
      {kPgDuck | kDbx | kTsql, "a ^ b", "a ^ b", kSnow},
      {kPgDuck | kDbx | kTsql, "~a", "~ a", kSnow},
      {kPgDuck | kDbx, "a << 2 >> 1", "a << 2 >> 1", kSnow},
      {kDuck, "a // 2 + b ** 2", "a // 2 + b ** 2", kPg | kSnow | kTsql},
      {kDbx, "a div 2 = b <=> c", "a DIV 2 = b <=> c"},
      {kPg, "|/ a + ||/ b + @ c", "|/ a + ||/ b + @ c", kDuck | kDbx | kSnow | kTsql},
      {kDuck | kDbx, "a == b", "a == b", kPg | kSnow | kTsql},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, PatternMatching) {
  const Row rows[] = {
      {kPgDuck, "a ~ 'x' and b ~* 'y' and c !~ 'z' and d !~* 'w'", "a ~ 'x' AND b ~* 'y' AND c !~ 'z' AND d !~* 'w'",
       kSnow | kTsql},
      {kPgDuck, "a similar to 'x%' escape '!' and b not similar to 'y'",
       "a SIMILAR TO 'x%' ESCAPE '!' AND b NOT SIMILAR TO 'y'", kTsql},
      {kDbx | kSnow, "a rlike 'x' or a not regexp 'y'", "a RLIKE 'x' OR a NOT REGEXP 'y'"},
      {kDuck, "a glob '*.csv' or a not glob 'x'", "a GLOB '*.csv' OR a NOT GLOB 'x'"},
      {kSnow | kDbx, "a like any ('x%', 'y%') and b not ilike all ('%z')",
       "a LIKE ANY ('x%', 'y%') AND b NOT ILIKE ALL ('%z')"},
      {kPg, "a like any (array['x%', 'y%'])", "a LIKE ANY (ARRAY['x%', 'y%'])"},
      {kPgDuck, "a ~~ 'x' or a !~~ 'y' or a ^@ 'z'", "a ~~ 'x' OR a !~~ 'y' OR a ^@ 'z'"},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, SpecialArgumentForms) {
  const Row rows[] = {
      {kPgDuck | kDbx | kTsql, "trim(both 'x' from name)", "TRIM(BOTH 'x' FROM name)"},
      {kPgDuck | kDbx, "trim(leading from name) || trim('y' from name) || trim(name)",
       "TRIM(LEADING FROM name) || TRIM('y' FROM name) || trim(name)"},
      {kPgDuck | kDbx, "substring(name from 2 for 3) || substring(name for 2) || substring(name, 1, 2)",
       "SUBSTRING(name FROM 2 FOR 3) || SUBSTRING(name FOR 2) || substring(name, 1, 2)"},
      {kPgDuck | kDbx | kSnow, "position('b' in name) + position(x)", "POSITION('b' IN name) + position(x)"},
      {kPgDuck | kDbx, "overlay(name placing 'x' from 2 for 1)", "OVERLAY(name PLACING 'x' FROM 2 FOR 1)"},
      {kPgDuck | kSnow, "extract('year' from ts)", "EXTRACT('year' FROM ts)", kDbx | kTsql},
      {kSnow, "extract(year, ts) + extract('month', ts)", "EXTRACT(YEAR, ts) + EXTRACT('month', ts)",
       kPgDuck | kDbx | kTsql},
      {kDuck, "struct_pack(a := 1, b := x)", "struct_pack(a := 1, b := x)"},
      {kPg, "make_interval(days => 1) + f(a := 2)", "make_interval(days => 1) + f(a := 2)"},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, CollectionsAndTypes) {
  const Row rows[] = {
      {kPgDuck, "array[1, 2][1] + array[][1]", "ARRAY[1, 2][1] + ARRAY[][1]"},
      {kDuck | kSnow, "[1, 2, x]", "[1, 2, x]"},
      {kDuck, "{'k': v, 'n': 1}.k", "{'k': v, 'n': 1}.k"},
      {kSnow, "{'k': v}", "{'k': v}"},
      {kPgDuck, "xs[1:3] || xs[2:] || xs[:2] || xs[:]", "xs[1:3] || xs[2:] || xs[:2] || xs[:]"},
      {kPgDuck | kSnow | kTsql, "x = any (select y from t) and x <> all (select z from t) and x = some (select 1)",
       "x = ANY (SELECT y FROM t) AND x <> ALL (SELECT z FROM t) AND x = SOME (SELECT 1)"},
      {kPg, "x = any (array[1, 2])", "x = ANY (ARRAY[1, 2])"},
      {kDuck, "x = any ([1, 2])", "x = ANY ([1, 2])"},
      {kPgDuck, "(address).city || (x::json).k", "(address).city || (x::JSON).k"},
      {kPgDuck, "x::int[] || y::varchar[] || cast(z as text[])", "x::INT[] || y::VARCHAR[] || CAST(z AS TEXT[])"},
      {kDbx, "cast(x as array<string>) = cast(y as map<string, int>)",
       "CAST(x AS ARRAY<STRING>) = CAST(y AS MAP<STRING, INT>)"},
      {kDbx, "cast(x as struct<a: int, b: string>)", "CAST(x AS STRUCT<a: INT, b: STRING>)"},
      {kDbx, "cast(x as array<array<int>>)", "CAST(x AS ARRAY<ARRAY<INT>>)"},
      {kDbx, "x::array<map<string, int>>[0]", "x::ARRAY<MAP<STRING, INT>>[0]"},
      // a comparison after a cast is not a type argument list
      {kEvery & ~kTsql, "x::int < 5 and y::array > z", "x::INT < 5 AND y::ARRAY > z"},
      {kDuck, "cast(x as struct(a int, b varchar)) = cast(y as map(varchar, int))",
       "CAST(x AS STRUCT(a INT, b VARCHAR)) = CAST(y AS MAP(VARCHAR, INT))"},
      {kPgDuck, "timestamp with time zone '2024-01-01 00:00:00+00'",
       "TIMESTAMP WITH TIME ZONE '2024-01-01 00:00:00+00'"},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, Lambdas) {
  const Row rows[] = {
      {kDuck | kDbx | kSnow, "transform(xs, x -> x + 1)", "transform(xs, x -> x + 1)", kTsql},
      {kDuck | kDbx | kSnow, "reduce(xs, 0, (acc, x) -> acc + x)", "reduce(xs, 0, (acc, x) -> acc + x)"},
      {kSnow, "transform(xs, a int -> a * 2)", "transform(xs, a INT -> a * 2)"},
      {kDuck, "list_transform(xs, lambda x: x + 1)", "list_transform(xs, LAMBDA x: x + 1)"},
      // DuckDB: a name and a key after -> is JSON access
      {kDuck, "f(doc -> 'a')", "f(doc -> 'a')"},
      {kDuck, "f((a is null) -> 'k', (x) -> 'k')", "f((a IS NULL) -> 'k', (x) -> 'k')"},
      {kDuck, "f(a isnull -> b)", "f(a IS NULL -> b)"},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, StringsAndNumbers) {
  const Row rows[] = {
      {kPgDuck | kSnow, "$$it's$$", "$$it's$$", kDbx | kTsql},
      {kPgDuck, "$tag$a $$ b$tag$ || $t$$t$", "$tag$a $$ b$tag$ || $t$$t$", kSnow},
      {kDbx, "r'\\d+' || R\"a\\b\"", "R'\\d+' || R\"a\\b\""},
      {kPgDuck | kDbx | kSnow, "x'1F'", "X'1F'"},
      {kPg, "b'101' || u&'d\\0061t'", "B'101' || U&'d\\0061t'"},
      {kPg | kTsql, "0x1F + 1", "0x1F + 1"},
      {kPgDuck, "1_000 + 2", "1_000 + 2"},
      {kDbx, "'a' 'b\\''", "'ab\\''", kPgDuck | kSnow | kTsql},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, CollateAndNullTests) {
  const Row rows[] = {
      {kPgDuck | kSnow, "name collate \"C\" = 'a'", "name COLLATE \"C\" = 'a'"},
      {kDuck, "name collate nocase", "name COLLATE nocase"},
      {kTsql, "name collate Latin1_General_CI_AS", "name COLLATE Latin1_General_CI_AS"},
      {kSnow, "name collate 'en-ci'", "name COLLATE 'en-ci'"},
      {kDbx, "name collate UTF8_LCASE", "name COLLATE UTF8_LCASE"},
      {kEvery, "(a = b) is not unknown", "(a = b) IS NOT UNKNOWN"},
      {kPg, "x between symmetric 3 and 1", "x BETWEEN SYMMETRIC 3 AND 1", kDuck},
      {kPgDuck, "x isnull or y notnull", "x IS NULL OR y IS NOT NULL"},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, SetOperationsAndValuesInNestedQueries) {
  const Row rows[] = {
      {kEvery, "x in (select a from t union all select b from u)", "x IN (SELECT a FROM t UNION ALL SELECT b FROM u)"},
      {kEvery, "exists (select a from t intersect select a from u except select 1)",
       "EXISTS (SELECT a FROM t INTERSECT SELECT a FROM u EXCEPT SELECT 1)"},
      {kSnow | kDbx, "x in (select a from t minus select b from u)", "x IN (SELECT a FROM t MINUS SELECT b FROM u)"},
      {kPgDuck, "x in (select a from t union (select b from u order by b limit 1) order by 1)",
       "x IN (SELECT a FROM t UNION (SELECT b FROM u ORDER BY b LIMIT 1) ORDER BY 1)"},
      {kEvery, "x in (with w as (select a from t) select a from w)",
       "x IN (WITH w AS (SELECT a FROM t) SELECT a FROM w)"},
      // Snowflake and SQL Server take VALUES only as a source of FROM.
      {kPgDuck | kDbx, "x in (values (1), (2))", "x IN (VALUES (1), (2))", kSnow | kTsql},
      {kPgDuck | kDbx, "exists (values (1))", "EXISTS (VALUES (1))", kSnow | kTsql},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, TypedNumbersKeywordCallsAndPeriods) {
  const Row rows[] = {
      {kDbx, "0D + 1.5d + 10L + 5S + 2Y + 1.5BD + 1.5F + 1e3D", "0D + 1.5d + 10L + 5S + 2Y + 1.5BD + 1.5F + 1e3D",
       kPgDuck | kSnow | kTsql},
      // The integer letters do not end a fraction, and a letter that runs
      // on into a word is no type.
      {0, "1.5L", "", kDbx},
      {0, "10Lx", "", kDbx},
      {kDbx, "exists(xs, x -> x > 1) and forall(xs, x -> x > 0)", "exists(xs, x -> x > 1) AND forall(xs, x -> x > 0)",
       kPgDuck | kSnow | kTsql},
      {kEvery, "exists (select 1)", "EXISTS (SELECT 1)"},
      {kPg, "(a, b) overlaps (c, d) and x", "(a, b) OVERLAPS (c, d) AND x", kDuck | kDbx | kSnow | kTsql},
      {kPg, "x = (a, b) overlaps (c, d)", "x = (a, b) OVERLAPS (c, d)"},
      {0, "(a, b, c) overlaps (c, d)", "", kPg},
      {0, "(a, b) overlaps c", "", kPg},
      {kTsql, "try_parse(x as money using 'en-US') + parse(y as int)",
       "TRY_PARSE(x AS MONEY USING 'en-US') + PARSE(y AS INT)", kPgDuck | kDbx | kSnow},
      {kTsql, "json_object('k': v, 'n': 1 + 2 absent on null)", "json_object('k': v, 'n': 1 + 2 ABSENT ON NULL)",
       kPgDuck | kDbx | kSnow},
      {kTsql, "json_array('a', null, 2 null on null) + json_object() + json_object(null on null)",
       "json_array('a', NULL, 2 NULL ON NULL) + json_object() + json_object(NULL ON NULL)"},
      {0, "json_object('k', v)", "", kTsql},
  };
  CHECK_ROWS(rows);
}

TEST(Grammar, SourcesAndJoinsOfNestedQueries) {
  const Row rows[] = {
      {kPgDuck | kDbx, "exists (select 1 from unnest(tags) as t(tag) where tag = 'x')",
       "EXISTS (SELECT 1 FROM unnest(tags) AS t(tag) WHERE tag = 'x')", kSnow},
      {kSnow, "exists (select 1 from table(flatten(input => tags)) f where f.value = 'x')",
       "EXISTS (SELECT 1 FROM table(flatten(input => tags)) AS f WHERE f.value = 'x')"},
      {kTsql, "exists (select 1 from string_split(tags, ',') as t where t.value = 'x')",
       "EXISTS (SELECT 1 FROM string_split(tags, ',') AS t WHERE t.value = 'x')"},
      {0, "exists (select 1 from string_split(tags, ',') as t(v))", "", kTsql},
      {kEvery, "x in (select s.a from (select 1 as a) s)", "x IN (SELECT s.a FROM (SELECT 1 AS a) AS s)"},
      {kEvery, "x in (select v.a from (values (1), (2)) as v(a))", "x IN (SELECT v.a FROM (VALUES (1), (2)) AS v(a))"},
      {kPgDuck | kDbx, "x in (select a from (values (1) union select 2) as v(a))",
       "x IN (SELECT a FROM (VALUES (1) UNION SELECT 2) AS v(a))", kSnow | kTsql},
      // SQL Server names every derived table.
      {kPgDuck | kDbx | kSnow, "x in (select a from (select 1 as a))", "x IN (SELECT a FROM (SELECT 1 AS a))", kTsql},
      {kDuck, "exists (select 1 from t asof join u on t.a >= u.a asof left join w using (a))",
       "EXISTS (SELECT 1 FROM t ASOF JOIN u ON t.a >= u.a ASOF LEFT JOIN w USING (a))", kPg | kDbx | kSnow | kTsql},
      {kDuck, "exists (select 1 from t positional join u)", "EXISTS (SELECT 1 FROM t POSITIONAL JOIN u)",
       kPg | kDbx | kSnow | kTsql},
      {kDuck | kDbx, "exists (select 1 from t semi join u on t.a = u.a anti join w on w.a = t.a)",
       "EXISTS (SELECT 1 FROM t SEMI JOIN u ON t.a = u.a ANTI JOIN w ON w.a = t.a)", kPg | kSnow | kTsql},
      {kDbx, "exists (select 1 from t left semi join u on t.a = u.a left anti join w on true)",
       "EXISTS (SELECT 1 FROM t LEFT SEMI JOIN u ON t.a = u.a LEFT ANTI JOIN w ON TRUE)", kDuck | kPg | kSnow | kTsql},
      {kPgDuck | kDbx | kSnow, "exists (select 1 from t natural join u natural full outer join w)",
       "EXISTS (SELECT 1 FROM t NATURAL JOIN u NATURAL FULL JOIN w)", kTsql},
      {kEvery, "exists (select 1 from t a left outer join u b on a.x = b.x cross join w)",
       "EXISTS (SELECT 1 FROM t AS a LEFT JOIN u AS b ON a.x = b.x CROSS JOIN w)"},
      // A join word is never an alias: where the dialect lacks the join, it
      // is refused; written after AS, it is the alias.
      {0, "exists (select 1 from t lateral (select 1))", "", kEvery},
      {0, "exists (select 1 from t natural cross join u)", "", kEvery},
      {0, "exists (select 1 from t natural asof join u)", "", kEvery},
      {0, "exists (select 1 from t cross apply u)", "", kEvery},
      {kEvery, "exists (select 1 from t as asof join u on true)", "EXISTS (SELECT 1 FROM t AS asof JOIN u ON TRUE)"},
  };
  CHECK_ROWS(rows);
}

// Trees that the system builds print with the parentheses that their shape
// needs, so the text means the tree.
TEST(Printer, BuiltTreesGetTheParenthesesTheirShapeNeeds) {
  auto id = [](const char* n) { return make(Identifier{Ident{n}}); };
  ExprPtr not_or = make(Unary{UnaryOp::Not, make(Binary{BinaryOp::Or, id("a"), id("b")})});
  ExprPtr sum_times =
      make(Binary{BinaryOp::Multiply, make(Binary{BinaryOp::Plus, id("x"), id("y")}), make(NumberLit{"2"})});
  ExprPtr minus_right = make(Binary{BinaryOp::Minus, id("a"), make(Binary{BinaryOp::Minus, id("b"), id("c")})});
  ExprPtr and_or = make(Binary{BinaryOp::And, make(Binary{BinaryOp::Or, id("a"), id("b")}), id("c")});
  // NOT b as a left operand: IS would otherwise be read inside the NOT.
  ExprPtr is_over_not =
      make(IsCheck{make(Binary{BinaryOp::Eq, id("a"), make(Unary{UnaryOp::Not, id("b")})}), IsWhat::Null, false});
  ExprPtr cast_of_sum =
      make(Cast{CastKind::DoubleColon, make(Binary{BinaryOp::Plus, id("x"), id("y")}), DataType{"INT"}});
  ExprPtr field_of_name = make(FieldAccess{id("address"), Ident{"city"}});
  const std::pair<const Expr*, const char*> cases[] = {
      {not_or.get(), "NOT (a OR b)"},
      {sum_times.get(), "(x + y) * 2"},
      {minus_right.get(), "a - (b - c)"},
      {and_or.get(), "(a OR b) AND c"},
      {is_over_not.get(), "(a = NOT b) IS NULL"},
      {cast_of_sum.get(), "(x + y)::INT"},
      {field_of_name.get(), "(address).city"},
  };
  for (auto [tree, text] : cases) {
    for (Dialect d : {Dialect::DuckDb, Dialect::Postgres, Dialect::Databricks, Dialect::Snowflake}) {
      std::string printed = print_expression(*tree, d);
      EXPECT_EQ(printed, text) << name(d);
      auto back = parse_expression(printed, d);
      ASSERT_TRUE(back.has_value()) << printed;
      // The reading differs from the tree only by the Nested nodes of the
      // added parentheses: printing it again gives the same text.
      EXPECT_EQ(print_expression(**back, d), printed);
    }
  }
  // One spelling, two meanings: ^ is power above * in PostgreSQL, XOR beside
  // + in T-SQL.
  ExprPtr power = make(Binary{BinaryOp::Multiply, id("a"), make(Binary{BinaryOp::Power, id("b"), id("c")})});
  EXPECT_EQ(print_expression(*power, Dialect::Postgres), "a * b ^ c");
  ExprPtr xor_ = make(Binary{BinaryOp::Multiply, id("a"), make(Binary{BinaryOp::BitXor, id("b"), id("c")})});
  EXPECT_EQ(print_expression(*xor_, Dialect::TSql), "a * (b ^ c)");
}

TEST(Grammar, PrecedenceFollowsEachEngine) {
  // Each text, read in the dialect, prints with explicit grouping once the
  // tree is rebuilt from its parts; checked here through the tree's shape.
  auto top = [](const char* text, Dialect d) -> std::string {
    auto e = parse_expression(text, d);
    if (!e) return "ERROR " + parse_error_message(e.error());
    if (const Binary* b = (*e)->as<Binary>()) return std::string(spelling(b->op));
    return "other";
  };
  EXPECT_EQ(top("a || b + c", Dialect::Postgres), "||");   // || below + in PostgreSQL
  EXPECT_EQ(top("a || b + c", Dialect::Databricks), "+");  // beside + in Databricks
  EXPECT_EQ(top("a & b + c", Dialect::Postgres), "&");
  EXPECT_EQ(top("a & b + c", Dialect::TSql), "+");
  EXPECT_EQ(top("a * b ^ c", Dialect::DuckDb), "*");
  EXPECT_EQ(top("a * b ^ c", Dialect::Databricks), "^");
  EXPECT_EQ(top("a | b & c", Dialect::Databricks), "|");
  EXPECT_EQ(top("a | b & c", Dialect::Postgres), "&");
}

TEST(Grammar, NewFormsFailWithAPosition) {
  struct Bad {
    Dialect dialect;
    const char* text;
    const char* error;
  };
  const Bad bad[] = {
      {Dialect::Postgres, "$tag$abc", "sql parser error: Unterminated dollar-quoted string at Line: 1, Column: 1"},
      {Dialect::Snowflake, "x = $$abc$", "sql parser error: Unterminated dollar-quoted string at Line: 1, Column: 5"},
      {Dialect::Snowflake, "payload:", "sql parser error: Expected: path key, found: EOF"},
      {Dialect::Databricks, "payload:a.", "sql parser error: Expected: path key, found: EOF"},
      {Dialect::Databricks, "payload:a[", "sql parser error: Expected: an expression, found: EOF"},
      {Dialect::DuckDb, "transform(xs, x -> )",
       "sql parser error: Expected: an expression, found: ) at Line: 1, Column: 20"},
      {Dialect::DuckDb, "xs[1:2:3]", "sql parser error: Expected: ], found: : at Line: 1, Column: 7"},
      {Dialect::DuckDb, "xs[1:2][", "sql parser error: Expected: an expression, found: EOF"},
      {Dialect::Databricks, "cast(x as array<int)", "sql parser error: Expected: >, found: ) at Line: 1, Column: 20"},
      {Dialect::Databricks, "x::array<int>> 1",
       "sql parser error: Expected: end of the type, found: >> at Line: 1, Column: 13"},
      {Dialect::Databricks, "cast(x as struct(a array<int>>))",
       "sql parser error: Expected: ), found: >> at Line: 1, Column: 29"},
      {Dialect::Postgres, "name collate", "sql parser error: Expected: collation name, found: EOF"},
      {Dialect::DuckDb, "{'a' 1}", "sql parser error: Expected: :, found: 1 at Line: 1, Column: 6"},
      {Dialect::Postgres, "trim(both 'x' name)",
       "sql parser error: Expected: FROM, found: name at Line: 1, Column: 15"},
      {Dialect::Postgres, "x in (select 1 union)",
       "sql parser error: Expected: SELECT, found: ) at Line: 1, Column: 21"},
      {Dialect::Postgres, "exists (select 1 from t asof join u on true)",
       "sql parser error: Expected: a join of this dialect, found: asof at Line: 1, Column: 25"},
      {Dialect::TSql, "exists (select 1 from (values (1)))",
       "sql parser error: Expected: AS and an alias, found: ) at Line: 1, Column: 35"},
      {Dialect::TSql, "exists (select 1 from (values (1)) as v)",
       "sql parser error: Expected: (column names), found: ) at Line: 1, Column: 40"},
      {Dialect::Snowflake, "exists (select 1 from flatten(input => x))",
       "sql parser error: Expected: a table name or TABLE(..), found: ( at Line: 1, Column: 30"},
      {Dialect::Postgres, "(a, b) overlaps (c, d, e)",
       "sql parser error: Expected: a (start, end) pair after OVERLAPS, found: EOF"},
  };
  for (const Bad& b : bad) {
    auto e = parse_expression(b.text, b.dialect);
    ASSERT_FALSE(e.has_value()) << b.text;
    EXPECT_EQ(parse_error_message(e.error()), b.error) << b.text;
  }
}

TEST(Grammar, NewRecursiveFormsCountAgainstTheNestingLimit) {
  auto deep = [](const char* open, const char* inner, const char* close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  const std::pair<Dialect, std::string> cases[] = {
      {Dialect::DuckDb, deep("[", "1", "]", 60)},
      {Dialect::DuckDb, deep("{'a': ", "1", "}", 60)},
      {Dialect::DuckDb, deep("f(x -> ", "x", ")", 60)},
      {Dialect::Databricks, "cast(x as " + deep("array<", "int", ">", 60) + ")"},
      {Dialect::Snowflake, deep("f(", "a", ":b)", 60)},
      {Dialect::Postgres, deep("trim(both from ", "x", ")", 60)},
      {Dialect::Postgres, deep("x in (select 1 union select ", "1", ")", 60)},
      {Dialect::DuckDb, deep("xs[", "1", ":2]", 60)},
  };
  for (const auto& [d, text] : cases) {
    auto e = parse_expression(text, d);
    ASSERT_FALSE(e.has_value()) << text;
    EXPECT_EQ(parse_error_message(e.error()), "sql parser error: recursion limit exceeded") << text;
  }
}

}  // namespace
}  // namespace tarvex::sql
