// The collected events of a document: kinds, positions, styles, tags,
// alias targets, and where collection stops.
#include "core/yaml/yaml_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex::yaml {
namespace {

// One event as "{kind}@{line}:{column}" (1-based), with a scalar's text.
std::vector<std::string> outline(const Document& document) {
  std::vector<std::string> out;
  for (const Event& event : document.events()) {
    std::string line;
    switch (event.kind) {
      case EventKind::Scalar: line = "S(" + std::string(event.text) + ")"; break;
      case EventKind::SequenceStart: line = "["; break;
      case EventKind::SequenceEnd: line = "]"; break;
      case EventKind::MappingStart: line = "{"; break;
      case EventKind::MappingEnd: line = "}"; break;
      case EventKind::Alias: line = "*" + std::to_string(event.link); break;
      case EventKind::Stop: line = "stop"; break;
    }
    if (event.kind != EventKind::Stop && event.kind != EventKind::SequenceEnd && event.kind != EventKind::MappingEnd) {
      line.append("@").append(std::to_string(event.position.line + 1));
      line.append(":").append(std::to_string(event.position.column + 1));
    }
    out.push_back(line);
  }
  return out;
}

using Outline = std::vector<std::string>;

TEST(EventsTest, NodesStartWhereTheirFirstCharacterIs) {
  Document document = Document::parse(
      "# lead\n"
      "table:\n"
      "  name: t\n"
      "  tags:\n"
      "  - a\n"
      "  - [b, &x c]\n"
      "  owner:\n"
      "  grain: *x\n");
  EXPECT_EQ(outline(document),
            (Outline{"{@2:1",    "S(table)@2:1", "{@3:3",    "S(name)@3:3", "S(t)@3:9", "S(tags)@4:3", "[@5:3",
                     "S(a)@5:5", "[@6:5",        "S(b)@6:6", "S(c)@6:9",    "]",        "]",           "S(owner)@7:3",
                     "S()@7:9",  "S(grain)@8:3", "*10@8:10", "}",           "}",        "stop"}));
  EXPECT_FALSE(document.held_error());
  EXPECT_FALSE(document.more_documents());
}

TEST(EventsTest, StylesTagsAndLinks) {
  Document document =
      Document::parse("- 'a'\n- \"b\"\n- |\n  c\n- >\n  d\n- !!int 1\n- !local e\n- !!str f\n- !<x:y> g\n- !\n");
  auto events = document.events();
  ASSERT_EQ(events.size(), 12u);
  EXPECT_EQ(events[0].link, 10u);
  EXPECT_EQ(events[10].link, 0u);
  EXPECT_EQ(events[1].style, ScalarStyle::SingleQuoted);
  EXPECT_EQ(events[2].style, ScalarStyle::DoubleQuoted);
  EXPECT_EQ(events[3].style, ScalarStyle::Literal);
  EXPECT_EQ(events[3].text, "c\n");
  EXPECT_EQ(events[4].style, ScalarStyle::Folded);
  EXPECT_EQ(events[5].tag, TagKind::Int);
  EXPECT_EQ(events[6].tag, TagKind::Local);
  EXPECT_EQ(events[6].tag_text, "!local");
  EXPECT_EQ(events[7].tag, TagKind::Str);
  EXPECT_EQ(events[8].tag, TagKind::Other);
  EXPECT_EQ(events[9].tag, TagKind::Local);
  EXPECT_EQ(events[9].tag_text, "!");
  EXPECT_TRUE(events[9].is_empty_plain());
}

TEST(EventsTest, NoDocumentIsOneEmptyNodeOnTheLineAfterTheLast) {
  EXPECT_EQ(outline(Document::parse("")), (Outline{"S()@1:1", "stop"}));
  EXPECT_EQ(outline(Document::parse("# c")), (Outline{"S()@2:1", "stop"}));
  EXPECT_EQ(outline(Document::parse("# c\n")), (Outline{"S()@2:1", "stop"}));
  EXPECT_EQ(outline(Document::parse("---")), (Outline{"S()@2:1", "stop"}));
  EXPECT_EQ(outline(Document::parse("\r\n\r\n")), (Outline{"S()@3:1", "stop"}));
}

TEST(EventsTest, SecondDocumentIsNoticedWithoutReadingIt) {
  EXPECT_TRUE(Document::parse("a\n---\n").more_documents());
  EXPECT_TRUE(Document::parse("a\n--- [\n").more_documents());
  EXPECT_TRUE(Document::parse("a\n...\n]\n").more_documents());
  EXPECT_FALSE(Document::parse("a\n...\n# end\n").more_documents());
  Document document = Document::parse("a\n---\nb\n");
  EXPECT_EQ(outline(document), (Outline{"S(a)@1:1", "stop"}));
}

TEST(EventsTest, CollectionStopsAtTheParserError) {
  Document document = Document::parse("[a, b\nc: d");
  EXPECT_EQ(outline(document), (Outline{"[@1:1", "S(a)@1:2", "S(b c)@1:5", "stop"}));
  ASSERT_TRUE(document.held_error());
  EXPECT_EQ(document.held_error()->kind, YamlErrorKind::Syntax);
  EXPECT_EQ(document.events()[0].link, 3u);  // an unclosed start links to the stop
}

TEST(EventsTest, AliasesLinkToTheMostRecentAnchorAndUnknownOnesStop) {
  Document document = Document::parse("[&a x, &a y, *a, *b, *a]");
  EXPECT_EQ(outline(document), (Outline{"[@1:1", "S(x)@1:2", "S(y)@1:8", "*2@1:14", "stop"}));
  ASSERT_TRUE(document.held_error());
  EXPECT_EQ(document.held_error()->kind, YamlErrorKind::UnknownAnchor);
  EXPECT_EQ(document.held_error()->text, "unknown anchor at line 1 column 18");
}

TEST(EventsTest, NothingDeeperThanReadingCanEnterIsCollected) {
  const std::string text = std::string(200, '[') + std::string(200, ']');
  Document document = Document::parse(text);
  EXPECT_EQ(document.node_event_count(), kNestingLimit + 1);
  ASSERT_TRUE(document.held_error());
  EXPECT_EQ(document.held_error()->kind, YamlErrorKind::NestingLimit);
}

}  // namespace
}  // namespace tarvex::yaml
