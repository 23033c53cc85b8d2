#ifndef QUARROW_PACK_ORDERING_LIST_H_
#define QUARROW_PACK_ORDERING_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace quarrow::pack {

// The paths of an ordering list, in order: one a line, lines ended by "\n"
// or "\r\n" (the last line may lack its end), one leading '/' removed.
// Empty lines and lines beginning with '#' are skipped; a line of spaces is
// a path, and a line "/" the empty path (the source root, never a file).
// Repeats are kept: the caller counts a repeat as unmatched.
std::vector<std::string> parseOrderingList(std::string_view contents);

}  // namespace quarrow::pack

#endif  // QUARROW_PACK_ORDERING_LIST_H_
