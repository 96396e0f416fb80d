// Node values and lists: short texts held in the handle move with it (a list
// growing moves its nodes), texts are copied right from any source (an arena,
// the value itself, a part of it), and copies of lists are deep and outlive
// what they were copied from. Run under the sanitizers, a text read from a
// moved or freed place fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/XMPNode.h"

namespace {

using xmptk::Node;
using xmptk::NodeArena;
using xmptk::NodeList;
using xmptk::NodeText;

constexpr size_t kInline = NodeText::kInline;

// Texts around the inline bound, and one no small buffer holds.
std::vector<std::string> Texts() {
  return {"",
          "a",
          std::string(kInline - 1, 'b'),
          std::string(kInline, 'c'),
          std::string(kInline + 1, 'd'),
          "a value long enough to need a block of its own on the heap"};
}

void ExpectText(const NodeText& t, const std::string& expected) {
  EXPECT_EQ(t.view(), expected);
  EXPECT_EQ(t.size(), expected.size());
  EXPECT_EQ(t.empty(), expected.empty());
  EXPECT_EQ(t.data()[t.size()], '\0');
  EXPECT_EQ(std::string(t.c_str()), expected);
}

TEST(NodeTextTest, CopiesAndMovesKeepEveryLength) {
  for (const std::string& text : Texts()) {
    SCOPED_TRACE(text.size());
    NodeText t;
    t = text;
    ExpectText(t, text);

    NodeText copied(t);
    ExpectText(copied, text);
    ExpectText(t, text);

    NodeText assigned;
    assigned = "something else, long enough for the heap";
    assigned = t;
    ExpectText(assigned, text);

    NodeText moved(std::move(copied));
    ExpectText(moved, text);
    ExpectText(copied, "");

    NodeText moveAssigned;
    moveAssigned = "x";
    moveAssigned = std::move(moved);
    ExpectText(moveAssigned, text);
    ExpectText(moved, "");

    // Every length over every other: inline over heap and back.
    for (const std::string& other : Texts()) {
      NodeText over;
      over = other;
      over = t;
      ExpectText(over, text);
      over = other;
      ExpectText(over, other);
    }
    t.clear();
    ExpectText(t, "");
  }
}

TEST(NodeTextTest, AssignsFromItselfAndFromAPartOfItself) {
  for (const std::string& text : Texts()) {
    SCOPED_TRACE(text.size());
    NodeText t;
    t = text;
    const NodeText& same = t;
    t = same;
    ExpectText(t, text);
    t = t.view();
    ExpectText(t, text);
    t.assign(t.data(), t.size());
    ExpectText(t, text);
    if (text.size() > 1) {
      t = t.view().substr(1);
      ExpectText(t, text.substr(1));
      t.assign(t.data(), t.size() - 1);
      ExpectText(t, text.substr(1, text.size() - 2));
    }
    NodeText m;
    m = text;
    m = std::move(m);
    ExpectText(m, text);
  }
}

TEST(NodeTextTest, CopiesOfArenaTextsOutliveTheArena) {
  std::vector<NodeText> copies;
  {
    NodeArena arena;
    for (const std::string& text : Texts()) {
      NodeText referred;
      const char* stored = arena.CopyText(text.data(), text.size());
      referred.Refer(stored, text.size());
      ExpectText(referred, text);
      EXPECT_EQ(referred.data(), stored);
      copies.push_back(referred);
      EXPECT_NE(copies.back().data(), stored);
      NodeText assigned;
      assigned = "x";
      assigned = referred;
      EXPECT_NE(assigned.data(), stored);
      ExpectText(assigned, text);
      // Moving keeps the reference; the arena outlives it here.
      NodeText moved(std::move(referred));
      EXPECT_EQ(moved.data(), stored);
    }
  }
  const std::vector<std::string> texts = Texts();
  for (size_t i = 0; i < texts.size(); ++i) ExpectText(copies[i], texts[i]);
}

TEST(NodeTextTest, RefusesAValueNoPacketCanHoldAndStaysUnchanged) {
  NodeText t;
  t = "kept";
  const char* huge = "only the size is looked at";
  try {
    t.assign(huge, size_t(UINT32_MAX));
    FAIL() << "a 4 GiB value was taken";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadParam);
  }
  ExpectText(t, "kept");
  EXPECT_THROW(t.Refer(huge, size_t(UINT32_MAX)), XMP_Error);
  ExpectText(t, "kept");
}

// Nodes whose values are their index, short or long by turns.
std::string ValueOf(size_t i) { return i % 3 == 0 ? "item " + std::to_string(i) + " has a long value" : std::to_string(i); }

TEST(NodeListTest, GrowingMovesShortValuesWithTheirNodes) {
  NodeList list;
  for (size_t i = 0; i < 200; ++i) {
    Node& added = list.emplace_back(nullptr, 0);
    added.value = ValueOf(i);
    added.children.emplace_back(nullptr, 0).value = "child " + std::to_string(i);
  }
  // Arguments referring into the list itself, at the moment it grows.
  while (list.size() != list.capacity()) list.push_back(list[1]);
  list.push_back(list[2]);
  list.insert(list.begin(), list.back());
  EXPECT_EQ(list.front().value, ValueOf(2));
  for (size_t i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    ExpectText(list[i + 1].value, ValueOf(i));
    ExpectText(list[i + 1].children[0].value, "child " + std::to_string(i));
  }
  ExpectText(list.back().value, ValueOf(2));
  list.erase(list.begin() + 1, list.begin() + 101);
  ExpectText(list[1].value, ValueOf(100));
}

TEST(NodeListTest, CopiesAreDeepAndOutliveTheOriginal) {
  NodeArena arena;
  const std::string parsedText = "a text the parse left in the arena";
  auto original = std::make_unique<NodeList>();
  original->ReserveInArena(arena, 3);
  for (size_t i = 0; i < 3; ++i) {
    Node& n = original->emplace_back(nullptr, 0);
    n.value.Refer(arena.CopyText(parsedText.data(), parsedText.size()), parsedText.size());
    Node& q = n.qualifiers.emplace_back(nullptr, kXMP_PropIsQualifier);
    q.value = ValueOf(i);
    for (size_t c = 0; c < 5; ++c) n.children.emplace_back(nullptr, 0).value = ValueOf(c);
  }
  NodeList copy(*original);
  NodeList assigned;
  assigned.emplace_back(nullptr, 0).value = "replaced";
  assigned = *original;
  (*original)[0].value = "changed";
  (*original)[0].children.clear();
  original.reset();
  for (const NodeList* list : {&copy, &assigned}) {
    ASSERT_EQ(list->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const Node& n = (*list)[i];
      ExpectText(n.value, parsedText);
      ASSERT_EQ(n.qualifiers.size(), 1u);
      ExpectText(n.qualifiers[0].value, ValueOf(i));
      ASSERT_EQ(n.children.size(), 5u);
      for (size_t c = 0; c < 5; ++c) ExpectText(n.children[c].value, ValueOf(c));
    }
  }
  NodeList empty;
  NodeList emptyCopy(empty);
  EXPECT_TRUE(emptyCopy.empty());
  copy = empty;
  EXPECT_TRUE(copy.empty());
}

}  // namespace
