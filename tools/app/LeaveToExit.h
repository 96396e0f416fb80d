#ifndef QELCHRONO_TOOLS_APP_LEAVETOEXIT_H
#define QELCHRONO_TOOLS_APP_LEAVETOEXIT_H

// An object the tool is done with just before the process ends, left for
// the system to take back at exit instead of being freed allocation by
// allocation: the records of a large `collect` are hundreds of thousands of
// blocks, and freeing them one by one takes tens of milliseconds for
// nothing. The object stays reachable (leak checkers do not count it), and
// each call frees what the previous call of that type left, so a process
// that runs commands in a loop holds at most one.

#include <memory>
#include <type_traits>
#include <utility>

namespace qelchrono::tool {

template <class T>
void LeaveToExit(T&& object) {
  using Object = std::decay_t<T>;
  // Never destroyed: not even by the static destructors at exit.
  static auto* const left = new std::unique_ptr<Object>();
  *left = std::make_unique<Object>(std::forward<T>(object));
}

}  // namespace qelchrono::tool

#endif
