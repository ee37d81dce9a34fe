#pragma once
// The kind of database failure a piece of work ends in.
#include "db/db_error.h"

#include <functional>
#include <optional>

// The kind of DbError that f throws, or nothing.
inline std::optional<db::DbError::Kind> dbFailure(const std::function<void()>& f) {
    try {
        f();
    } catch (const db::DbError& e) {
        return e.kind();
    }
    return std::nullopt;
}
