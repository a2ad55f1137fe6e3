#pragma once

#include "SystemIntegration/DeepContext.h"

// Reads the frontmost application and its focused element through the shared Workspace
// and Accessibility. Never fails: a read that fails leaves its field at the default.
namespace ContextReader {

using DeepContext = ::DeepContext;

DeepContext captureDeepContext();

} // namespace ContextReader
