/*
 * POSIX entry point: passes argc and argv with runInspect to runConsoleCommand and returns its
 * exit code.
 */
#include "inspect/inspect_command.h"
#include "platform/console_output.h"

int main(int argc, char** argv) {
  return quarrow::platform::runConsoleCommand(argc, argv,
                                              quarrow::inspect::runInspect);
}
