// The query reader: JSON text to Query, then the planner and the renderer
// against the example shop project in all five dialects.
//
// Properties: a query reads or fails with one line (unless a key, which
// messages quote as it is, carries an escaped line break); a plan error's
// JSON text reads back and starts with its code; the same query renders the
// same twice.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/json/json_value.hpp"
#include "core/load/load.hpp"
#include "fuzz/fuzz_check.hpp"
#include "query/query.hpp"
#include "query/render.hpp"
#include "sql/dialect.hpp"

using namespace tarvex;

namespace {
Project* shop = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto loaded = load_project(TARVEX_SHOP_PROJECT);
  if (!loaded) {
    std::fprintf(stderr, "query_fuzz: the shop project did not load (%s); rendering against no models\n",
                 loaded.error().message().c_str());
    shop = new Project();
  } else {
    shop = new Project(std::move(*loaded));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  auto value = json::parse(text);
  if (!value) return 0;
  // json.dumps, the one source of query text, writes ASCII; other bytes only
  // need to leave the reader standing.
  if (!fuzz::is_valid_utf8(text)) {
    (void)Query::from_json(*value);
    return 0;
  }
  auto query = Query::from_json(*value);
  if (!query) {
    fuzz::check_error_text(query.error(), text.find('\\') != std::string_view::npos);
    return 0;
  }
  for (sql::Dialect dialect : sql::kAllDialects) {
    auto sql = render_sql(*shop, *query, dialect);
    auto again = render_sql(*shop, *query, dialect);
    fuzz::check(sql.has_value() == again.has_value(), "rendering the same query twice differs");
    if (sql) {
      fuzz::check(*sql == *again, "rendering the same query twice differs", *sql);
      fuzz::check(sql->starts_with("SELECT"), "rendered SQL is not a SELECT", *sql);
      fuzz::check(fuzz::is_valid_utf8(*sql), "rendered SQL is not valid UTF-8", *sql);
      continue;
    }
    auto json_text = sql.error().to_json();
    fuzz::check(fuzz::is_valid_utf8(json_text), "plan error JSON is not valid UTF-8", json_text);
    fuzz::check(json_text == again.error().to_json(), "rendering the same query twice differs", json_text);
    auto parsed = json::parse(json_text);
    if (!parsed) fuzz::fail("plan error JSON does not read back", parsed.error() + " in " + json_text);
    fuzz::check(json_text.starts_with("{\"code\":"), "plan error JSON does not start with its code", json_text);
  }
  return 0;
}
