#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

// Values written by a reference script: one "key count values..." line per entry.
class Golden {
public:
    explicit Golden(const QString& path);

    const std::vector<double>& values(const std::string& key) const;
    std::vector<int> ints(const std::string& key) const;
    double scalar(const std::string& key) const { return values(key).at(0); }

private:
    std::map<std::string, std::vector<double>> values_;
};
