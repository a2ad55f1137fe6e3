/*
 * Makes a string argument that is shown, because private_ stays false.
 */
#include "Base/LogArgument.h"

LogArgument LogArgument::visible(const QString& value)
{
    LogArgument argument;
    argument.text_ = value;
    return argument;
}
