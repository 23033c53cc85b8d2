#include "json/json_value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quarrow {
namespace {

JsonValue makeString(std::u16string text) {
  JsonValue value(JsonKind::String);
  value.text = std::move(text);
  return value;
}

JsonValue makeNumber(std::u16string text) {
  JsonValue value(JsonKind::Number);
  value.text = std::move(text);
  return value;
}

// An object holding each key with a Number value counting from 0.
JsonValue makeObject(const std::vector<std::u16string>& keys) {
  JsonValue object(JsonKind::Object);
  int counter = 0;
  for (const std::u16string& key : keys) {
    std::u16string copy = key;
    EXPECT_TRUE(
        object
            .insertMember(std::move(copy),
                          makeNumber(std::u16string(
                              1, static_cast<char16_t>(u'0' + counter))))
            .second);
    ++counter;
  }
  return object;
}

std::vector<std::u16string> keysOf(const JsonValue& object) {
  std::vector<std::u16string> keys;
  for (const auto& member : object.members) {
    keys.emplace_back(member.first);
  }
  return keys;
}

void expectEmptyContent(const JsonValue& value) {
  EXPECT_TRUE(value.text.empty());
  EXPECT_TRUE(value.members.empty());
  EXPECT_TRUE(value.elements.empty());
}

TEST(JsonValueTest, KindCodesAreFixed) {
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

TEST(JsonValueTest, DefaultIsAnEmptyNull) {
  JsonValue value;
  EXPECT_EQ(value.kind, JsonKind::Null);
  EXPECT_FALSE(value.boolean);
  expectEmptyContent(value);
}

TEST(JsonValueTest, FindMemberOnNonObjectsFindsNothing) {
  // Each value carries a member "files" behind its kind's back, so a lookup
  // that ignored the kind would find it.
  const JsonKind kinds[] = {JsonKind::Null, JsonKind::Boolean, JsonKind::Number,
                            JsonKind::String, JsonKind::Array};
  for (JsonKind kind : kinds) {
    JsonValue value(kind);
    ASSERT_TRUE(value.insertMember(u"files", JsonValue()).second);
    for (std::u16string_view key : {u"files", u"", u"size"}) {
      EXPECT_EQ(value.findMember(key), nullptr)
          << "kind " << static_cast<int>(kind);
    }
  }
}

TEST(JsonValueTest, FindMemberMatchesKeysExactly) {
  JsonValue object = makeObject({u"Files", u"files ", u"file", u"fileS"});
  EXPECT_EQ(object.findMember(u"files"), nullptr);
  EXPECT_EQ(object.findMember(u""), nullptr);

  ASSERT_TRUE(object.insertMember(u"files", makeString(u"here")).second);
  const JsonValue* found = object.findMember(u"files");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->kind, JsonKind::String);
  EXPECT_EQ(found->text, u"here");
  ASSERT_NE(object.findMember(u"Files"), nullptr);
  EXPECT_EQ(object.findMember(u"Files")->text, u"0");
  ASSERT_NE(object.findMember(u"files "), nullptr);
  EXPECT_EQ(object.findMember(u"files ")->text, u"1");
}

TEST(JsonValueTest, MembersIterateInCodeUnitOrder) {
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysOf(makeObject(c.inserted)), c.expected);
  }
}

TEST(JsonValueTest, KeysWithNulUnitsAreKeysOfTheirOwn) {
  using namespace std::string_literals;
  const std::u16string withNul = u"a\0b"s;
  const std::u16string trailingNul = u"a\0"s;
  JsonValue object = makeObject({u"a.txt", withNul, u"a", trailingNul});
  EXPECT_EQ(keysOf(object), (std::vector<std::u16string>{u"a", trailingNul,
                                                         withNul, u"a.txt"}));

  ASSERT_NE(object.findMember(withNul), nullptr);
  EXPECT_EQ(object.findMember(withNul)->text, u"1");
  ASSERT_NE(object.findMember(trailingNul), nullptr);
  EXPECT_EQ(object.findMember(trailingNul)->text, u"3");
  ASSERT_NE(object.findMember(u"a"), nullptr);
  EXPECT_EQ(object.findMember(u"a")->text, u"2");
  // A lookup through a C string stops at its NUL and matches "a" only.
  EXPECT_EQ(object.findMember(u"a\0b")->text, u"2");
  EXPECT_EQ(object.findMember(u"a\0c"s), nullptr);
  EXPECT_EQ(object.findMember(u"b"), nullptr);
}

TEST(JsonValueTest, InsertMemberRefusesAnEqualKeyAndLeavesBothSides) {
  JsonValue object(JsonKind::Object);
  auto [firstPlace, firstInserted] =
      object.insertMember(u"key", makeString(u"first"));
  ASSERT_TRUE(firstInserted);
  EXPECT_EQ(firstPlace->first, u"key");

  std::u16string key = u"key";
  JsonValue offered = makeString(u"second, long enough to live on the heap");
  auto [place, inserted] =
      object.insertMember(std::move(key), std::move(offered));
  EXPECT_FALSE(inserted);
  EXPECT_EQ(place, firstPlace);
  ASSERT_EQ(object.members.size(), 1u);
  EXPECT_EQ(object.findMember(u"key")->text, u"first");
  // The refused key and value stay with the caller, untouched.
  EXPECT_EQ(key, u"key");
  EXPECT_EQ(offered.kind, JsonKind::String);
  EXPECT_EQ(offered.text, u"second, long enough to live on the heap");
}

