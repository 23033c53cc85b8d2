#include "inspect/inspect_command.h"
#include "platform/console_output.h"

// Linked with -municode: the arguments arrive as UTF-16.
int wmain(int argc, wchar_t** argv) {
  return quarrow::platform::runConsoleCommand(argc, argv,
                                              quarrow::inspect::runInspect);
}
