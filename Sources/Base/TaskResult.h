#pragma once

#include <exception>
#include <optional>
#include <utility>

// The outcome of a coroutine: a value or an exception (void coroutines keep only the latter).
template <typename T> class TaskResult {
public:
    void setValue(T value) { value_.emplace(std::move(value)); }
    void setError(std::exception_ptr error) { error_ = std::move(error); }
    T take()
    {
        if (error_)
            std::rethrow_exception(error_);
        return std::move(*value_);
    }
    const T& get() const
    {
        if (error_)
            std::rethrow_exception(error_);
        return *value_;
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <> class TaskResult<void> {
public:
    void setError(std::exception_ptr error) { error_ = std::move(error); }
    void take() const { get(); }
    void get() const
    {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    std::exception_ptr error_;
};

// return_value / return_void, chosen by the result type.
template <typename T, typename Derived> struct TaskReturn {
    void return_value(T value) { static_cast<Derived*>(this)->result().setValue(std::move(value)); }
};

template <typename Derived> struct TaskReturn<void, Derived> {
    void return_void() {}
};
