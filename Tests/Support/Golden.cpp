/*
 * Reads a whole file of keyed number lists into a map and looks them up by key, throwing for a
 * file that cannot be opened or an unknown key.
 */
#include "Support/Golden.h"

#include <QFile>

#include <sstream>
#include <stdexcept>

Golden::Golden(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("golden file missing: " + path.toStdString());
    std::istringstream in(file.readAll().toStdString());
    std::string key;
    std::size_t count;
    // The count, not the line end, closes an entry: "a 2 1 5" gives {1, 5} under "a".
    while (in >> key >> count) {
        std::vector<double>& values = values_[key];
        values.resize(count);
        for (double& v : values)
            in >> v;
    }
}

const std::vector<double>& Golden::values(const std::string& key) const
{
    const auto found = values_.find(key);
    if (found == values_.end())
        throw std::runtime_error("golden value missing: " + key);
    return found->second;
}

std::vector<int> Golden::ints(const std::string& key) const
{
    std::vector<int> out;
    for (double v : values(key))
        out.push_back(static_cast<int>(v));
    // The cast drops the fraction, so 2.9 becomes 2.
    return out;
}
