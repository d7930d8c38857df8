// The bodies of the six module functions: bind the arguments, call the
// library, and turn its error values into Python exceptions.
#include "python/functions.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/checks/diagnostic.hpp"
#include "core/checks/lint.hpp"
#include "core/checks/validate.hpp"
#include "core/load/load.hpp"
#include "core/load/project.hpp"
#include "core/outputs/bundle.hpp"
#include "core/outputs/bundle_text.hpp"
#include "core/outputs/markdown.hpp"
#include "core/outputs/model_schema.hpp"
#include "core/text/text.hpp"
#include "python/binding.hpp"
#include "python/internal_error.hpp"
#include "python/json_bridge.hpp"
#include "python/py_ref.hpp"
#include "python/py_str.hpp"
#include "python/thread_exit.hpp"
#include "query/plan_error.hpp"
#include "query/query.hpp"
#include "query/render.hpp"
#include "sql/dialect.hpp"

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

// Asked by long loads: runs the interpreter's signal handlers, so that Ctrl-C
// reaches a call that is walking a large tree or reading a large file. A handler that raises (as the
// default SIGINT handler raises KeyboardInterrupt) stops the load, with its
// exception left pending. Only the main thread runs handlers; elsewhere this
// says no at once.
TARVEX_CATCHES_FORCED_UNWIND bool signal_handler_raised() {
  // The check may also run the collector, and so finalisers.
  try {
    return PyErr_CheckSignals() != 0;
  } catch (abi::__forced_unwind&) {
    thread_ending = true;
    throw;
  }
}

std::optional<Project> load_project_or_raise(const std::string& path) {
  std::expected<Project, LoadError> project = load_project(path, signal_handler_raised);
  if (!project) {
    if (std::holds_alternative<LoadError::Stopped>(project.error().detail)) {
      require(PyErr_Occurred() != nullptr, "a stopped load leaves the signal handler's exception pending");
    } else {
      raise(PyExc_ValueError, project.error().message());
    }
    return std::nullopt;
  }
  return std::move(*project);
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

// The project at the bound `path`, or nullopt with an exception set; with
// `must_be_valid`, a project that validation refuses counts as a failure.
std::optional<Project> bind_and_load(const ParameterSpec& spec, PyObject* args, PyObject* kwargs, bool must_be_valid) {
  std::optional<std::string> path = bind_path(spec, args, kwargs);
  if (!path) return std::nullopt;
  std::optional<Project> project = load_project_or_raise(*path);
  if (project && must_be_valid && !require_valid_project(*project)) return std::nullopt;
  return project;
}

Ref diagnostics_body(const ParameterSpec& spec, PyObject* args, PyObject* kwargs,
                     Diagnostics (*check)(const Project&)) {
  std::optional<Project> project = bind_and_load(spec, args, kwargs, false);
  if (!project) return {};
  return json_value_to_python(diagnostics_to_json(check(*project)));
}

Ref validate_body(PyObject* args, PyObject* kwargs) {
  return diagnostics_body(kValidateSpec, args, kwargs, validate_project);
}

Ref lint_body(PyObject* args, PyObject* kwargs) {
  return diagnostics_body(kLintSpec, args, kwargs, lint_project);
}

Ref compile_bundle_body(PyObject* args, PyObject* kwargs) {
  std::optional<Project> project = bind_and_load(kCompileBundleSpec, args, kwargs, true);
  if (!project) return {};
  // The JSON text runs to about the size of the YAML texts; twice that is
  // room enough for the keys that JSON spells out, so the megabytes of a
  // large project are not copied at each growth step.
  std::string text;
  text.reserve(2 * project->text_size + 4096);
  write_bundle_json(build_bundle(std::move(*project)), text);
  return json_text_to_python(text);
}

Ref context_markdown_body(PyObject* args, PyObject* kwargs) {
  std::optional<Project> project = bind_and_load(kContextMarkdownSpec, args, kwargs, true);
  if (!project) return {};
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
  const std::optional<sql::Dialect> dialect = sql::parse_dialect(*dialect_name);
  if (!dialect) return raise(PyExc_ValueError, concat({"unknown dialect `", *dialect_name, "`"}));
  std::optional<json::Value> query_tree = python_to_json_value(query);
  if (!query_tree) return {};
  std::expected<Query, std::string> parsed = Query::from_json(*query_tree);
  if (!parsed) return raise(PyExc_ValueError, concat({"bad query: ", parsed.error()}));
  std::expected<std::string, PlanError> sql = render_sql(*project, *parsed, *dialect);
  // Agents branch on the compact JSON form, which writing into a string
  // cannot fail to give.
  if (!sql) return raise(PyExc_ValueError, sql.error().to_json());
  return new_str(*sql);
}

Ref model_json_schema_body() {
  return json_value_to_python(::tarvex::model_json_schema());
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
