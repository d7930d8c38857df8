#include "sql/dialect.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/text/ascii.hpp"

namespace tarvex::sql {

namespace {

// Every name a caller may give, the canonical one of each row included.
constexpr std::array<std::pair<std::string_view, Dialect>, 9> kNames{{
    {"duckdb", Dialect::DuckDb},
    {"postgres", Dialect::Postgres},
    {"postgresql", Dialect::Postgres},
    {"databricks", Dialect::Databricks},
    {"spark", Dialect::Databricks},
    {"snowflake", Dialect::Snowflake},
    {"tsql", Dialect::TSql},
    {"mssql", Dialect::TSql},
    {"sqlserver", Dialect::TSql},
}};

constexpr bool every_row_named() {
  for (Dialect d : kAllDialects) {
    bool found = false;
    for (const auto& [text, dialect] : kNames) found = found || (text == name(d) && dialect == d);
    if (!found) return false;
  }
  return true;
}
static_assert(every_row_named(), "a dialect whose canonical name parse_dialect does not take");

}  // namespace

std::optional<Dialect> parse_dialect(std::string_view text) {
  // A text longer than every name cannot match.
  constexpr std::size_t kLongest =
      std::ranges::max(kNames, {}, [](const auto& n) { return n.first.size(); }).first.size();
  if (text.empty() || text.size() > kLongest) return std::nullopt;
  char lowered[kLongest];
  for (std::size_t i = 0; i < text.size(); ++i) {
    lowered[i] = ascii_lower(text[i]);
  }
  std::string_view key(lowered, text.size());
  for (const auto& [name, dialect] : kNames) {
    if (name == key) return dialect;
  }
  return std::nullopt;
}

void append_quoted(std::string& out, char open, char close, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back(open);
  for (char c : text) {
    out.push_back(c);
    if (c == close) out.push_back(c);
  }
  out.push_back(close);
}

void append_quoted_identifier(std::string& out, Dialect dialect, std::string_view text) {
  const DialectInfo& info = dialect_info(dialect);
  append_quoted(out, info.quote_open, info.quote_close, text);
}

std::string quote_identifier(Dialect dialect, std::string_view text) {
  std::string out;
  append_quoted_identifier(out, dialect, text);
  return out;
}

}  // namespace tarvex::sql
