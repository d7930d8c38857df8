#include "core/checks/validate.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/checks/column_type.hpp"
#include "core/load/table_index.hpp"
#include "core/text/name_hash.hpp"
#include "core/text/text.hpp"
#include "core/text/unicode_space.hpp"

namespace tarvex {
namespace {

// A set of names that only answers "was exactly this text added before?".
// Open addressing over views into the project (which outlives the set); a
// generation stamp marks live slots, so emptying it between models is O(1)
// and its storage is reused from one model to the next.
class NameSet {
 public:
  // Adds `name`; true when exactly that text was added before.
  bool seen_before(std::string_view name) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = name_hash(name) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.generation != generation_) {
        slot = Slot{name, generation_};
        ++size_;
        return false;
      }
      if (slot.name == name) return true;
    }
  }

  bool contains(std::string_view name) const {
    if (size_ == 0) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = name_hash(name) & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.generation != generation_) return false;
      if (slot.name == name) return true;
    }
  }

  void clear() {
    size_ = 0;
    if (++generation_ == 0) {  // wrapped: stale stamps could look live again
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
  }

 private:
  struct Slot {
    std::string_view name;
    std::uint32_t generation = 0;
  };

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    const std::uint32_t live = generation_;
    generation_ = 1;
    size_ = 0;
    for (const Slot& slot : old)
      if (slot.generation == live) seen_before(slot.name);
  }

  std::vector<Slot> slots_;
  std::uint32_t generation_ = 1;
  std::size_t size_ = 0;
};

// Which column names a model declares. Small models are scanned; a large one
// gets a hash set, built the first time a relationship asks about it, so that
// many relationships against a wide table stay linear.
class ColumnLookup {
 public:
  explicit ColumnLookup(const Project& project)
      : project_(project), sets_(project.models.size()), built_(project.models.size(), false) {}

  bool has(std::size_t model_index, std::string_view name) {
    const auto& columns = project_.models[model_index].model.columns;
    if (columns.size() <= kScanLimit) {
      for (const Column& c : columns)
        if (c.name == name) return true;
      return false;
    }
    NameSet& set = sets_[model_index];
    if (!built_[model_index]) {
      for (const Column& c : columns) set.seen_before(c.name);
      built_[model_index] = true;
    }
    return set.contains(name);
  }

 private:
  static constexpr std::size_t kScanLimit = 64;
  const Project& project_;
  std::vector<NameSet> sets_;
  std::vector<bool> built_;
};

struct Checker {
  const Project& project;
  Diagnostics out;
  TableIndex tables;
  // Each model's names, cleared and reused from one model to the next.
  NameSet column_names;
  NameSet metric_names;
  NameSet view_names;

  void report(const std::string& file, std::string message) { out.push_back({file, std::move(message)}); }

  void check_source(const std::string& file, const Model& model) {
    const Source& source = model.source;
    const std::string_view format = display_name(source.format);
    if (const auto kind = connection_kind_for(source.format)) {
      if (!source.connection) {
        report(file, concat({"source format `", format, "` requires `connection`"}));
        return;
      }
      const std::string_view connection = *source.connection;
      const auto found = project.manifest.connections.find(connection);
      if (found == project.manifest.connections.end()) {
        report(file, concat({"connection `", connection, "` is not defined in semantic.yml"}));
        return;
      }
      if (found->second.kind != *kind) {
        report(file, concat({"source format `", format, "` does not match connection `", connection, "` of kind `",
                             display_name(found->second.kind), "`"}));
      }
      return;
    }
    if (!source.location) report(file, concat({"source format `", format, "` requires `location`"}));
    if (source.connection) report(file, "file-based sources must not set `connection`");
    if ((source.format == SourceFormat::Csv || source.format == SourceFormat::Txt) && model.columns.empty())
      report(file, "csv/txt sources must declare columns (no embedded schema)");
  }

  void check_columns(const std::string& file, const Model& model) {
    column_names.clear();
    for (const Column& column : model.columns) {
      if (column_names.seen_before(column.name)) report(file, concat({"duplicate column `", column.name, "`"}));
      if (auto type = parse_column_type(column.type); !type)
        report(file, concat({"column `", column.name, "`: ", type.error()}));
    }
  }

