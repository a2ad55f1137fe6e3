#pragma once

#include <QString>

namespace ModelHub {

// What a request was about, for the messages of its errors.
struct RequestSubject {
    QString repository{};
    QString revision{};
    QString file{}; // empty for a listing
};

} // namespace ModelHub
