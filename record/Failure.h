#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// Why something could not be done. The layer that fails says what went wrong;
// only the window and the command line put it into the sentence the clerk
// reads («Не удалось сохранить «…»: <cause>.»), so a cause is a phrase in
// lower case without a full stop of its own.
struct Failure {
    QString cause;
    // The system's or the spooler's own words, where they add something the
    // cause does not say; shown in brackets after it.
    QString detail;

    // The cause, followed by the detail in brackets when there is one.
    QString Text() const { return detail.isEmpty() ? cause : cause + QStringLiteral(" (") + detail + u')'; }
};

inline const Failure &NoFailure()
{
    static const Failure none;
    return none;
}

// A value, or the failure that left none: the one result type of every layer
// that can fail.
template<class T = void> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) { }
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) { }

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    const T &Value() const { return std::get<0>(state_); }
    T &Value() { return std::get<0>(state_); }
    // An empty failure when there is none, so that a message may be built
    // before success is known (as test macros do).
    const Failure &Error() const { return Ok() ? NoFailure() : std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

template<> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) { }

    bool Ok() const { return !failure_; }
    explicit operator bool() const { return Ok(); }

    const Failure &Error() const { return failure_ ? *failure_ : NoFailure(); }

private:
    std::optional<Failure> failure_;
};
