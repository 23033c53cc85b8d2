// packArchive: the packer behind the library's call boundary.

#include "library/call_boundary.h"
#include "packer/packer.h"
#include "platform/file_system.h"
#include "quarrow/quarrow.h"

namespace quarrow {

// The summary is assigned inside the lambda because throwingErrors returns nothing. If packing
// fails, an Error leaves this call and no summary is returned.
PackSummary packArchive(const std::filesystem::path& source,
                        const std::filesystem::path& archive,
                        const PackOptions& options) {
  PackSummary summary;
  library::throwingErrors([&] {
    summary = packer::pack(platform::fromNativePath(source),
                           platform::fromNativePath(archive), options);
  });
  return summary;
}

}  // namespace quarrow
