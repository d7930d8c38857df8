// Limits and hostile input: nesting, alias replay, broken bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/records/model_yaml.hpp"
#include "core/yaml/yaml_node_reader.hpp"

namespace tarvex::yaml {
namespace {

// Reads a document of nested lists of scalars with the generic readers, as a
// record of unbounded depth would be read.
Status read_nested(NodeReader& reader, Node node, const NodePath& path) {
  if (node.event->kind == EventKind::Scalar) return {};
  return reader.list(node, path, [&](Node item, const NodePath& at) { return read_nested(reader, item, at); });
}

std::string nested_read_error(std::string_view text) {
  Document document = Document::parse(text);
  NodeReader reader(document);
  std::uint32_t cursor = 0;
  auto root = reader.take(cursor);
  if (!root) return root.error().text;
  Status status = read_nested(reader, *root, NodePath::root());
  if (!status) return status.error().text;
  if (document.held_error()) return document.held_error()->text;
  return "(read)";
}

std::string model_error(std::string_view text) {
  auto model = read_model(text);
  return model ? "(loaded)" : model.error().message;
}

std::string brackets(std::size_t depth, std::size_t indent = 0) {
  std::string text(indent, ' ');
  text.append(depth, '[');
  text.append(depth, ']');
  return text;
}

TEST(NestingTest, At128LevelsReadsAndThe129thFails) {
  EXPECT_EQ(nested_read_error(brackets(128)), "(read)");
  EXPECT_EQ(nested_read_error(brackets(129)), "recursion limit exceeded at line 1 column 129");
  EXPECT_EQ(nested_read_error(brackets(10000, 1)), "recursion limit exceeded at line 1 column 130");
}

TEST(NestingTest, BlockNestingIsCountedTheSameWay) {
  std::string text;
  for (int depth = 0; depth < 129; ++depth) text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "-\n";
  text += std::string(129 * 2, ' ') + "- x\n";
  EXPECT_EQ(nested_read_error(text), "recursion limit exceeded at line 129 column 257");
}

TEST(NestingTest, DeeplyNestedModelsFailWithoutCrashing) {
  EXPECT_EQ(model_error(brackets(10000)), "invalid type: sequence, expected struct Model");
  EXPECT_EQ(model_error("version: " + brackets(10000)),
            "version: invalid type: sequence, expected u32 at line 1 column 10");
  EXPECT_EQ(model_error(std::string(10000, '[')), "invalid type: sequence, expected struct Model");
  EXPECT_EQ(model_error("version: 1\ncontext: " + std::string(100000, '[')),
            "context: invalid type: sequence, expected a string at line 2 column 10");
  std::string maps;
  for (int i = 0; i < 10000; ++i) maps += "{a: ";
  EXPECT_EQ(model_error(maps),
            "unknown field `a`, expected one of `version`, `source`, `table`, `columns`, `metrics`, "
            "`relationships`, `views`, `context` at line 1 column 2");
  std::string block;
  for (int i = 0; i < 10000; ++i) block += "- ";
  EXPECT_EQ(model_error(block), "invalid type: sequence, expected struct Model");
}

TEST(AliasTest, BillionLaughsIsRefused) {
  std::string text = "- &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char name = 'b'; name <= 'i'; ++name) {
    text.append("- &").append(1, name).append(" [");
    for (int i = 0; i < 10; ++i) text.append(i ? ", *" : "*").append(1, static_cast<char>(name - 1));
    text += "]\n";
  }
  EXPECT_EQ(nested_read_error(text), "repetition limit exceeded");
}

// A document of 2 + (m + 2) + k events: a list holding one anchored list of
// m items and k aliases to it. Each alias replays m + 2 events.
std::string replays(std::size_t items, std::size_t aliases) {
  std::string text = "- &a [";
  for (std::size_t i = 0; i < items; ++i) text += i ? ",x" : "x";
  text += "]\n";
  for (std::size_t i = 0; i < aliases; ++i) text += "- *a\n";
  return text;
}

TEST(AliasTest, EveryReplayedEventCountsAgainstAHundredfoldBudget) {
  // 198 items: 200 events per replay; 202 aliases replay 40,400 events of a
  // budget of 100 * 404, and a 203rd alias exceeds it.
  EXPECT_EQ(nested_read_error(replays(198, 202)), "(read)");
  EXPECT_EQ(nested_read_error(replays(198, 203)), "repetition limit exceeded");
}

bool beyond_budget(std::string_view text) {
  Document document = Document::parse(text);
  return NodeReader(document).replays_beyond_budget();
}

TEST(AliasTest, TheBudgetIsForeseenExactlyBeforeReading) {
  EXPECT_FALSE(beyond_budget(replays(198, 202)));
  EXPECT_TRUE(beyond_budget(replays(198, 203)));
  EXPECT_FALSE(beyond_budget("[a, b]"));
  EXPECT_TRUE(beyond_budget("&a [*a]"));

  // Lists of anchored lists that alias earlier ones: whenever the whole
  // document reads, nothing was foreseen; whenever the budget ran out, it was.
  std::mt19937 random(7);
  int refused = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int anchors = 2 + static_cast<int>(random() % 10);
    for (int a = 0; a < anchors; ++a) {
      text += "- &a" + std::to_string(a) + " [";
      const int items = 1 + static_cast<int>(random() % 12);
      for (int i = 0; i < items; ++i) {
        if (i) text += ", ";
        if (a > 0 && random() % 4 != 0) {
          text += "*a" + std::to_string(a - 1 - static_cast<int>(random() % 2) % a);
        } else {
          text += "x";
        }
      }
      text += "]\n";
    }
    const std::string outcome = nested_read_error(text);
    ASSERT_TRUE(outcome == "(read)" || outcome == "repetition limit exceeded") << outcome;
    EXPECT_EQ(beyond_budget(text), outcome != "(read)") << text;
    refused += outcome != "(read)";
  }
  EXPECT_GT(refused, 20);
  EXPECT_LT(refused, 380);
}

