#pragma once
// Runs one component callback; an exception is logged with the component and its object
// named, and does not stop the caller (one bad script must not stop the frame).
#include <exception>
#include <string>

#include "engine/component.h"

namespace engine {

void logHookError(const Component& component, const char* hook, const std::exception* error);

template <class F>
void callHook(const Component& component, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    logHookError(component, hook, &e);
  } catch (...) {
    logHookError(component, hook, nullptr);
  }
}

}  // namespace engine
