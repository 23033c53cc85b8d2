#ifndef QUARROW_INSPECT_OUTPUT_H_
#define QUARROW_INSPECT_OUTPUT_H_

#include <string>
#include <string_view>

namespace quarrow::inspect {

enum class WriteOutcome { Written, Closed, Failed };

// Standard output or standard error of quarrow-inspect.
class Output {
 public:
  virtual ~Output() = default;
  // Text in UTF-8, shown as text: on a Windows console as its characters.
  virtual WriteOutcome writeText(std::string_view text) = 0;
  // Bytes as they are.
  virtual WriteOutcome writeBytes(std::string_view bytes) = 0;
  // What the system said of the last failed write.
  virtual std::string failure() const = 0;
};

}  // namespace quarrow::inspect

#endif  // QUARROW_INSPECT_OUTPUT_H_
