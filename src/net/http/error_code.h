/*
 * Plain int constants instead of an enum, so a code read from an answer compares with them without
 * a cast and http_manager_lua.cpp can give them to the scripts as numbers under the same names.
 */
#pragma once
// The result codes the game servers put in "errorcode".

namespace shell {

// The values are the servers' wire values: changing one here changes which answer it matches, so
// new codes get new numbers and existing ones stay put. The numbers aren't contiguous, so they
// can't serve as array indexes or be looped over.
struct ErrorCode {
    static constexpr int CODE_OK = 0;
    static constexpr int CODE_ERROR = 1;
    static constexpr int CODE_SERVER_EXCEPTION = 2;
    static constexpr int CODE_SESSION_INVALID = 3;
    static constexpr int CODE_SERVER_STATE_MAINTAIN = 4;
    static constexpr int CODE_CLIENT_FORCE_UPGRADE = 5;
    static constexpr int CODE_USER_COMMAND_BLOCK = 6;
    static constexpr int CODE_WRONG_PARAM = 7;
    static constexpr int CODE_ILLEGAL_REQUEST = 8;
    static constexpr int CODE_STAMINA_NOT_ENOUGH = 9;
    static constexpr int CODE_USER_RESOURCE_LACK = 10;
    // 11 has no constant in this list, so an answer carrying it matches none of the names.
    static constexpr int CODE_ACCOUNT_DISABLED = 12;
    static constexpr int CODE_ICON_TYPE_NOT_PERMIT = 101;
    static constexpr int CODE_ICON_SIZE_NOT_PERMIT = 102;
    static constexpr int CODE_ICON_UPLOAD_FAIL = 103;
    static constexpr int CODE_ICON_NOT_ENOUGH_GOLD = 104;
    static constexpr int CODE_LOGIN_WRONG_TYPE = 10001;
    static constexpr int CODE_LOGIN_WRONG_FACEBOOKID = 10002;
    static constexpr int CODE_FACEBOOK_OLD = 10003;
    static constexpr int CODE_LOGIN_ACCOUNT_NOT_EXISTS = 10004;
    static constexpr int CODE_LOGIN_WRONG_PASSWORD = 10005;
    static constexpr int CODE_BATTLE_EXCEPTION = 10006;
    // The 10000 block isn't only about login: this code and the battle one share it.
    static constexpr int CODE_USER_NAME_ALREADY_USED = 10007;
    static constexpr int CODE_UNION_NAME_ALREADY_USED = 20001;
    static constexpr int CODE_UNION_ALREADY_IN_UNION = 20002;
    static constexpr int CODE_UNION_ALREADY_REQUESTED = 20003;
    static constexpr int CODE_UNION_NOT_AUTHORIZED = 20004;
    static constexpr int CODE_UNION_NOT_IN_UNION = 20005;
    static constexpr int CODE_UNION_SHORTNAME_ALREADY_USED = 20006;
    static constexpr int CODE_UNION_MAP_FINISHED = 20007;
    static constexpr int CODE_UNION_FULL = 20008;
    // 20009 is skipped here in the same way as 11.
    static constexpr int CODE_UNION_ALREADY_SEND_STAMINA = 20010;
    static constexpr int CODE_UNION_RECV_STAMINA_LIMIT = 20011;
    static constexpr int CODE_UNION_ALREADY_IN_MY_UNION = 20012;
    static constexpr int CODE_WORLDBOSS_IS_DEAD = 30001;
    static constexpr int CODE_PURCHASE_COMFIRM = 40001;
    static constexpr int CODE_WAREHOUSE_FULL = 60001;
    static constexpr int CODE_UNLOCK_LEVEL_INVALID = 70000;
};

}  // namespace shell
