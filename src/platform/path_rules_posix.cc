#include <vector>

#include "platform/path.h"
#include "platform/path_rules_common.h"

namespace quarrow::path::posix {
namespace {

std::u16string_view lastName(std::u16string_view path) {
  std::size_t root = rootLength(path);
  std::size_t start = path.size();
  while (start > root && !isSeparator(path[start - 1])) {
    --start;
  }
  return path.substr(start);
}

}  // namespace

bool isSeparator(char16_t c) {
  return c == u'/';
}

std::size_t rootLength(std::u16string_view path) {
  std::size_t length = 0;
  while (length < path.size() && isSeparator(path[length])) {
    ++length;
  }
  return length;
}

std::u16string appendPath(std::u16string_view left, std::u16string_view right) {
  std::u16string result;
  // One allocation: the walk joins a path for every entry.
  result.reserve(left.size() + 1 + right.size());
  result.append(left);
  if (!left.empty() && !isSeparator(left.back())) {
    result.push_back(u'/');
  }
  result.append(right);
  return result;
}

std::u16string parentPath(std::u16string_view path) {
  std::size_t root = rootLength(path);
  std::size_t end = path.size();
  while (end > root && !isSeparator(path[end - 1])) {
    --end;
  }
  while (end > root && isSeparator(path[end - 1])) {
    --end;
  }
  return std::u16string(path.substr(0, end));
}

std::u16string extension(std::u16string_view path) {
  std::u16string_view name = lastName(path);
  if (name == u"." || name == u"..") {
    return {};
  }
  std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) {
    return {};
  }
  return std::u16string(name.substr(dot));
}

std::u16string removeExtension(std::u16string_view path) {
  return std::u16string(path.substr(0, path.size() - extension(path).size()));
}

bool pathsEqual(std::u16string_view a, std::u16string_view b) {
  return equalWithSeparatorRuns(a, b, isSeparator);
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
