// The model-file reader, and everything downstream of a model that reads:
// validation, lint, the Markdown document, the bundle and SQL rendering.
//
// Properties: a text gives a Model or one YamlError whose text is one line
// (unless a quoted key or name carries a line break); reading the same text
// twice gives the same result; every structured result prints as JSON that
// reads back; a query over the model's own metrics renders or fails with a
// plan error whose JSON text reads back.
#include <array>
#include <cstdint>
#include <string>

#include "core/checks/diagnostic.hpp"
#include "core/checks/lint.hpp"
#include "core/checks/validate.hpp"
#include "core/json/json_value.hpp"
#include "core/load/project.hpp"
#include "core/outputs/bundle.hpp"
#include "core/outputs/markdown.hpp"
#include "core/records/model_json.hpp"
#include "core/records/model_yaml.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/yaml_scalars.hpp"
#include "query/query.hpp"
#include "query/render.hpp"
#include "sql/dialect.hpp"

using namespace tarvex;

namespace {

// Model files are checked to be UTF-8 as they are read; from such a text
// every result must be UTF-8 too, or Python cannot take it as a str.
bool input_is_utf8 = true;

void check_utf8(std::string_view text, std::string_view what) {
  if (input_is_utf8) fuzz::check(fuzz::is_valid_utf8(text), what, text);
}

void check_json_round_trip(const json::Value& value, std::string_view what) {
  std::string printed = json::to_string(value);
  check_utf8(printed, "result JSON is not valid UTF-8");
  auto again = json::parse(printed);
  if (!again) fuzz::fail(what, again.error() + " in " + printed);
  fuzz::check(json::to_string(*again) == printed, what, printed);
}

void check_rendering(const Project& project, const Query& query) {
  for (sql::Dialect dialect : sql::kAllDialects) {
    auto sql = render_sql(project, query, dialect);
    if (sql) {
      fuzz::check(sql->starts_with("SELECT"), "rendered SQL is not a SELECT", *sql);
      check_utf8(*sql, "rendered SQL is not valid UTF-8");
      continue;
    }
    auto text = sql.error().to_json();
    check_utf8(text, "plan error JSON is not valid UTF-8");
    check_utf8(sql.error().message(), "plan error message is not valid UTF-8");
    auto parsed = json::parse(text);
    if (!parsed) fuzz::fail("plan error JSON does not read back", parsed.error() + " in " + text);
    fuzz::check(text.starts_with("{\"code\":"), "plan error JSON does not start with its code", text);
    fuzz::check(!sql.error().message().empty(), "plan error message is empty");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  input_is_utf8 = fuzz::is_valid_utf8(text);
  auto model = read_model(text);
  auto again = read_model(text);
  fuzz::check(model.has_value() == again.has_value(), "reading the same text twice differs");
  if (!model) {
    fuzz::check(again.error().message == model.error().message, "reading the same text twice differs",
                model.error().message + " vs " + again.error().message);
    fuzz::check_error_text(model.error().message, fuzz::yaml_scalar_has_line_break(text));
    return 0;
  }

  json::Value model_json = to_json(*model);
  fuzz::check(json::to_string(model_json) == json::to_string(to_json(*again)), "reading the same text twice differs");
  check_json_round_trip(model_json, "model JSON does not read back the same");

  Project project;
  project.manifest.tarvex = SUPPORTED_SPEC_VERSION;
  project.manifest.project.name = "fuzz";
  project.models.push_back(ModelFile{"models/m.yml", "models/m.yml", *model});

  check_json_round_trip(diagnostics_to_json(validate_project(project)), "diagnostics JSON does not read back");
  check_json_round_trip(diagnostics_to_json(lint_project(project)), "lint JSON does not read back");
  std::string markdown = render_context_markdown(project);
  check_utf8(markdown, "Markdown is not valid UTF-8");
  fuzz::check(markdown == render_context_markdown(project), "Markdown differs between two renderings");
  check_json_round_trip(build_bundle(project).to_json(), "bundle JSON does not read back");

  // Every metric at once, then the first with a dimension, a grain, a filter,
  // a sort and a limit.
  Query all;
  for (const auto& metric : model->metrics) {
    if (all.metrics.size() == 4) break;
    all.metrics.push_back(metric.name);
  }
  check_rendering(project, all);
  if (!model->metrics.empty()) {
    Query detailed;
    detailed.metrics.push_back(model->metrics.front().name);
    if (!model->columns.empty()) {
      detailed.dimensions.push_back(model->columns.front().name);
      detailed.dimensions.push_back(std::string(model->table.name) + "." + std::string(model->columns.back().name));
      detailed.filters.push_back(std::string(model->columns.front().name) + " IS NOT NULL");
    }
    detailed.grain = TimeGrain::Month;
    detailed.order_by.push_back(OrderBy{model->metrics.front().name, true});
    detailed.limit = 10;
    check_rendering(project, detailed);
  }
  return 0;
}