TEST(AliasTest, ScalarAliasesCountOneEach) {
  // 2 + 1 + k events, budget 100 * (3 + k): scalar aliases never run out.
  std::string text = "- &a x\n";
  for (int i = 0; i < 1000; ++i) text += "- *a\n";
  EXPECT_EQ(nested_read_error(text), "(read)");
}

TEST(AliasTest, SelfReferenceEndsAtTheReadersAndTheBudget) {
  EXPECT_EQ(nested_read_error("&a [*a]"), "repetition limit exceeded");
  EXPECT_EQ(model_error("version: 1\nsource: {format: csv}\ntable: {name: t, tags: &a [*a]}\n"),
            "table.tags[0]: invalid type: sequence, expected a string at line 3 column 24");
}

TEST(AliasTest, UnknownAnchorStopsTheEventsWhereItStands) {
  EXPECT_EQ(nested_read_error("[a, *b, ]"), "unknown anchor at line 1 column 5");
  EXPECT_EQ(model_error("bad: *b\n"),
            "unknown field `bad`, expected one of `version`, `source`, `table`, `columns`, "
            "`metrics`, `relationships`, `views`, `context`");
  EXPECT_EQ(model_error("version: 1\nsource: {format: csv}\ntable: {name: t}\ncontext: x\n# *\nviews: [*later]\n"),
            "unknown anchor at line 6 column 9");
}

TEST(AliasTest, ReplayedColumnsWithSynonymsAreCounted) {
  // Columns replayed through an alias of a column whose synonyms are an
  // alias too: the replays of both count.
  std::string text = "version: 1\nsource: {format: csv}\ntable:\n  name: t\n  tags: &s [";
  for (int i = 0; i < 1000; ++i) text += i ? ",s" : "s";
  text += "]\ncolumns:\n  - &c {name: c, type: t, synonyms: *s}\n";
  for (int i = 0; i < 200; ++i) text += "  - *c\n";
  EXPECT_EQ(model_error(text), "repetition limit exceeded");
}

TEST(AliasTest, AnAnchoredListReplayedAsSynonymsOf50000ColumnsIsRefused) {
  std::string text = "version: 1\nsource: {format: csv}\ntable:\n  name: t\n  tags: &s [";
  text.reserve(3'000'000);
  for (int i = 0; i < 200'000; ++i) text += i ? ",s" : "s";
  text += "]\ncolumns:\n";
  for (int i = 0; i < 50'000; ++i) text += "  - {name: c, type: t, synonyms: *s}\n";
  EXPECT_EQ(model_error(text), "repetition limit exceeded");
}

TEST(HostileInputTest, ACollectionCutByTheParserIsNeverReadPast) {
  Document document = Document::parse("[[a");
  NodeReader reader(document);
  std::uint32_t cursor = 1;
  ASSERT_TRUE(reader.take(cursor));
  EXPECT_EQ(cursor, 3u);
  auto next = reader.take(cursor);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().kind, YamlErrorKind::Syntax);
}

TEST(HostileInputTest, BrokenBytesGiveAnErrorText) {
  EXPECT_EQ(model_error(std::string("\0", 1)), "control characters are not allowed");
  EXPECT_EQ(model_error("version: 1\n\xc0\x80"), "invalid length of a UTF-8 sequence at position 11");
  EXPECT_EQ(model_error("version: 1\n\xed\xa0\x80"), "invalid Unicode character at position 11");
  EXPECT_EQ(model_error("version: 1\n\xe2\x28\xa1"), "invalid trailing UTF-8 octet at position 12");
  EXPECT_EQ(model_error("version: 1\n\xef\xbf\xbe"), "control characters are not allowed at position 11");
}

TEST(HostileInputTest, RandomBytesAndMutatedDocumentsNeverCrash) {
  const std::string seed_text =
      "version: 1\nsource: {format: postgres, connection: wh}\ntable:\n  name: &n orders\n  status: !certified\n"
      "  tags: &t [a, b]\ncolumns:\n  - {name: *n, type: int, synonyms: *t, primary_key: true}\n"
      "metrics:\n  - name: m\n    expr: |\n      sum(x)\n    valid_grains: [day]\n";
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    if (round % 3 == 0) {
      std::size_t size = random() % 200;
      for (std::size_t i = 0; i < size; ++i) text += static_cast<char>(random() & 0xFF);
    } else {
      text = seed_text;
      int edits = 1 + static_cast<int>(random() % 6);
      for (int e = 0; e < edits; ++e) {
        std::size_t at = random() % (text.size() + 1);
        switch (random() % 3) {
          case 0: text.insert(at, 1, "[]{}:-&*!|>'\"#,?\n \x01\xff"[random() % 19]); break;
          case 1:
            if (at < text.size()) text.erase(at, 1);
            break;
          default:
            if (at < text.size()) text[at] = static_cast<char>(random() & 0xFF);
            break;
        }
      }
    }
    auto model = read_model(text);
    auto manifest = read_manifest(text);
    if (!model) {
      EXPECT_FALSE(model.error().message.empty());
    }
    if (!manifest) {
      EXPECT_FALSE(manifest.error().message.empty());
    }
  }
}

}  // namespace
}  // namespace tarvex::yaml
