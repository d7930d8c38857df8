#include "query/plan_error.hpp"

#include <string>
#include <type_traits>

#include "core/json/json_value.hpp"
#include "core/records/model_json.hpp"
#include "core/text/text.hpp"

namespace tarvex {
namespace {

using namespace plan_errors;

// Writes the members after `code`: each as ,"key":value.
class JsonFields {
 public:
  explicit JsonFields(std::string& out) : out_(out) {}

  JsonFields& text(std::string_view key, std::string_view value) {
    start(key);
    json::write_string(value, out_);
    return *this;
  }
  JsonFields& texts(std::string_view key, const std::vector<std::string>& values) {
    start(key);
    out_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out_ += ',';
      json::write_string(values[i], out_);
    }
    out_ += ']';
    return *this;
  }
  JsonFields& grain(std::string_view key, TimeGrain value) {
    start(key);
    write_time_grain_json(value, out_);
    return *this;
  }
  JsonFields& grains(std::string_view key, const std::vector<TimeGrain>& values) {
    start(key);
    out_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out_ += ',';
      write_time_grain_json(values[i], out_);
    }
    out_ += ']';
    return *this;
  }

 private:
  void start(std::string_view key) {
    out_ += ',';
    json::write_string(key, out_);
    out_ += ':';
  }
  std::string& out_;
};

struct WriteJsonFields {
  JsonFields fields;
  void operator()(const NoMetrics&) {}
  void operator()(const UnknownMetric& e) { fields.text("name", e.name).texts("suggestions", e.suggestions); }
  void operator()(const MetricsSpanTables& e) { fields.texts("tables", e.tables); }
  void operator()(const UnknownDimension& e) { fields.text("name", e.name).texts("suggestions", e.suggestions); }
  void operator()(const AmbiguousDimension& e) { fields.text("name", e.name).texts("candidates", e.candidates); }
  void operator()(const NoJoinPath& e) { fields.text("from", e.from).text("to", e.to); }
  void operator()(const FanOutJoin& e) { fields.text("from", e.from).text("to", e.to); }
  void operator()(const UnknownSortField& e) { fields.text("name", e.name).texts("available", e.available); }
  void operator()(const IncompatibleGrain& e) {
    fields.text("metric", e.metric).grain("grain", e.grain).grains("valid", e.valid);
  }
  void operator()(const NoTimeDimension& e) { fields.text("table", e.table); }
  void operator()(const BadExpression& e) { fields.text("expr", e.expr).text("message", e.message); }
  void operator()(const ConflictingTimeDimensions& e) {
    fields.texts("metrics", e.metrics).texts("columns", e.columns);
  }
};

// ["a", "b"] with every name in its escaped, quoted form.
void append_list(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted_for_message(items[i]);
  }
  out += ']';
}

void append_suggestions(std::string& out, const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return;
  out += "; did you mean one of ";
  append_list(out, suggestions);
}

struct WriteMessage {
  std::string& out;

  void operator()(const NoMetrics&) { out += "no metrics requested"; }
  void operator()(const UnknownMetric& e) {
    out += "unknown metric `";
    out += e.name;
    out += '`';
    append_suggestions(out, e.suggestions);
  }
  void operator()(const MetricsSpanTables& e) {
    out += "metrics span multiple base tables (";
    append_list(out, e.tables);
    out += "); query one table's metrics at a time";
  }
  void operator()(const UnknownDimension& e) {
    out += "unknown dimension `";
    out += e.name;
    out += '`';
    append_suggestions(out, e.suggestions);
  }
  void operator()(const AmbiguousDimension& e) {
    out += "dimension `";
    out += e.name;
    out += "` is ambiguous; qualify it as one of ";
    append_list(out, e.candidates);
  }
  void operator()(const NoJoinPath& e) {
    out += "no join path from `";
    out += e.from;
    out += "` to `";
    out += e.to;
    out += "` in the relationship graph";
  }
  void operator()(const FanOutJoin& e) {
    append(out, {"joining `", e.from, "` to `", e.to, "` fans out (one `", e.from, "` row can match many `", e.to,
                 "` rows), which would inflate the requested aggregates; define the metric on `", e.to,
                 "` instead, or aggregate `", e.to, "` separately"});
  }
  void operator()(const UnknownSortField& e) {
    out += "unknown sort field `";
    out += e.name;
    out += "`; sortable fields in this query: ";
    append_list(out, e.available);
  }
  void operator()(const IncompatibleGrain& e) {
    out += "metric `";
    out += e.metric;
    out += "` is not valid at grain `";
    out += name(e.grain);
    out += "`; valid grains: ";
    for (std::size_t i = 0; i < e.valid.size(); ++i) {
      if (i > 0) out += ", ";
      out += name(e.valid[i]);
    }
  }
  void operator()(const NoTimeDimension& e) {
    out += "a time grain was requested but table `";
    out += e.table;
    out += "` has no time dimension column";
  }
  void operator()(const BadExpression& e) {
    out += "failed to parse SQL expression `";
    out += e.expr;
    out += "`: ";
    out += e.message;
  }
  void operator()(const ConflictingTimeDimensions& e) {
    out += "metrics ";
    append_list(out, e.metrics);
    out += " have different time columns (";
    append_list(out, e.columns);
    out += "), and a grain buckets the whole query by one; query them separately";
  }
};

}  // namespace

void PlanError::to_json(std::string& out) const {
  out += "{\"code\":";
  json::write_string(code(), out);
  std::visit(WriteJsonFields{JsonFields(out)}, detail_);
  out += '}';
}

std::string PlanError::to_json() const {
  std::string out;
  out.reserve(64);
  to_json(out);
  return out;
}

void PlanError::message(std::string& out) const {
  std::visit(WriteMessage{out}, detail_);
}

std::string PlanError::message() const {
  std::string out;
  message(out);
  return out;
}

}  // namespace tarvex
