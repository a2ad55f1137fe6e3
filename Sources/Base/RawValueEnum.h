#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// One case of an enumeration and the text it is stored as.
template <typename Value> struct RawValueCase {
    Value value;
    const char* rawValue;
};

// An enumeration whose cases have texts as raw values: the form settings store them in.
// Cases declares the enumerators and lists every one with its raw value, in the order of
// allCases():
//
//     struct TranscriptionModeCases {
//         enum Value { transcribe, translate };
//         static constexpr RawValueCase<Value> cases[] = {{transcribe, "transcribe"}, {translate, "translate"}};
//     };
//     class TranscriptionMode : public RawValueEnum<TranscriptionMode, TranscriptionModeCases> {
//     public:
//         using RawValueEnum::RawValueEnum;
//     };
//
// The enumerators are the type's own (TranscriptionMode::translate) and convert to it
// implicitly; value() is the enumerator for a switch. Values are equal and hash alike when
// their cases are the same. Behaviour of one enumeration (display names, lenient parsing)
// goes into the derived class.
template <typename Derived, typename Cases> class RawValueEnum : public Cases {
public:
    using Value = typename Cases::Value;

    constexpr RawValueEnum(Value value) : value_(value) {}

    constexpr Value value() const { return value_; }

    QString rawValue() const
    {
        for (const RawValueCase<Value>& entry : Cases::cases) {
            if (entry.value == value_)
                return QString::fromLatin1(entry.rawValue);
        }
        return {};
    }

    // Exactly one of the raw values, letter case included.
    static std::optional<Derived> fromRawValue(const QString& rawValue)
    {
        for (const RawValueCase<Value>& entry : Cases::cases) {
            if (rawValue == QLatin1String(entry.rawValue))
                return Derived(entry.value);
        }
        return std::nullopt;
    }

    static QList<Derived> allCases()
    {
        QList<Derived> all;
        for (const RawValueCase<Value>& entry : Cases::cases)
            all.append(Derived(entry.value));
        return all;
    }

    constexpr bool operator==(const RawValueEnum& other) const { return value_ == other.value_; }

    friend size_t qHash(const RawValueEnum& value, size_t seed = 0) { return qHash(value.value_, seed); }

private:
    Value value_;
};
