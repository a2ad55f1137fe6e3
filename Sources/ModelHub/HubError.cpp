#include "ModelHub/HubError.h"

namespace ModelHub {

HubError::HubError(Kind kind, const QString& message, int httpStatus)
    : std::runtime_error(message.toStdString()), kind_(kind), httpStatus_(httpStatus)
{
}

} // namespace ModelHub