  void check_time_axis(const std::string& file, const Model& model) {
    std::size_t count = 0;
    for (const Column& column : model.columns) count += column.time_dimension ? 1 : 0;
    if (count < 2) return;
    const auto marked = time_dimension_columns(model);
    std::string list;
    for (const Column* column : marked) {
      if (!list.empty()) list.append(", ");
      list.append(column->name);
    }
    report(file, concat({"multiple columns marked time_dimension (", list, "); only one default time axis allowed"}));
  }

  void check_metrics(const std::string& file, const Model& model) {
    metric_names.clear();
    for (const Metric& metric : model.metrics) {
      if (metric_names.seen_before(metric.name)) report(file, concat({"duplicate metric `", metric.name, "`"}));
      if (is_blank(metric.expr)) report(file, concat({"metric `", metric.name, "` has an empty expr"}));
      // column_names still holds this model's columns from check_columns.
      if (metric.time_dimension && !column_names.contains(*metric.time_dimension)) {
        report(file, concat({"metric `", metric.name, "` references time_dimension `", *metric.time_dimension,
                             "` which is not a column"}));
      }
    }
  }

  void check_views(const std::string& file, const Model& model) {
    view_names.clear();
    for (const View& view : model.views) {
      if (view_names.seen_before(view.name)) report(file, concat({"duplicate view `", view.name, "`"}));
      if (is_blank(view.sql)) report(file, concat({"view `", view.name, "` has an empty sql body"}));
    }
  }

  void check_deprecation(const std::string& file, const Table& table) {
    if (table.status == Status::Deprecated && !table.deprecation) {
      report(file, concat({"table `", table.name,
                           "` is deprecated but has no `deprecation` note telling agents what to use instead"}));
    }
  }

  void first_pass() {
    const std::span<const std::size_t> repeated = tables.repeated();
    std::size_t next_repeated = 0;
    for (std::size_t i = 0; i < project.models.size(); ++i) {
      const ModelFile& file = project.models[i];
      const Model& model = file.model;
      if (next_repeated < repeated.size() && repeated[next_repeated] == i) {
        ++next_repeated;
        report(file.path_text, concat({"duplicate table name `", model.table.name, "`"}));
      }
      check_source(file.path_text, model);
      check_columns(file.path_text, model);
      check_time_axis(file.path_text, model);
      check_metrics(file.path_text, model);
      check_views(file.path_text, model);
      check_deprecation(file.path_text, model.table);
    }
  }

  void second_pass() {
    ColumnLookup columns(project);
    for (std::size_t i = 0; i < project.models.size(); ++i) {
      const ModelFile& file = project.models[i];
      for (const Relationship& rel : file.model.relationships) {
        const std::optional<std::size_t> target = tables.position(rel.to);
        if (!target) {
          report(file.path_text, concat({"relationship target `", rel.to, "` is not a table in this project"}));
          continue;
        }
        if (rel.on && rel.columns) {
          report(file.path_text, concat({"relationship to `", rel.to, "` sets both `on` and `columns`; pick one"}));
          continue;
        }
        if (!rel.on && !rel.columns) {
          report(file.path_text, concat({"relationship to `", rel.to, "` needs `on` or `columns`"}));
          continue;
        }
        const auto [local, remote] = *join_columns(rel);
        if (!columns.has(i, local)) {
          report(file.path_text,
                 concat({"relationship to `", rel.to, "` uses local column `", local, "` which is not defined"}));
        }
        if (!columns.has(*target, remote)) {
          report(file.path_text, concat({"relationship to `", rel.to, "` uses remote column `", remote, "` which `",
                                         rel.to, "` does not define"}));
        }
      }
    }
  }
};

}  // namespace

std::vector<const Column*> time_dimension_columns(const Model& model) {
  std::vector<const Column*> marked;
  for (const Column& column : model.columns)
    if (column.time_dimension) marked.push_back(&column);
  return marked;
}

Diagnostics validate_project(const Project& project) {
  Checker checker{project, {}, TableIndex(project), {}, {}, {}};
  checker.first_pass();
  checker.second_pass();
  return std::move(checker.out);
}

}  // namespace tarvex
