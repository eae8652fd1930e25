#pragma once

#include <cstdint>
#include <string_view>

namespace lumivane {

// The session tracker's view of the session database. Times are storage time stamps.
class SessionStore {
public:
    virtual ~SessionStore() = default;

    // Inserts an open row and returns its id. Throws when another row is open.
    virtual std::int64_t start_session(std::string_view app_name, std::string_view window_title,
                                       std::string_view start_time) = 0;
    // Both return false when no row changed (the row was deleted meanwhile).
    virtual bool record_heartbeat(std::int64_t session_id, std::string_view heartbeat_time) = 0;
    virtual bool end_session(std::int64_t session_id, std::string_view end_time, std::int64_t duration) = 0;
    // Ends one row and inserts the next open row in one transaction: both are written, or
    // neither. Returns the new row's id; fails as start_session does.
    virtual std::int64_t switch_session(std::int64_t session_id, std::string_view end_time, std::int64_t duration,
                                        std::string_view app_name, std::string_view window_title,
                                        std::string_view start_time) = 0;
};

} // namespace lumivane
