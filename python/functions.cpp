// The bodies of the six module functions: bind the arguments, call the
// library, and turn its error values into Python exceptions.
#include "python/functions.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/bundle.hpp"
#include "core/diagnostic.hpp"
#include "core/lint.hpp"
#include "core/markdown.hpp"
#include "core/project.hpp"
#include "core/validate.hpp"
#include "python/binding.hpp"
#include "python/internal_error.hpp"
#include "python/json_bridge.hpp"
#include "python/py_ref.hpp"
#include "python/py_str.hpp"
#include "sql/dialect.hpp"
#include "sql/plan_error.hpp"
#include "sql/query.hpp"

#if __has_include("core/load.hpp")
#include "core/load.hpp"
#define TARVEX_HAVE_LOAD 1
#endif
#if __has_include("core/model_schema.hpp")
#include "core/model_schema.hpp"
#define TARVEX_HAVE_SCHEMA 1
#endif

namespace tarvex::py {
namespace {

constexpr std::array<std::string_view, 1> kPathOnly{"path"};
constexpr std::array<std::string_view, 3> kGenerateSqlParameters{"path", "query", "dialect"};

constexpr ParameterSpec kValidateSpec{"validate", kPathOnly, 1};
constexpr ParameterSpec kLintSpec{"lint", kPathOnly, 1};
constexpr ParameterSpec kCompileBundleSpec{"compile_bundle", kPathOnly, 1};
constexpr ParameterSpec kContextMarkdownSpec{"context_markdown", kPathOnly, 1};
constexpr ParameterSpec kGenerateSqlSpec{"generate_sql", kGenerateSqlParameters, 2};

constexpr std::string_view kDefaultDialect = "duckdb";

// The `path` of a one-parameter function, or nullopt with an exception set.
std::optional<std::string> bind_path(const ParameterSpec& spec, PyObject* args, PyObject* kwargs) {
  std::array<Ref, 1> slots;
  if (!bind(spec, args, kwargs, slots)) return std::nullopt;
  return text_argument(slots[0].get(), "path");
}

std::optional<Project> load_project_or_raise(const std::string& path) {
#ifdef TARVEX_HAVE_LOAD
  std::expected<Project, LoadError> project = load_project(path);
  if (!project) {
    raise(PyExc_ValueError, project.error().message());
    return std::nullopt;
  }
  return std::move(*project);
#else
  (void)path;
  PyErr_SetString(PyExc_NotImplementedError, "project loading is not built yet");
  return std::nullopt;
#endif
}

// False, with a ValueError listing every diagnostic, when validation refuses
// the project.
bool require_valid_project(const Project& project) {
  const Diagnostics diagnostics = validate_project(project);
  if (diagnostics.empty()) return true;
  std::string message = "project has validation errors: ";
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (i > 0) message += "; ";
    message += diagnostics[i].text();
  }
  raise(PyExc_ValueError, message);
  return false;
}

Ref validate_body(PyObject* args, PyObject* kwargs) {
  std::optional<std::string> path = bind_path(kValidateSpec, args, kwargs);
  if (!path) return {};
  std::optional<Project> project = load_project_or_raise(*path);
  if (!project) return {};
  return json_value_to_python(diagnostics_to_json(validate_project(*project)));
}

Ref lint_body(PyObject* args, PyObject* kwargs) {
  std::optional<std::string> path = bind_path(kLintSpec, args, kwargs);
  if (!path) return {};
  std::optional<Project> project = load_project_or_raise(*path);
  if (!project) return {};
  return json_value_to_python(diagnostics_to_json(lint_project(*project)));
}

Ref compile_bundle_body(PyObject* args, PyObject* kwargs) {
  std::optional<std::string> path = bind_path(kCompileBundleSpec, args, kwargs);
  if (!path) return {};
  std::optional<Project> project = load_project_or_raise(*path);
  if (!project || !require_valid_project(*project)) return {};
  return json_value_to_python(build_bundle(std::move(*project)).to_json());
}

Ref context_markdown_body(PyObject* args, PyObject* kwargs) {
  std::optional<std::string> path = bind_path(kContextMarkdownSpec, args, kwargs);
  if (!path) return {};
  std::optional<Project> project = load_project_or_raise(*path);
  if (!project || !require_valid_project(*project)) return {};
  return new_str(render_context_markdown(*project));
}

Ref generate_sql_body(PyObject* args, PyObject* kwargs) {
  std::array<Ref, 3> slots;
  if (!bind(kGenerateSqlSpec, args, kwargs, slots)) return {};
  std::optional<std::string> path = text_argument(slots[0].get(), "path");
  if (!path) return {};
  PyObject* query = slots[1].get();
  std::optional<std::string> dialect_name =
      slots[2] ? text_argument(slots[2].get(), "dialect") : std::string(kDefaultDialect);
  if (!dialect_name) return {};
  std::optional<Project> project = load_project_or_raise(*path);
  if (!project) return {};
  const std::optional<Dialect> dialect = parse_dialect(*dialect_name);
  if (!dialect) return raise(PyExc_ValueError, "unknown dialect `" + *dialect_name + "`");
  std::optional<json::Value> query_tree = python_to_json_value(query);
  if (!query_tree) return {};
  std::expected<Query, std::string> parsed = Query::from_json(*query_tree);
  if (!parsed) return raise(PyExc_ValueError, "bad query: " + parsed.error());
  PyErr_SetString(PyExc_NotImplementedError, "query compilation is not built yet");
  return {};
}

Ref model_json_schema_body() {
#ifdef TARVEX_HAVE_SCHEMA
  return json_value_to_python(::tarvex::model_json_schema());
#else
  PyErr_SetString(PyExc_NotImplementedError, "the model schema is not built yet");
  return {};
#endif
}

}  // namespace

PyObject* validate(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&] { return validate_body(args, kwargs); });
}

PyObject* lint(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&] { return lint_body(args, kwargs); });
}

PyObject* compile_bundle(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&] { return compile_bundle_body(args, kwargs); });
}

PyObject* generate_sql(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&] { return generate_sql_body(args, kwargs); });
}

PyObject* model_json_schema(PyObject*, PyObject*) {
  return guarded([] { return model_json_schema_body(); });
}

PyObject* context_markdown(PyObject*, PyObject* args, PyObject* kwargs) {
  return guarded([&] { return context_markdown_body(args, kwargs); });
}

}  // namespace tarvex::py
