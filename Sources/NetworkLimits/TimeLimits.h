#pragma once

#include <QtGlobal>

#include <chrono>

namespace NetworkLimits {

// How long each step of a request may take before it is given up. A server that is down,
// hung or hostile then ends the request with an error instead of holding it for ever.
struct TimeLimits {
    // From the start (or a redirect) until the request is sent: name lookup, connection,
    // TLS handshake.
    std::chrono::milliseconds connect{30'000};
    // From the request sent until the answer's header has arrived.
    std::chrono::milliseconds answer{60'000};
    // The longest pause in the body.
    std::chrono::milliseconds stall{30'000};
    // The body must arrive at least this fast in each window from the header on, so a server
    // that sends a byte now and then cannot keep a request alive.
    qint64 minimumBytesPerSecond = 1024;
    std::chrono::milliseconds rateWindow{60'000};
};

} // namespace NetworkLimits
