// Reading gateway answers, including answers of the wrong shape.

#include "net/http/response_vo.h"

#include <gtest/gtest.h>

#include "bridge/lua_state.h"
#include "net/http/http_manager_lua.h"

namespace {

using shell::ResponseError;
using shell::ResponseVO;

// The outer errorcode is 0 and the inner one is 3, so a reader that looked at the wrong level
// would return the wrong number. The inner list mixes an object with a string, so its two elements
// cannot be mistaken for each other.
constexpr const char* kFull =
    R"({"errorcode":0,"result":{"errorcode":3,"errormsg":"session","result":[{"a":1},"two"],
    "eventFlag":5,"time":1700000000,"eventData":{"k":[1]},"name":"n","level":9}})";

TEST(ResponseVOTest, ReadsEveryPartOfAWellShapedAnswer) {
    // The 1234 is not part of the text. It is handed in by the caller and comes back unchanged
    // from GetStartLoadTime.
    ResponseVO r = ResponseVO::Parse(kFull, 1234);
    EXPECT_EQ(r.GetErrorCode(), 0);
    EXPECT_EQ(r.GetResultErrorCode(), 3);
    EXPECT_EQ(r.GetResultErrorMsg(), "session");
    EXPECT_EQ(r.GetResultValueString("name"), "n");
    EXPECT_EQ(r.GetResultValueInt("level"), 9);
    EXPECT_EQ(r.GetContentList().size(), 2u);
    // GetContent takes no index and yields the element at index 0, here the object. The string
    // after it is reached through GetContentByIndex(1).
    EXPECT_EQ(r.GetContent(), base::Json::parse(R"({"a":1})"));
    EXPECT_EQ(r.GetContentByIndex(1), "two");
    EXPECT_EQ(r.GetEventFlag(), 5);
    EXPECT_EQ(r.GetTime(), 1700000000);
    EXPECT_EQ(r.GetEventData(), base::Json::parse(R"({"k":[1]})"));
    EXPECT_EQ(r.GetStartLoadTime(), 1234);
}

TEST(ResponseVOTest, OptionalMembersReadAsZeroOrNone) {
    // The text has the inner errorcode, errormsg and list but no eventFlag, time or eventData, so
    // the absent numbers read as 0 and the absent data as nullopt. The empty list is different:
    // asking for its first element throws.
    ResponseVO r = ResponseVO::Parse(
        R"({"errorcode":0,"result":{"errorcode":0,"errormsg":"","result":[]}})", 0);
    EXPECT_EQ(r.GetEventFlag(), 0);
    EXPECT_EQ(r.GetTime(), 0);
    EXPECT_EQ(r.GetEventData(), std::nullopt);
    EXPECT_THROW(r.GetContent(), ResponseError);  // no content at index 0
}

