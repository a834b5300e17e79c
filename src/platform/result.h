#pragma once

#include <QtGlobal>
#include <optional>
#include <utility>

namespace larnowe {

// The errno value a call failed with; never 0.
struct Failure final {
    int error;
};

// What a file operation gives back: its value, or the errno value it failed
// with. Test it before taking the value.
template <class T> class [[nodiscard]] Result final {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(failure.error) { Q_ASSERT(failure.error != 0); }

    bool ok() const { return m_error == 0; }
    explicit operator bool() const { return ok(); }
    int error() const { return m_error; }

    T& operator*() & {
        Q_ASSERT(ok());
        return *m_value;
    }
    const T& operator*() const& {
        Q_ASSERT(ok());
        return *m_value;
    }
    T&& operator*() && {
        Q_ASSERT(ok());
        return std::move(*m_value);
    }
    T* operator->() {
        Q_ASSERT(ok());
        return &*m_value;
    }
    const T* operator->() const {
        Q_ASSERT(ok());
        return &*m_value;
    }

private:
    std::optional<T> m_value;
    int m_error = 0;
};

// A Result with no value: done, or the errno value it failed with.
class [[nodiscard]] Status final {
public:
    Status() = default;
    Status(Failure failure) : m_error(failure.error) { Q_ASSERT(failure.error != 0); }

    bool ok() const { return m_error == 0; }
    explicit operator bool() const { return ok(); }
    int error() const { return m_error; }

private:
    int m_error = 0;
};

} // namespace larnowe
