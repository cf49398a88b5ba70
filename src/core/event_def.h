/*
 * Holds the text keys under which the shell and the scripts meet in the event manager; the values
 * are compile-time constants, and event_manager_lua.cpp hands them to the scripts.
 */
#pragma once
// Names of the string-keyed events.

namespace shell {

// A new constant also needs its own Constant line in RegisterEventManagerLua, or the scripts
// cannot read it from EventDef.
struct EventDef {
    static constexpr const char* UI_ON_VERSIONUPDATE_MESSAGE = "ui_on_versionupdate_message";
    static constexpr const char* EVENT_START_PHP_REQ = "event_start_php_req";
    static constexpr const char* EVENT_END_PHP_REQ = "event_end_php_req";
    static constexpr const char* EVENT_TIMEOUT_PHP_REQ = "event_timeout_php_req";
    static constexpr const char* EVENT_ERROR_PHP_REQ = "event_error_php_req";
    static constexpr const char* EVENT_BACKGROUND_REQUEST_TIMEOUT =
        "event_background_request_timeout";
    static constexpr const char* SYS_NETWORK_ERROR = "sys_network_error";
    static constexpr const char* SYS_ANOTHER_DAY = "sys_another_day";
    // The value differs from the constant's name on purpose: the scripts listen for "success".
    static constexpr const char* SYS_TCP_CONNECT_FINISH = "sys_tcp_connect_success";
    static constexpr const char* SYS_TCP_DISCONNECTED = "sys_tcp_disconnected";
    static constexpr const char* BATTLE_EVENT = "battle_event";
    // The event manager compares names byte by byte, so case counts: "unzip_progress" would be a
    // different key from this one.
    static constexpr const char* UNZIP_PROGRESS = "UNZIP_PROGRESS";
    static constexpr const char* CHECK_CONFIGMD5_PROGRESS = "CHECK_CONFIGMD5_PROGRESS";
    static constexpr const char* GOOGLE_SIGN_IN_RES = "GOOGLE_SIGN_IN_RES";
    static constexpr const char* GOOGLE_SIGN_OUT_RES = "GOOGLE_SIGN_OUT_RES";
};

}  // namespace shell
