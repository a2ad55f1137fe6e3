/*
 * Holds one of several cases in a variant, each with just the data it needs, so a level cannot be
 * read from a state that has only text. States are built through the static functions and read
 * back through as and is, which name the case by its type. Comparison goes through the variant to
 * the payloads.
 */
#pragma once

#include <QString>
#include <variant>

// What the floating status panel shows. Two states are equal when they are the same case
// with equal payloads (levels compared as numbers); the controller drops repeats by it.
struct HUDState {
    struct Recording {
        float audioLevel = 0;
        bool operator==(const Recording&) const = default;
    };
    struct HandsFree {
        float audioLevel = 0;
        bool operator==(const HandsFree&) const = default;
    };
    struct Processing {
        QString statusText;
        bool operator==(const Processing&) const = default;
    };
    struct Finished {
        QString text;
        bool operator==(const Finished&) const = default;
    };
    struct QuickCopy {
        QString text;
        bool operator==(const QuickCopy&) const = default;
    };
    struct Error {
        QString message;
        bool operator==(const Error&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Minimized {
        bool operator==(const Minimized&) const = default;
    };

    static HUDState recording(float audioLevel) { return {Recording{audioLevel}}; }
    static HUDState handsFree(float audioLevel) { return {HandsFree{audioLevel}}; }
    static HUDState processing(QString statusText) { return {Processing{std::move(statusText)}}; }
    static HUDState finished(QString text) { return {Finished{std::move(text)}}; }
    static HUDState quickCopy(QString text) { return {QuickCopy{std::move(text)}}; }
    static HUDState error(QString message) { return {Error{std::move(message)}}; }
    static HUDState idle() { return {Idle{}}; }
    static HUDState minimized() { return {Minimized{}}; }

    // Null when the state holds another case. The pointer leads into this state and is good only
    // until the state is assigned to or destroyed.
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }
    template <typename Case> bool is() const { return std::holds_alternative<Case>(value); }

    // The variant compares the case first and then the payload, so each case needs its own
    // operator. A NaN level makes a state unequal even to itself.
    bool operator==(const HUDState&) const = default;

    // A default-made state holds the first alternative, Recording at level 0, and not Idle; moving
    // the entries changes that.
    std::variant<Recording, HandsFree, Processing, Finished, QuickCopy, Error, Idle, Minimized> value;
};
