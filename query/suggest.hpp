// "Did you mean" suggestions for the planner's errors.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/load/project.hpp"

namespace tarvex {

// Edit distance over Unicode characters (UTF-8 decoded; a malformed byte
// counts as one character): insert, delete or replace one costs 1, no
// transpositions, case-sensitive.
std::size_t levenshtein(std::string_view a, std::string_view b);

// The candidates within distance 2 of `text`, closest first, ties by byte
// order of the name, at most three. A name listed twice is kept twice.
std::vector<std::string> closest_matches(std::string_view text, std::span<const std::string_view> candidates);

// closest_matches over the distinct names of every column of every model.
std::vector<std::string> suggest_columns(std::span<const ModelFile> models, std::string_view text);

// closest_matches over the distinct names of every metric of every model.
std::vector<std::string> suggest_metrics(std::span<const ModelFile> models, std::string_view text);

}  // namespace tarvex
