/*
 * Builds the error, keeping UTF-8 bytes in what_ so that the pointer from what() stays valid as
 * long as the exception.
 */
#include "Platform/MediaDecodingError.h"

MediaDecodingError::MediaDecodingError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), what_(message_.toUtf8())
{
}
