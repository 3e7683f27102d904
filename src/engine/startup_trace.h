#pragma once
// Where start-up and exit spend their time: `--trace-startup` turns it on, and each mark
// prints "startup:   41.2 ms (+ 3.1) window created" to stderr, in milliseconds since the
// program's static initialisation (the dynamic loading before it is printed once, to the
// kernel clock's tick). Off, a mark costs one branch.
#include <string_view>

namespace engine::startup {

void enable();
bool enabled();
void mark(std::string_view what);

}  // namespace engine::startup
