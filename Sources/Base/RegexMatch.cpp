/*
 * Cuts a group's text out by its offsets; an unknown or unmatched group gives an empty string.
 */
#include "Base/RegexMatch.h"

QString RegexMatch::captured(int group) const
{
    if (group < 0 || group >= static_cast<int>(groups.size()) || groups[group].start < 0)
        return {};
    return text.mid(groups[group].start, groups[group].length);
}
