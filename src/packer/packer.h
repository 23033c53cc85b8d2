#ifndef QUARROW_PACKER_PACKER_H_
#define QUARROW_PACKER_PACKER_H_

#include <string>

#include "quarrow/quarrow.h"

namespace quarrow::packer {

// Packs the directory `source` into `archive` and its unpacked-files
// directory, replacing what stands there only once the new ones are
// complete. Throws std::runtime_error for what is refused and
// filesystem_error when the system fails; either way the old archive and
// unpacked-files directory stay as they were.
PackSummary pack(const std::u16string& source, const std::u16string& archive,
                 const PackOptions& options);

// The names of the temporaries beside `archive`: the new archive, the new
// unpacked-files directory and the old one while it is set aside.
std::u16string temporaryArchive(const std::u16string& archive);
std::u16string temporaryUnpacked(const std::u16string& archive);
std::u16string setAsideUnpacked(const std::u16string& archive);

}  // namespace quarrow::packer

#endif  // QUARROW_PACKER_PACKER_H_
