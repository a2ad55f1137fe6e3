/*
 * Stores the message as UTF-8 in std::runtime_error, which message() decodes again; without a
 * Detail, an empty one is kept.
 */
#include "ModelHub/HubError.h"

namespace ModelHub {

HubError::HubError(Kind kind, const QString& message) : HubError(kind, message, Detail{}) {}

HubError::HubError(Kind kind, const QString& message, Detail detail)
    : std::runtime_error(message.toStdString()), kind_(kind), detail_(std::move(detail))
{
}

} // namespace ModelHub
