#pragma once

// Whether a read of the session database reached the data. Every repository read hands
// back its result with this status beside it, so a page can tell "no usage" (an empty
// result that was read) from "the data cannot be reached" (an empty result and a reason).

#include <string>
#include <utility>

namespace lumivane {

enum class ReadState {
    Read,            // the database was read; the result is what it holds
    DatabaseMissing, // the database file does not exist
    CouldNotRead,    // the file exists but could not be opened or queried
};

struct ReadStatus {
    ReadState state = ReadState::Read;
    // The text a page shows: "Connected to Lumivane database", "Database not found: {path}"
    // or "Could not read database: {error}".
    std::string message = connected_message();

    bool ok() const { return state == ReadState::Read; }

    static std::string connected_message() { return "Connected to Lumivane database"; }
    static ReadStatus read() { return {}; }
    static ReadStatus missing(const std::string& path) {
        return {ReadState::DatabaseMissing, "Database not found: " + path};
    }
    static ReadStatus could_not_read(const std::string& error) {
        return {ReadState::CouldNotRead, "Could not read database: " + error};
    }

    friend bool operator==(const ReadStatus&, const ReadStatus&) = default;
};

// A read's result with its status beside it. An empty `value` means no usage when the
// status is ok, and unreachable data otherwise.
template <typename T> struct ReadResult {
    T value;
    ReadStatus status;

    bool ok() const { return status.ok(); }

    friend bool operator==(const ReadResult&, const ReadResult&) = default;
};

} // namespace lumivane
