/*
 * Keeps a UTF-8 copy of the detail for what() to point to.
 */
#include "SoftwareUpdate/UpdateError.h"

namespace SoftwareUpdate {

UpdateError::UpdateError(Kind kind, QString detail)
    : kind_(kind), detail_(std::move(detail)), what_(detail_.toStdString())
{
}

} // namespace SoftwareUpdate
