#ifndef QUARROW_TESTS_SUPPORT_TREE_H_
#define QUARROW_TESTS_SUPPORT_TREE_H_

#include <filesystem>
#include <map>
#include <string>

namespace quarrow::test {

// What lies below `root`: each directory as "path/" with an empty value, each
// regular file as "path" with its bytes, anything else as "path" with "?".
// Paths use '/' on every platform.
using Tree = std::map<std::string, std::string>;
Tree readTree(const std::filesystem::path& root);

}  // namespace quarrow::test

#endif  // QUARROW_TESTS_SUPPORT_TREE_H_
