#pragma once

#include <QString>
#include <vector>

// One match of a Regex: UTF-16 offsets into the searched text. Group 0 is the whole match;
// a group that took no part in the match has start -1.
struct RegexMatch {
    struct Group {
        int start = -1;
        int length = 0;
    };
    std::vector<Group> groups;
    QString text;

    int start() const { return groups[0].start; }
    int length() const { return groups[0].length; }
    int end() const { return groups[0].start + groups[0].length; }
    QString captured(int group = 0) const;
};
