#pragma once

#include "Base/Async.h"
#include "LocalInference/LanguageModelConfiguration.h"

#include <memory>

class LanguageModelContainer;

// Fetches a model's files from the model hub and loads it, off the main thread.
class LanguageModelRuntime {
public:
    virtual ~LanguageModelRuntime() = default;

    // Throws the error of the download or the load.
    virtual Async<std::shared_ptr<const LanguageModelContainer>> load(LanguageModelConfiguration configuration) = 0;
};
