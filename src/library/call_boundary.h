#ifndef QUARROW_LIBRARY_CALL_BOUNDARY_H_
#define QUARROW_LIBRARY_CALL_BOUNDARY_H_

#include <exception>
#include <utility>

#include "platform/filesystem_error.h"
#include "quarrow/quarrow.h"

// Where the library's calls meet their callers: failures inside become
// quarrow::Error, and exceptions of the caller's own callbacks pass through.
namespace quarrow::library {

// Carries an exception of a caller's callback through the walk untouched;
// it derives from nothing, so no handler on the way takes it.
struct CallbackFailure {
  std::exception_ptr failure;
};

// Calls the caller's `callback`, wrapping whatever it throws.
template <typename Callback, typename... Arguments>
void callBack(const Callback& callback, Arguments&&... arguments) {
  try {
    callback(std::forward<Arguments>(arguments)...);
  } catch (...) {
    throw CallbackFailure{std::current_exception()};
  }
}

// Runs `call`, turning its failures into Error and letting a callback's
// exception go on as it was thrown.
template <typename Call>
void throwingErrors(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const CallbackFailure& callback) {
    std::rethrow_exception(callback.failure);
  } catch (const filesystem_error& failure) {
    throw Error(ErrorKind::FileSystem, failure.code(), failure.what());
  } catch (const std::exception& failure) {
    throw Error(ErrorKind::Archive, {}, failure.what());
  }
}

}  // namespace quarrow::library

#endif  // QUARROW_LIBRARY_CALL_BOUNDARY_H_
