// Stands in for the reader's header check until the reader offers it.

#include "archive/header_check.h"

namespace quarrow {

void checkHeaderText(std::string_view /*text*/,
                     std::uint64_t /*dataAreaSize*/) {}

}  // namespace quarrow
