#include "json/json_value.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quarrow {
namespace {

// Builds values over texts and an arena that outlive them.
class JsonValueTest : public testing::Test {
 protected:
  // A String or Number over a text kept by the fixture.
  JsonValue makeText(JsonKind kind, std::u16string text) {
    return JsonValue(kind, texts_.emplace_back(std::move(text)));
  }

  // An object holding each key with a Number value counting from 0.
  JsonValue makeObject(const std::vector<std::u16string>& keys) {
    JsonObjectBuilder object(scratch_);
    int counter = 0;
    for (const std::u16string& key : keys) {
      EXPECT_TRUE(object.insertMember(
          texts_.emplace_back(key),
          makeText(JsonKind::Number,
                   std::u16string(1, static_cast<char16_t>(u'0' + counter)))));
      ++counter;
    }
    return object.finish(arena_);
  }

  std::deque<std::u16string> texts_;
  JsonScratch scratch_;
  JsonArena arena_;
};

std::vector<std::u16string> keysOf(const JsonValue& object) {
  std::vector<std::u16string> keys;
  for (const auto& member : object.members()) {
    keys.emplace_back(member.key);
  }
  return keys;
}

TEST_F(JsonValueTest, KindCodesAreFixed) {
  static_assert(sizeof(JsonKind) == 4);
  static_assert(std::is_signed_v<std::underlying_type_t<JsonKind>>);
  const std::pair<JsonKind, std::int32_t> codes[] = {
      {JsonKind::Null, 0},   {JsonKind::Boolean, 1}, {JsonKind::Number, 2},
      {JsonKind::String, 3}, {JsonKind::Object, 4},  {JsonKind::Array, 5},
  };
  for (const auto& [kind, code] : codes) {
    EXPECT_EQ(static_cast<std::int32_t>(kind), code);
  }
}

TEST_F(JsonValueTest, EachKindHoldsOnlyItsOwnContent) {
  JsonArrayBuilder array(scratch_);
  array.appendElement(makeText(JsonKind::String, u"files"));
  const JsonValue values[] = {
      JsonValue(),
      JsonValue(true),
      JsonValue(false),
      makeText(JsonKind::Number, u"12"),
      makeText(JsonKind::String, u"files"),
      // Kinds that hold no text get none, so that no reader takes the units
      // for members or elements.
      makeText(JsonKind::Object, u"files"),
      makeText(JsonKind::Array, u"files"),
      makeText(JsonKind::Null, u"files"),
      array.finish(arena_),
      makeObject({u"files"}),
  };
  for (const JsonValue& value : values) {
    const JsonKind kind = value.kind();
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(value.boolean(), &value == &values[1]);
    EXPECT_EQ(value.text().empty(),
              kind != JsonKind::String && kind != JsonKind::Number);
    EXPECT_EQ(value.members().empty(), &value != &values[9]);
    EXPECT_EQ(value.elements().empty(), &value != &values[8]);
    // A lookup that ignored the kind would find "files" in the text or the
    // element.
    EXPECT_EQ(value.findMember(u"files") != nullptr, &value == &values[9]);
  }
  EXPECT_EQ(values[0].kind(), JsonKind::Null);
  EXPECT_EQ(values[4].text(), u"files");
}

TEST_F(JsonValueTest, FindMemberMatchesKeysExactly) {
  const JsonValue without =
      makeObject({u"Files", u"files ", u"file", u"fileS"});
  EXPECT_EQ(without.findMember(u"files"), nullptr);
  EXPECT_EQ(without.findMember(u""), nullptr);

  // More keys than a scan looks at, so that the search is used as well.
  for (const std::vector<std::u16string>& keys :
       {std::vector<std::u16string>{u"Files", u"files ", u"files", u"fileS"},
        std::vector<std::u16string>{u"Files", u"files ", u"a", u"b", u"c", u"d",
                                    u"e", u"f", u"g", u"files", u"fileS"}}) {
    const JsonValue object = makeObject(keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const JsonValue* found = object.findMember(keys[i]);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(
          found->text(),
          std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(i))));
    }
    EXPECT_EQ(object.findMember(u"file"), nullptr);
    EXPECT_EQ(object.findMember(u"filesx"), nullptr);
  }
}

TEST_F(JsonValueTest, MembersIterateInCodeUnitOrder) {
  using namespace std::string_literals;
  struct Case {
    std::vector<std::u16string> inserted;
    std::vector<std::u16string> expected;
  } cases[] = {
      {{u"b", u"a.txt", u"B", u"a", u"ab", u"_x"},
       {u"B", u"_x", u"a", u"a.txt", u"ab", u"b"}},
      {{u"a", u"Z", u"_"}, {u"Z", u"_", u"a"}},
      // A unit taken as signed, or a comparison by code point, would put the
      // surrogate pair (U+1F600) after U+E000 and U+FFFD.
      {{u"\uFFFD", u"\uE000", u"\U0001F600", u"\u00E9", u"z"},
       {u"z", u"\u00E9", u"\U0001F600", u"\uE000", u"\uFFFD"}},
      // Units compare as unsigned 16-bit numbers, not as bytes: U+0100 comes
      // after U+00FF although its low byte is smaller.
      {{u"\u0100", u"\u00FF"}, {u"\u00FF", u"\u0100"}},
      // Keys alike in their first eight units and more, or only in length.
      {{u"nine unit", u"nine units", u"nine unitsZ", u"nine unita",
        u"nine unit\0"s, u"nine uni", u"nine uni\uFFFF"},
       {u"nine uni", u"nine unit", u"nine unit\0"s, u"nine unita",
        u"nine units", u"nine unitsZ", u"nine uni\uFFFF"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysOf(makeObject(c.inserted)), c.expected);
    // The same keys among many members, in falling order around them.
    std::vector<std::u16string> many;
    for (char16_t unit = u'z'; unit >= u'a'; --unit) {
      many.push_back(std::u16string(1, unit) + u" filler");
    }
    many.insert(many.begin() + 10, c.inserted.begin(), c.inserted.end());
    std::vector<std::u16string> expected = many;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keysOf(makeObject(many)), expected);
  }
}

