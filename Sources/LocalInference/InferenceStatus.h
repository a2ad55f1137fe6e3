/*
 * Models the engine's state as exactly one of five alternatives, each with only the data that
 * belongs to it. The factories build a status, as reads it back by type, and comparison covers
 * both the alternative and its data, so two downloads with different progress are unequal.
 */
#pragma once

#include <QString>
#include <variant>

// The speech engine's state as the interface shows it.
struct InferenceStatus {
    struct Uninitialized {
        bool operator==(const Uninitialized&) const = default;
    };
    struct Downloading {
        float progress = 0; // fraction 0...1
        QString label;
        bool operator==(const Downloading&) const = default;
    };
    struct Loading {
        QString label;
        bool operator==(const Loading&) const = default;
    };
    struct Ready {
        QString modelName; // the variant's raw value
        bool operator==(const Ready&) const = default;
    };
    struct Error {
        QString message;
        bool operator==(const Error&) const = default;
    };

    static InferenceStatus uninitialized() { return {Uninitialized{}}; }
    static InferenceStatus downloading(float progress, QString label)
    {
        return {Downloading{progress, std::move(label)}};
    }
    static InferenceStatus loading(QString label) { return {Loading{std::move(label)}}; }
    static InferenceStatus ready(QString modelName) { return {Ready{std::move(modelName)}}; }
    static InferenceStatus error(QString message) { return {Error{std::move(message)}}; }

    // Gives null when another state is held. The pointer leads into this status and must not be
    // used after value changes or the status is gone.
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }

    bool operator==(const InferenceStatus&) const = default;

    // A default-constructed status holds the first alternative, so Uninitialized has to stay in
    // front.
    std::variant<Uninitialized, Downloading, Loading, Ready, Error> value;
};