// Parsing accepts JSON of any shape, and the reader that needs a member is what rejects it.
// Numbers fail in two ways: 1.5 and 1e12 are not integers in JSON terms, while 99999999999 is an
// integer but lies above 2147483647 and so gets the range message.
TEST(ResponseVOTest, AnswersOfTheWrongShapeAreErrorsNamingTheMember) {
    struct Case {
        const char* text;
        // The lambdas discard what they read, since the throw is the result under test.
        std::function<void(const ResponseVO&)> read;
        const char* mentions;
    } cases[] = {
        {"[1,2,3]", [](const ResponseVO& r) { r.GetErrorCode(); }, "not an object"},
        {R"({"errorcode":"zero"})", [](const ResponseVO& r) { r.GetErrorCode(); },
         "\"errorcode\" is not an integer"},
        {R"({"errorcode":1.5})", [](const ResponseVO& r) { r.GetErrorCode(); }, "not an integer"},
        {R"({"errorcode":1e12})", [](const ResponseVO& r) { r.GetErrorCode(); }, "not an integer"},
        {R"({"errorcode":99999999999})", [](const ResponseVO& r) { r.GetErrorCode(); },
         "int range"},
        {R"({"errorcode":0})", [](const ResponseVO& r) { r.GetResultErrorCode(); },
         "has no \"result\""},
        {R"({"result":[1]})", [](const ResponseVO& r) { r.GetResultErrorMsg(); },
         "is not an object"},
        {R"({"result":{"errormsg":7}})", [](const ResponseVO& r) { r.GetResultErrorMsg(); },
         "not a string"},
        {R"({"result":{"result":{}}})", [](const ResponseVO& r) { r.GetContent(); },
         "not an array"},
        {R"({"result":{"result":[]}})", [](const ResponseVO& r) { r.GetContentByIndex(-1); },
         "index -1"},
        {R"({"result":{"eventFlag":"x"}})", [](const ResponseVO& r) { r.GetEventFlag(); },
         "eventFlag"},
    };
    for (const auto& c : cases) {
        // Parse stays outside the try block, so a shape error raised this early would fail the
        // test instead of passing as the reader's error.
        ResponseVO r = ResponseVO::Parse(c.text, 0);
        try {
            c.read(r);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ResponseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
    // Whole-answer optional readers do not care about a missing or odd "result".
    EXPECT_EQ(ResponseVO::Parse("[]", 0).GetEventFlag(), 0);
    // The leniency covers the container alone. An eventFlag that is present with the wrong type,
    // as in the last row above, still throws.
    EXPECT_EQ(ResponseVO::Parse(R"({"result":"x"})", 0).GetEventData(), std::nullopt);
}

TEST(ResponseVOTest, TextThatIsNotJsonIsAnErrorValue) {
    // Besides HTML and empty text, the list holds a string with a broken UTF-8 sequence (0xC3 must
    // be followed by a continuation byte, and 0x28 is not one) and 200 brackets that are never
    // closed.
    for (const std::string& text : {std::string("<html>502</html>"), std::string(""),
                                    std::string("{\"a\":\"\xC3\x28\"}"), std::string(200, '[')}) {
        std::string error;
        // The same text goes through both entry points: TryParse returns an empty optional and
        // fills the error string, while Parse throws.
        EXPECT_FALSE(ResponseVO::TryParse(text, 0, &error).has_value());
        EXPECT_NE(error.find("not JSON"), std::string::npos) << error;
        EXPECT_THROW(ResponseVO::Parse(text, 0), ResponseError);
    }
}

TEST(ResponseVOTest, ScriptsReadAnswersAndGetCatchableErrors) {
    bridge::LuaState lua;
    // Registration has to come before the script runs, because the script uses the ResponseVO and
    // ErrorCode tables.
    shell::RegisterHttpManagerLua(lua);
    lua.Set("text", std::string(kFull));
    // Values checked later are stored as globals, because each DoString is a chunk of its own and
    // cannot see the locals of this one. The wrong-shaped answer is built outside pcall, which
    // shows that construction succeeds and the getter raises.
    lua.DoString(R"(
        local r = ResponseVO.new(text, 99)
        content = r:GetContent()
        list = r:GetContentList()
        flag, code, start = r:GetEventFlag(), r:GetResultErrorCode(), r:GetStartLoadTime()
        data = r:GetEventData()
        okBad, errBad = pcall(ResponseVO.new, "<html>", 0)
        local wrong = ResponseVO.new('{"errorcode":"x"}', 0)
        okShape, errShape = pcall(wrong.GetErrorCode, wrong)
        vo, why = ResponseVO.TryParse("nope", 0)
    )");
    EXPECT_EQ(lua.DoString<int>("return content.a"), 1);
    // Lua lists count from 1, so list[2] is the element C++ reads at index 1.
    EXPECT_EQ(lua.DoString<std::string>("return list[2]"), "two");
    // Both numbers are folded into one: 5 * 100 + 3 = 503.
    EXPECT_EQ(lua.DoString<int>("return flag * 100 + code"), 503);
    EXPECT_EQ(lua.DoString<int>("return start"), 99);
    EXPECT_EQ(lua.DoString<int>("return data.k[1]"), 1);
    EXPECT_FALSE(lua.DoString<bool>("return okBad"));
    EXPECT_NE(lua.DoString<std::string>("return errBad").find("not JSON"), std::string::npos);
    EXPECT_FALSE(lua.DoString<bool>("return okShape"));
    EXPECT_NE(lua.DoString<std::string>("return errShape").find("errorcode"), std::string::npos);
    // In scripts TryParse returns nil and the reason as two values, so no pcall is needed.
    EXPECT_TRUE(lua.DoString<bool>("return vo == nil and why:find('not JSON') ~= nil"));
    EXPECT_EQ(lua.DoString<int>(
                  "return ErrorCode.CODE_SESSION_INVALID + ErrorCode.CODE_UNLOCK_LEVEL_INVALID"),
              70003);
}

}  // namespace