TEST_F(JsonValueTest, KeysWithNulUnitsAreKeysOfTheirOwn) {
  using namespace std::string_literals;
  const std::u16string withNul = u"a\0b"s;
  const std::u16string trailingNul = u"a\0"s;
  const JsonValue object = makeObject({u"a.txt", withNul, u"a", trailingNul});
  EXPECT_EQ(keysOf(object), (std::vector<std::u16string>{u"a", trailingNul,
                                                         withNul, u"a.txt"}));

  ASSERT_NE(object.findMember(withNul), nullptr);
  EXPECT_EQ(object.findMember(withNul)->text(), u"1");
  ASSERT_NE(object.findMember(trailingNul), nullptr);
  EXPECT_EQ(object.findMember(trailingNul)->text(), u"3");
  ASSERT_NE(object.findMember(u"a"), nullptr);
  EXPECT_EQ(object.findMember(u"a")->text(), u"2");
  // A lookup through a C string stops at its NUL and matches "a" only.
  EXPECT_EQ(object.findMember(u"a\0b")->text(), u"2");
  EXPECT_EQ(object.findMember(u"a\0c"s), nullptr);
  EXPECT_EQ(object.findMember(u"b"), nullptr);
}

TEST_F(JsonValueTest, InsertMemberRefusesAnEqualKey) {
  // Keys in order, out of order among few, and out of order among many take
  // three ways to the same answer.
  for (int before : {0, 1, 20}) {
    SCOPED_TRACE(before);
    JsonObjectBuilder object(scratch_);
    ASSERT_TRUE(object.insertMember(u"key", makeText(JsonKind::String, u"1")));
    for (int i = 0; i < before; ++i) {
      ASSERT_TRUE(object.insertMember(
          texts_.emplace_back(
              u"a" + std::u16string(1, static_cast<char16_t>(u'a' + i))),
          JsonValue()));
    }
    EXPECT_FALSE(object.insertMember(u"key", makeText(JsonKind::String, u"2")));
    const JsonValue built = object.finish(arena_);
    ASSERT_EQ(built.members().size(), static_cast<std::size_t>(before + 1));
    EXPECT_EQ(built.findMember(u"key")->text(), u"1");
  }
}

TEST_F(JsonValueTest, AppendElementKeepsOrder) {
  JsonArrayBuilder array(scratch_);
  for (std::u16string text : {u"3", u"1", u"2", u"1"}) {
    array.appendElement(makeText(JsonKind::Number, text));
  }
  const JsonValue built = array.finish(arena_);
  ASSERT_EQ(built.elements().size(), 4u);
  EXPECT_EQ(built.elements()[0].text(), u"3");
  EXPECT_EQ(built.elements()[1].text(), u"1");
  EXPECT_EQ(built.elements()[2].text(), u"2");
  EXPECT_EQ(built.elements()[3].text(), u"1");
}

TEST_F(JsonValueTest, NestedBuildersShareTheScratchSpace) {
  // An outer container's items wait in the scratch space while inner ones
  // are built above them and cut back, finished or not.
  JsonObjectBuilder outer(scratch_);
  JsonArrayBuilder list(scratch_);
  list.appendElement(makeText(JsonKind::Number, u"1"));
  ASSERT_TRUE(outer.insertMember(u"z", makeObject({u"y", u"x"})));
  {
    JsonObjectBuilder abandoned(scratch_);
    ASSERT_TRUE(abandoned.insertMember(u"q", JsonValue()));
    JsonArrayBuilder abandonedList(scratch_);
    abandonedList.appendElement(JsonValue());
  }
  list.appendElement(makeText(JsonKind::Number, u"2"));
  ASSERT_TRUE(outer.insertMember(u"a", list.finish(arena_)));
  const JsonValue built = outer.finish(arena_);
  EXPECT_EQ(keysOf(built), (std::vector<std::u16string>{u"a", u"z"}));
  EXPECT_EQ(keysOf(*built.findMember(u"z")),
            (std::vector<std::u16string>{u"x", u"y"}));
  const auto elements = built.findMember(u"a")->elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].text(), u"1");
  EXPECT_EQ(elements[1].text(), u"2");
}

TEST_F(JsonValueTest, ValuesAreSmallRecordsOverConstContent) {
  // Nothing inside a built tree can be changed through what it hands out.
  static_assert(std::is_trivially_copyable_v<JsonValue>);
  static_assert(std::is_same_v<decltype(JsonValue().members()),
                               std::span<const JsonMember>>);
  static_assert(std::is_same_v<decltype(JsonValue().elements()),
                               std::span<const JsonValue>>);
}

TEST_F(JsonValueTest, InsertionKeepsOrderForFallingKeys) {
  // Keys in falling order come out of order every time, past the point
  // where the index takes over from comparing one by one.
  std::vector<std::u16string> inserted;
  for (int i = 99; i >= 0; --i) {
    std::u16string key = u"key ";
    key += static_cast<char16_t>(u'0' + i / 10);
    key += static_cast<char16_t>(u'0' + i % 10);
    inserted.push_back(key);
  }
  std::vector<std::u16string> expected(inserted.rbegin(), inserted.rend());
  const JsonValue object = makeObject(inserted);
  EXPECT_EQ(keysOf(object), expected);
  ASSERT_NE(object.findMember(u"key 42"), nullptr);
}

}  // namespace
}  // namespace quarrow