TEST(JsonValueTest, AppendElementKeepsOrder) {
  JsonValue array(JsonKind::Array);
  for (std::u16string text : {u"3", u"1", u"2", u"1"}) {
    array.appendElement(makeNumber(text));
  }
  ASSERT_EQ(array.elements.size(), 4u);
  EXPECT_EQ(array.elements[0].text, u"3");
  EXPECT_EQ(array.elements[1].text, u"1");
  EXPECT_EQ(array.elements[2].text, u"2");
  EXPECT_EQ(array.elements[3].text, u"1");
}

// The member's address, looked up whatever the value's kind.
const JsonValue* storedMember(const JsonValue& value, std::u16string_view key) {
  auto found = value.members.find(key);
  return found == value.members.end() ? nullptr : &found->second;
}

// A value with all three kinds of content, text long enough not to fit in a
// small-string buffer.
JsonValue makeFullValue() {
  JsonValue value(JsonKind::Boolean);
  value.boolean = true;
  value.text = u"a text long enough to be allocated on the heap";
  value.insertMember(u"member", makeString(u"m"));
  value.appendElement(makeNumber(u"7"));
  return value;
}

TEST(JsonValueTest, MoveConstructionHandsContentOver) {
  JsonValue source = makeFullValue();
  const JsonValue* memberAddress = storedMember(source, u"member");
  ASSERT_NE(memberAddress, nullptr);
  const JsonValue* elementAddress = &source.elements[0];
  const char16_t* textAddress = source.text.data();

  JsonValue target(std::move(source));
  EXPECT_EQ(target.kind, JsonKind::Boolean);
  EXPECT_TRUE(target.boolean);
  EXPECT_EQ(target.text, u"a text long enough to be allocated on the heap");
  // Nothing below the value was copied: it changed hands.
  EXPECT_EQ(storedMember(target, u"member"), memberAddress);
  EXPECT_EQ(&target.elements[0], elementAddress);
  EXPECT_EQ(target.text.data(), textAddress);

  // The source keeps its kind and flag and nothing else.
  EXPECT_EQ(source.kind, JsonKind::Boolean);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(source.boolean);
  expectEmptyContent(source);
}

TEST(JsonValueTest, MoveAssignmentReplacesTheTarget) {
  JsonValue target(JsonKind::Array);
  target.text = u"old text that the assignment must release";
  target.appendElement(makeNumber(u"1"));
  target.insertMember(u"old", JsonValue());

  JsonValue source = makeFullValue();
  const JsonValue* memberAddress = storedMember(source, u"member");
  ASSERT_NE(memberAddress, nullptr);
  target = std::move(source);
  EXPECT_EQ(target.kind, JsonKind::Boolean);
  EXPECT_TRUE(target.boolean);
  EXPECT_EQ(target.text, u"a text long enough to be allocated on the heap");
  EXPECT_EQ(storedMember(target, u"old"), nullptr);
  EXPECT_EQ(storedMember(target, u"member"), memberAddress);
  ASSERT_EQ(target.elements.size(), 1u);
  EXPECT_EQ(target.elements[0].text, u"7");

  EXPECT_EQ(source.kind, JsonKind::Boolean);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(source.boolean);
  expectEmptyContent(source);
}

TEST(JsonValueTest, SelfMoveAssignmentChangesNothing) {
  JsonValue value = makeFullValue();
  JsonValue& alias = value;
  value = std::move(alias);
  EXPECT_EQ(value.kind, JsonKind::Boolean);
  EXPECT_TRUE(value.boolean);
  EXPECT_EQ(value.text, u"a text long enough to be allocated on the heap");
  ASSERT_NE(storedMember(value, u"member"), nullptr);
  EXPECT_EQ(value.elements.size(), 1u);
}

TEST(JsonValueTest, TreesHandOutOnlyConstValues) {
  // A value moved out of a parsed tree could outlive the document text that
  // its own texts point into, so no value inside a tree can be moved from.
  JsonValue value;
  static_assert(
      std::is_same_v<decltype(*value.members.begin()), const JsonMember&>);
  static_assert(
      std::is_same_v<decltype(*value.elements.begin()), const JsonValue&>);
  static_assert(std::is_same_v<decltype(value.elements[0]), const JsonValue&>);
}

TEST(JsonValueTest, InsertionKeepsOrderWhileTheBlockGrows) {
  // Keys in falling order land in front of all the others each time, so
  // every insertion shifts the whole block and many of them regrow it.
  JsonValue object(JsonKind::Object);
  std::vector<std::u16string> expected;
  for (int i = 99; i >= 0; --i) {
    std::u16string key = u"key ";
    key += static_cast<char16_t>(u'0' + i / 10);
    key += static_cast<char16_t>(u'0' + i % 10);
    expected.insert(expected.begin(), key);
    ASSERT_TRUE(object.insertMember(std::move(key), makeString(u"v")).second);
  }
  EXPECT_EQ(keysOf(object), expected);
  ASSERT_NE(object.findMember(u"key 42"), nullptr);
  EXPECT_EQ(object.findMember(u"key 42")->text, u"v");
}

}  // namespace
}  // namespace quarrow
