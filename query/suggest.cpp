#include "query/suggest.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "core/text/utf8.hpp"

namespace tarvex {
namespace {

constexpr std::size_t kMaxDistance = 2;
constexpr std::size_t kMaxSuggestions = 3;

// The characters of a UTF-8 text. An invalid sequence stands for itself
// (a value above the Unicode range, one per sequence), so two texts with the
// same bytes always compare equal character by character.
std::u32string code_points(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const Utf8Step step = decode_utf8(s);
    out.push_back(step.valid ? step.code_point : 0x110000 + static_cast<unsigned char>(s.front()));
    s.remove_prefix(step.length);
  }
  return out;
}

std::size_t distance(const std::u32string& a, const std::u32string& b) {
  // Two rows of the classic table, the shorter text along the row.
  const std::u32string& row_text = a.size() <= b.size() ? a : b;
  const std::u32string& col_text = a.size() <= b.size() ? b : a;
  std::vector<std::size_t> row(row_text.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= col_text.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= row_text.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t replace = diagonal + (col_text[i - 1] == row_text[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      diagonal = above;
    }
  }
  return row.back();
}

// The distance when it is at most `limit`, else limit + 1. A path through the
// table that strays more than `limit` cells from the diagonal already costs
// more than `limit`, so only that band is filled: the work grows with the
// length of the texts, not with its square, and a very long name cannot stall
// a suggestion.
std::size_t bounded_distance(const std::u32string& a, const std::u32string& b, std::size_t limit) {
  const std::size_t over = limit + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return over;
  // row[j]: the distance between the first i characters of a and the first j
  // of b, capped at `over`; cells outside the band stay at `over`.
  std::vector<std::size_t> row(b.size() + 1, over);
  for (std::size_t j = 0; j <= b.size() && j <= limit; ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t first = i > limit ? i - limit : 1;
    const std::size_t last = std::min(b.size(), i + limit);
    std::size_t diagonal = row[first - 1];
    row[first - 1] = first == 1 ? std::min(i, over) : over;
    for (std::size_t j = first; j <= last; ++j) {
      const std::size_t above = row[j];
      const std::size_t replace = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace, over});
      diagonal = above;
    }
  }
  return std::min(row.back(), over);
}

template <typename NamesOf>
std::vector<std::string> suggest_distinct(std::span<const ModelFile> models, std::string_view text, NamesOf names_of) {
  std::unordered_set<std::string_view> seen;
  std::vector<std::string_view> candidates;
  for (const ModelFile& file : models) {
    names_of(file.model, [&](std::string_view name) {
      if (seen.insert(name).second) candidates.push_back(name);
    });
  }
  return closest_matches(text, candidates);
}

}  // namespace

std::size_t levenshtein(std::string_view a, std::string_view b) {
  return distance(code_points(a), code_points(b));
}

std::vector<std::string> closest_matches(std::string_view text, std::span<const std::string_view> candidates) {
  const std::u32string wanted = code_points(text);
  std::vector<std::pair<std::size_t, std::string_view>> kept;
  for (const std::string_view candidate : candidates) {
    const std::size_t d = bounded_distance(wanted, code_points(candidate), kMaxDistance);
    if (d <= kMaxDistance) kept.emplace_back(d, candidate);
  }
  // Stable, so equal names keep their given order (they are equal anyway).
  std::stable_sort(kept.begin(), kept.end());
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kept.size() && i < kMaxSuggestions; ++i) out.emplace_back(kept[i].second);
  return out;
}

std::vector<std::string> suggest_columns(std::span<const ModelFile> models, std::string_view text) {
  return suggest_distinct(models, text, [](const Model& model, auto&& add) {
    for (const Column& column : model.columns) add(column.name);
  });
}

std::vector<std::string> suggest_metrics(std::span<const ModelFile> models, std::string_view text) {
  return suggest_distinct(models, text, [](const Model& model, auto&& add) {
    for (const Metric& metric : model.metrics) add(metric.name);
  });
}

}  // namespace tarvex
