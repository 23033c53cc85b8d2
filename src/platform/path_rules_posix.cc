#include <vector>

#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::path::posix {
namespace {

constexpr common::Syntax kSyntax = common::kPosixSyntax;

}  // namespace

bool isSeparator(char16_t c) {
  return common::isSeparator(c, kSyntax);
}

std::size_t rootLength(std::u16string_view path) {
  std::size_t length = 0;
  while (length < path.size() && isSeparator(path[length])) {
    ++length;
  }
  return length;
}

std::u16string appendPath(std::u16string_view left, std::u16string_view right) {
  return common::appendPath(left, right, kSyntax);
}

std::u16string parentPath(std::u16string_view path) {
  return common::parentPath(path, rootLength(path), kSyntax);
}

std::u16string extension(std::u16string_view path) {
  return common::extension(path, rootLength(path), kSyntax);
}

std::u16string removeExtension(std::u16string_view path) {
  return common::removeExtension(path, rootLength(path), kSyntax);
}

bool pathsEqual(std::u16string_view a, std::u16string_view b) {
  return common::equalWithSeparatorRuns(a, b, kSyntax);
}

std::u16string normalizeAbsolute(std::u16string_view path) {
  std::size_t root = rootLength(path);
  std::vector<std::u16string_view> names;
  bool trailingSeparator = false;
  std::size_t position = root;
  while (position < path.size()) {
    std::size_t end = position;
    while (end < path.size() && !isSeparator(path[end])) {
      ++end;
    }
    std::u16string_view name = path.substr(position, end - position);
    trailingSeparator = false;
    if (name == u"..") {
      if (!names.empty()) {
        names.pop_back();
      }
    } else if (name != u"." && !name.empty()) {
      names.push_back(name);
    }
    if (end < path.size()) {
      // Only a separator that ends the whole text survives; "/." and "/.."
      // at the end leave none.
      trailingSeparator = true;
      while (end < path.size() && isSeparator(path[end])) {
        ++end;
      }
    }
    position = end;
  }
  std::u16string result(root > 0 ? u"/" : u"");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      result.push_back(u'/');
    }
    result.append(names[i]);
  }
  if (trailingSeparator && !names.empty()) {
    result.push_back(u'/');
  }
  return result;
}

}  // namespace quarrow::path::posix
