// The SQL expression engine of one dialect (TARVEX_FUZZ_DIALECT): parsing,
// printing, column qualification and metric filters.
//
// The input is a metric expression, optionally followed by filter
// conditions, separated by 0x01 bytes.
//
// Properties: a text parses or fails with "sql parser error: ..." or the
// trailing-input text; a parsed expression prints as one expression that
// parses again, within the nesting limit, to the same tree (so nothing in it,
// a string, a key or a name, can end early and let the rest of the text read
// as more SQL); a qualified expression, with its filters applied, prints as
// text that parses again to the same print (or, with filters, is refused
// only for its nesting, which their rewrite deepens and the renderer
// refuses).
#include <cstdint>
#include <string>

#include "core/records/model.hpp"
#include "fuzz/fuzz_check.hpp"
#include "query/qualify.hpp"
#include "sql/parser.hpp"
#include "sql/printer.hpp"

using namespace tarvex;

#define TARVEX_STRINGIFY2(x) #x
#define TARVEX_STRINGIFY(x) TARVEX_STRINGIFY2(x)

namespace {

const sql::Dialect dialect = *sql::parse_dialect(TARVEX_STRINGIFY(TARVEX_FUZZ_DIALECT));

const Model& fixed_model() {
  static const Model model = [] {
    Model m;
    m.table.name = "orders";
    for (const char* name : {"amount", "status", "a", "b", "x y", "Region", "id"}) {
      Column c;
      c.name = name;
      c.type = "string";
      m.columns.push_back(c);
    }
    return m;
  }();
  return model;
}

bool is_nesting_refusal(const sql::ParseError& error) {
  return sql::parse_error_message(error) == "sql parser error: recursion limit exceeded";
}

void check_parse_error(const sql::ParseError& value, bool input_has_line_break, bool input_is_utf8) {
  fuzz::check((value.line == 0) == (value.column == 0), "parser error with half a position",
              sql::parse_error_message(value));
  const std::string error = sql::parse_error_message(value);
  fuzz::check_error_text(error, input_has_line_break, input_is_utf8);
  fuzz::check(
      error.starts_with("sql parser error: ") || (error.starts_with("unexpected trailing input starting at `") &&
                                                  error.ends_with("`; expected a single expression")),
      "parser error of an unknown form", error);
}

// parse(print(tree)) is the tree, and prints the same.
void check_round_trip(const sql::Expr& tree, const std::string& printed, std::string_view origin) {
  auto again = sql::parse_expression(printed, dialect);
  if (!again) {
    fuzz::fail("printed expression does not parse again", sql::parse_error_message(again.error()) + "\n    printed: " +
                                                              printed + "\n    from: " + std::string(origin));
  }
  fuzz::check(sql::same_tree(tree, **again), "printed expression parses to another tree",
              printed + "\n    from: " + std::string(origin));
  std::string reprinted = sql::print_expression(**again, dialect);
  fuzz::check(reprinted == printed, "printed expression parses to a different print",
              printed + "\n    reprinted: " + reprinted + "\n    from: " + std::string(origin));
}

// print(parse(printed)) == printed, unless refused for its nesting where the
// metric filters deepened it.
void check_reprint(const std::string& printed, bool tolerate_nesting, std::string_view origin) {
  auto again = sql::parse_expression(printed, dialect);
  if (!again) {
    if (tolerate_nesting && is_nesting_refusal(again.error())) return;
    fuzz::fail("printed expression does not parse again", sql::parse_error_message(again.error()) + "\n    printed: " +
                                                              printed + "\n    from: " + std::string(origin));
  }
  std::string reprinted = sql::print_expression(**again, dialect);
  fuzz::check(reprinted == printed, "printed expression parses to a different print",
              printed + "\n    reprinted: " + reprinted + "\n    from: " + std::string(origin));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = fuzz::as_text(data, size);
  auto parts = fuzz::split(input, '\x01', 4);
  bool line_breaks = fuzz::has_line_break(input) || input.find('\\') != std::string_view::npos;

  auto parsed = sql::parse_expression(parts[0], dialect);
  if (!parsed) {
    check_parse_error(parsed.error(), line_breaks, fuzz::is_valid_utf8(parts[0]));
  } else {
    std::string printed = sql::print_expression(**parsed, dialect);
    fuzz::check(fuzz::is_valid_utf8(printed) || !fuzz::is_valid_utf8(parts[0]), "printed expression is not UTF-8",
                printed);
    check_round_trip(**parsed, printed, parts[0]);
  }

  Metric metric;
  metric.name = "m";
  metric.expr = RecordText(parts[0]);  // the input outlives the metric
  for (std::size_t i = 1; i < parts.size(); ++i) metric.filters.emplace_back(parts[i]);
  auto qualified = qualify_metric(metric, fixed_model(), dialect);
  if (!qualified) {
    fuzz::check(qualified.error().to_json().starts_with("{\"code\":\"bad_expression\""),
                "qualification failed with another code than bad_expression", qualified.error().to_json());
    if (parsed)
      fuzz::check(parts.size() > 1, "an expression that parses failed qualification", qualified.error().to_json());
    return 0;
  }
  fuzz::check(parsed.has_value(), "an expression that does not parse was qualified");
  check_reprint(sql::print_expression(**qualified, dialect), parts.size() > 1, input);
  return 0;
}
