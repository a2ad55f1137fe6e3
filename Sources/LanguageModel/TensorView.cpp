/*
 * Counts a tensor's elements; an empty shape, a scalar, gives one.
 */
#include "LanguageModel/TensorView.h"

namespace LanguageModel {

std::size_t TensorView::elements() const
{
    std::size_t n = 1;
    for (std::size_t d : shape)
        n *= d;
    return n;
}

} // namespace LanguageModel
