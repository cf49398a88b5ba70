// Class binding: overloads, default arguments, inheritance, properties and fields, static
// members, constants and enums, and objects whose C++ side is destroyed while Lua holds them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge_test_types.h"

namespace bridgetest {
namespace {

using ::testing::HasSubstr;

// Overloads and defaults, bound from free functions and lambdas.
struct Calc {
    // Each overload tags its result with its own name, so a test sees both which one was chosen
    // and what value arrived.
    static std::string ByInt(int a) { return "int:" + std::to_string(a); }
    static std::string ByString(const std::string& s) { return "string:" + s; }
    static std::string ByTwo(int a, int b) { return "two:" + std::to_string(a + b); }
    // Lua nil arrives as a null pointer, which has to be handled before the name is read.
    static std::string ByNode(Node* n) { return "node:" + (n ? n->Name() : std::string("nil")); }
    static std::string ByBool(bool b) { return b ? "bool:true" : "bool:false"; }
    static std::string Greet(const std::string& who, const std::string& greeting, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += greeting + " " + who + ";";
        return out;
    }
    // Static, so it outlives each test's VM. A test that writes it must put 3 back, or tests that
    // run later in the same process start from another value.
    static int counter;
};
int Calc::counter = 3;

class ClassTest : public BridgeTest {
  protected:
    // The base SetUp must run first: it creates the VM and binds Node, which is extended below.
    void SetUp() override {
        BridgeTest::SetUp();
        // Repeating the name Pick builds one overload set out of five functions. The defaults of
        // Greet belong to its last two parameters, greeting and times, so who stays required.
        bridge::Class<Calc>(lua(), "Calc")
            .Static("Pick", &Calc::ByInt)
            .Static("Pick", &Calc::ByString)
            .Static("Pick", &Calc::ByTwo)
            .Static("Pick", &Calc::ByNode)
            .Static("Pick", &Calc::ByBool)
            .Static("Greet", &Calc::Greet, bridge::Defaults(std::string("hello"), 1))
            .StaticField("counter", &Calc::counter)
            .StaticProperty("doubled", [] { return Calc::counter * 2; })
            .Constant("LIMIT", 99)
            .Constant("TITLE", "calc")
            .Enum<Color>("Color", {{"Red", Color::Red}, {"Blue", Color::Blue}});
        // The dotted name is a path, so scripts read the value as Palette.Color.Green.
        bridge::EnumTable<Color>(lua(), "Palette.Color").Value("Green", Color::Green);
        // An instance overload set with a lambda member and a default.
        bridge::Class<Node>(lua(), "Node")
            .Method("Scale", [](Node& n, int k) { return n.hp * k; })
            .Method("Scale",
                    [](Node& n, const std::string& s) { return static_cast<int>(s.size()) + n.hp; })
            .Method(
                "Heal", [](Node& n, int by) { n.hp += by; }, bridge::Defaults(5));
    }
};

TEST_F(ClassTest, OverloadsAreChosenByArgumentCountAndLuaTypes) {
    // A new Node has hp 10, which the Scale results below build on.
    Node n("bo");
    lua().Set("n", &n);
    struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"Calc.Pick(4)", "int:4"},          {"Calc.Pick('x')", "string:x"},
        {"Calc.Pick('5')", "string:5"},  // the Lua type decides, not what it could coerce to
        {"Calc.Pick(1, 2)", "two:3"},       {"Calc.Pick(n)", "node:bo"},
        {"Calc.Pick(nil)", "node:nil"},  // nil fits the pointer overload only
        {"Calc.Pick(false)", "bool:false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua().DoString<std::string>(std::string("return ") + c.call), c.expected)
            << c.call;
    // The message lists the Lua types that were passed, and a wrong number of arguments is
    // reported the same way as a wrong type.
    EXPECT_THAT(ErrorOf("Calc.Pick({})"), HasSubstr("no overload of 'Calc.Pick' takes (table)"));
    EXPECT_THAT(ErrorOf("Calc.Pick(1, 2, 3)"),
                HasSubstr("no overload of 'Calc.Pick' takes (number, number, number)"));
    // The number overload multiplies, 10 * 3 = 30; the string overload below adds the length to
    // hp, 3 + 10 = 13.
    EXPECT_EQ(lua().DoString<int>("return n:Scale(3)"), 30);
    EXPECT_EQ(lua().DoString<int>("return n:Scale('abc')"), 13);
    // Instance functions appear with a colon in messages, static ones such as Calc.Pick with a
    // dot.
    EXPECT_THAT(ErrorOf("n:Scale(true)"), HasSubstr("no overload of 'Node:Scale' takes (boolean)"));
}

TEST_F(ClassTest, DefaultArgumentsFillMissingAndNilTrailingArguments) {
    EXPECT_EQ(lua().DoString<std::string>("return Calc.Greet('ann')"), "hello ann;");
    EXPECT_EQ(lua().DoString<std::string>("return Calc.Greet('ann', 'hi')"), "hi ann;");
    // A nil in the middle counts as missing: greeting falls back to "hello" while times is still
    // 2.
    EXPECT_EQ(lua().DoString<std::string>("return Calc.Greet('ann', nil, 2)"),
              "hello ann;hello ann;");
    // Only who has no default, so a call without arguments fails at the first one.
    EXPECT_THAT(ErrorOf("Calc.Greet()"),
                HasSubstr("bad argument #1 to 'Calc.Greet' (string expected, got no value)"));
    EXPECT_THAT(ErrorOf("Calc.Greet('a', 'b', 'c')"),
                HasSubstr("bad argument #3 to 'Calc.Greet' (number expected"));
    Node n;
    lua().Set("n", &n);
    // The first call uses the default 5 and the second passes 1, so hp goes from 10 to 15 to 16.
    lua().DoString("n:Heal() n:Heal(1)");
    EXPECT_EQ(n.hp, 16);
}

TEST_F(ClassTest, InstanceMembersNeedAColonAndTheRightSelf) {
    Node n;
    lua().Set("n", &n);
    EXPECT_EQ(lua().DoString<int>("return n:Add(2, 3)"), 5);
    // With a dot, the first argument is taken as self, so the number 2 stands where a Node is
    // needed.
    EXPECT_THAT(ErrorOf("return n.Add(2, 3)"),
                HasSubstr("bad self to 'Node:Add' (Node expected, got number"));
    // Self is not counted, so the first argument after the colon is number 1.
    EXPECT_THAT(ErrorOf("return n:Add('a', 3)"),
                HasSubstr("bad argument #1 to 'Node:Add' (number expected, got string)"));
    // Self is a bound object this time but of an unrelated class, so being a host object is not
    // enough; its class is checked.
    EXPECT_THAT(ErrorOf("local r = Record.new() return n.Add(r, 1, 2)"),
                HasSubstr("(Node expected, got Record"));
}

TEST_F(ClassTest, DerivedObjectsAnswerBaseMembersAndPassAsTheBase) {
    Sprite s("hero");
    lua().Set("s", &s);
    // Kind is bound on Node only, yet the call goes through the virtual function and answers
    // Sprite.
    EXPECT_EQ(lua().DoString<std::string>("return s.name .. ':' .. s:Kind() .. ':' .. s:Add(1, 1)"),
              "hero:Sprite:2");
    lua().DoString("s.frame = 7 s.hp = 3 s.name = 'villain'");
    EXPECT_EQ(s.Frame(), 7);
    EXPECT_EQ(s.hp, 3);
    EXPECT_EQ(s.Name(), "villain");
    // A base member added after the derived class was bound is still found.
    bridge::Class<Node>(lua(), "Node").Method("Late", [](Node& n) { return n.Name() + "!"; });
    // The name is already "villain" from the assignment above. Lookup must reach Node's current
    // members, not a set fixed when Sprite was bound.
    EXPECT_EQ(lua().DoString<std::string>("return s:Late()"), "villain!");
    // A Node that is not a Sprite cannot stand in for one.
    Node plain;
    lua().Set("plain", &plain);
    // Reading a member the object lacks gives nil, whereas writing it raises an error, as the next
    // line shows.
    EXPECT_EQ(lua().DoString<bool>("return plain.frame == nil"), true);
    EXPECT_THAT(ErrorOf("plain.frame = 2"), HasSubstr("no writable member 'frame' in 'Node'"));
    // frame belongs to instances, so the class table refuses the assignment.
    EXPECT_THAT(ErrorOf("Sprite.frame = 1"), HasSubstr("no static member 'frame' in 'Sprite'"));
}

TEST_F(ClassTest, ObjectsArePushedAsTheirMostDerivedBoundClass) {
    Sprite s("dyn");
    // The pointer's static type is Node, so only the object's run-time type can lead to Sprite.
    Node* asBase = &s;
    lua().Set("viaBase", asBase);
    // The pattern takes the leading letters of the text, which are the class name.
    EXPECT_EQ(lua().DoString<std::string>("return tostring(viaBase):match('^%a+')"), "Sprite");
    EXPECT_EQ(lua().DoString<int>("viaBase.frame = 4 return viaBase.frame"), 4);
    Unbound u;
    // Unbound has no binding of its own and the pointer says Node, but the push still finds
    // Sprite, which lies between the two.
    lua().Set("u", static_cast<Node*>(&u));
    EXPECT_EQ(lua().DoString<std::string>("return tostring(u):match('^%a+')"),
              "Sprite");  // nearest bound
}

TEST_F(ClassTest, PropertiesAndFieldsReadWriteAndRefuseWritesToReadOnly) {
    Node n("p");
    lua().Set("n", &n);
    EXPECT_EQ(lua().DoString<std::string>("return n.kind"), "Node");
    // An existing member without a setter gets its own message, distinct from the one for a name
    // that does not exist.
    EXPECT_THAT(ErrorOf("n.kind = 'x'"), HasSubstr("property 'kind' of 'Node' is read-only"));
    EXPECT_THAT(ErrorOf("n.nosuch = 1"), HasSubstr("no writable member 'nosuch' in 'Node'"));
    EXPECT_EQ(lua().DoString<bool>("return n.nosuch == nil"), true);
    // An assignment is reported like a call with one argument, so the assigned value is argument 1
    // of 'Node.hp'.
    EXPECT_THAT(ErrorOf("n.hp = 'lots'"),
                HasSubstr("bad argument #1 to 'Node.hp' (number expected, got string)"));
    lua().DoString("n.hp = n.hp + 5");
    EXPECT_EQ(n.hp, 15);
    // Value types keep their own copy; fields write into it.
    EXPECT_EQ(
        lua().DoString<double>("local v = Vec2.new(1, 2) v.x = 10 return v:Dot(Vec2.new(1, 1))"),
        12.0);
    // The field write changes the object the method then reads: 4 + 1 = 5, doubled is 10.
    EXPECT_EQ(
        lua().DoString<int>("local r = Record.new('k', 4) r.value = r.value + 1 return r:Twice()"),
        10);
}

TEST_F(ClassTest, StaticMembersConstantsAndEnumsLiveOnTheClassTable) {
    // Relies on the initial value 3, which is why the test restores it at its end.
    EXPECT_EQ(lua().DoString<int>("return Calc.counter"), 3);
    lua().DoString("Calc.counter = 8");
    EXPECT_EQ(Calc::counter, 8);
    // Worked out when read, so it follows the 8 just written from Lua and gives 16.
    EXPECT_EQ(lua().DoString<int>("return Calc.doubled"), 16);
    EXPECT_THAT(ErrorOf("Calc.doubled = 1"),
                HasSubstr("static property 'doubled' of 'Calc' is read-only"));
    EXPECT_EQ(lua().DoString<int>("return Calc.LIMIT"), 99);
    EXPECT_EQ(lua().DoString<std::string>("return Calc.TITLE"), "calc");
    // Enum values reach Lua as plain numbers: Blue 4 plus Red 1 makes 5.
    EXPECT_EQ(lua().DoString<int>("return Calc.Color.Blue + Calc.Color.Red"), 5);
    EXPECT_EQ(lua().DoString<int>("return Palette.Color.Green"), 2);
    // Statics of a base are found through the derived class table.
    bridge::Class<Node>(lua(), "Node").Static("Make", [] { return 7; });
    EXPECT_EQ(lua().DoString<int>("return Sprite.Make()"), 7);
    // Undoes the write from Lua above, since the counter is shared with the other tests in this
    // process.
    Calc::counter = 3;
}

TEST_F(ClassTest, ConstructorsMakeLuaOwnedObjects) {
    // Calling the class table does the same as calling new. The default key "none" followed by "a"
    // reads "nonea".
    EXPECT_EQ(lua().DoString<std::string>("return Record().key .. Record('a', 1).key"), "nonea");
    EXPECT_EQ(lua().DoString<std::string>("local s = Sprite.new('made') return s.name .. s:Kind()"),
              "madeSprite");
    EXPECT_THAT(ErrorOf("Calc()"), HasSubstr("'Calc' has no constructor"));
    // A Lua-made tracked object lives until Lua lets go of it.
    std::weak_ptr<Record> watch;
    // The watch is weak, so it reports the record's lifetime without prolonging it.
    bridge::Class<Record>(lua(), "Record").Static("Keep", [&watch](std::shared_ptr<Record> r) {
        watch = r;
    });
    // The local r ends with the chunk, which leaves the global held as the one script reference.
    lua().DoString("local r = Record.new('w', 1) Record.Keep(r) held = r");
    // A full collection while held still refers to the record must not free it; once held is
    // cleared, the next one must.
    lua().Collect();
    EXPECT_FALSE(watch.expired());
    lua().DoString("held = nil");
    lua().Collect();
    EXPECT_TRUE(watch.expired());
}

// Behaviour of objects destroyed on the C++ side, for both handle representations.
class DestroyedObject : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter chooses how the VM represents handles: true asks for cdata, false for
    // userdata.
    void SetUp() override {
        lua_ = std::make_unique<bridge::LuaState>(bridge::LuaState::Options{GetParam()});
        BindTestClasses(*lua_);
    }
    std::string ErrorOf(const std::string& code) {
        try {
            lua_->DoString(code);
        } catch (const bridge::LuaError& e) {
            return e.Message();
        }
        // A chunk that runs without error gives an empty text, so a use that wrongly succeeds
        // fails the substring checks.
        return "";
    }
    std::unique_ptr<bridge::LuaState> lua_;
};

TEST_P(DestroyedObject, RaisesOnUseAndReadsAsNull) {
    // Makes sure the VM really took the requested representation; otherwise both rounds could be
    // testing the same one.
    EXPECT_EQ(lua_->UsesCdataHandles(), GetParam());
    // Held by a unique_ptr so that marking the object destroyed and freeing its memory can be
    // tested as two separate steps.
    auto n = std::make_unique<Sprite>("doomed");
    lua_->Set("n", n.get());
    // A second reference to the same object, to check that destruction is seen through every name
    // and that the two stay equal.
    lua_->DoString("keep = n");
    EXPECT_FALSE(lua_->DoString<bool>("return n == nil"));
    EXPECT_FALSE(lua_->DoString<bool>("return bridge.IsNull(n)"));
    // Only marks the object; its memory stays valid until the reset further down.
    n->Destroy();
    for (const char* use :
         {"return n:Add(1, 2)", "return n.name", "n.hp = 1", "return n:Kind()", "return n.frame"})
        EXPECT_THAT(ErrorOf(use), HasSubstr("object was destroyed")) << use;
    EXPECT_TRUE(lua_->DoString<bool>(
        "return bridge.IsNull(n) and bridge.IsNull(keep) and bridge.IsNull(nil)"));
    // IsNull is about missing or destroyed objects; ordinary values such as an empty table or 0
    // are not null.
    EXPECT_FALSE(lua_->DoString<bool>("return bridge.IsNull({}) or bridge.IsNull(0)"));
    EXPECT_THAT(lua_->DoString<std::string>("return tostring(n)"), HasSubstr("Sprite (destroyed)"));
    EXPECT_TRUE(lua_->DoString<bool>("return n == keep"));
    // Only a cdata handle can answer `== nil`; a userdata never is nil to LuaJIT.
    EXPECT_EQ(lua_->DoString<bool>("return n == nil"), GetParam());
    EXPECT_EQ(lua_->DoString<bool>("return nil == n"), GetParam());
    EXPECT_EQ(lua_->DoString<bool>("return n ~= nil"), !GetParam());
    // Reads from C++ see no object.
    EXPECT_EQ(lua_->Get<Node*>("n"), nullptr);
    // A handle taken before the destroy reads empty, not dangling.
    n.reset();
    // The Sprite's memory is now freed, so this answer has to come from the handle and not from
    // the object.
    EXPECT_TRUE(lua_->DoString<bool>("return bridge.IsNull(n)"));
    // Drops the last references and collects, so cleaning up a handle whose object is already gone
    // is exercised too.
    lua_->DoString("n = nil keep = nil");
    lua_->Collect();
}

TEST_P(DestroyedObject, TheSameObjectIsAlwaysTheSameLuaValue) {
    Node a("a");
    Node b("b");
    lua_->Set("a1", &a);
    lua_->Set("a2", &a);
    lua_->Set("b1", &b);
    // rawequal bypasses any equality metamethod, so this demands one identical Lua value and not
    // merely two that compare equal.
    EXPECT_TRUE(lua_->DoString<bool>("return rawequal(a1, a2)"));
    EXPECT_FALSE(lua_->DoString<bool>("return rawequal(a1, b1) or a1 == b1"));
    // Both names must address the same table slot: the second write replaces the first, leaving
    // one entry.
    lua_->DoString(
        "local t = {} t[a1] = 1 t[a2] = 2 count = 0 for _ in pairs(t) do count = count + 1 end");
    EXPECT_EQ(lua_->Get<int>("count"), 1);
    // After Lua lets go and collects, pushing again makes a fresh value that still works.
    lua_->DoString("a1, a2 = nil, nil");
    // Collecting here removes the old value, so the next push cannot rely on one remembered from
    // before.
    lua_->Collect();
    lua_->Set("a3", &a);
    EXPECT_EQ(lua_->DoString<std::string>("return a3.name"), "a");
    EXPECT_EQ(lua_->Get<Node*>("a3"), &a);
}

TEST_P(DestroyedObject, ADestroyedObjectIsPushedAsNil) {
    Node n;
    n.Destroy();
    lua_->Set("n", &n);
    // A destroyed object pushed afresh becomes real nil in both representations, unlike a handle
    // Lua already held, which stays a value of its own.
    EXPECT_TRUE(lua_->DoString<bool>("return rawequal(n, nil)"));
    // An empty handle has a type but no object, and it arrives as nil too.
    lua_->Set("h", base::Handle<Node>(nullptr));
    EXPECT_TRUE(lua_->DoString<bool>("return rawequal(h, nil)"));
}

INSTANTIATE_TEST_SUITE_P(Handles, DestroyedObject, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Cdata" : "Userdata"; });

TEST_F(BridgeTest, UnboundClassesFailLoudlyOnTheCppSide) {
    struct Stranger : base::HandleTarget {};
    Stranger s;
    // A binding mistake is the host program's error, so it surfaces as std::logic_error and not as
    // a Lua error.
    EXPECT_THROW(lua().Set("s", &s), std::logic_error);
    // The Lua stack must be balanced even when the push throws, or leftovers would pile up under
    // later calls.
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);
}

TEST_F(BridgeTest, BaseClassesMustBeBoundFirst) {
    struct Other : base::HandleTarget {};
    struct Orphan : Other {};
    bridge::Class<Orphan> c(lua(), "Orphan");
    // Orphan itself is bound, but naming a base that is not yet known to this VM is refused.
    EXPECT_THROW(c.Base<Other>(), std::logic_error);
    EXPECT_EQ(lua_gettop(lua().Raw()), 0);
}

}  // namespace
}  // namespace bridgetest

namespace bridgetest {
namespace {

double Half(double x) {
    return x / 2;
}

// Plain function pointers of one type, more of them than the bridge keeps a C function each
// for: every one still calls its own target and names itself in argument errors.
template <int K>
int PlusK(int x) {
    // K makes every instance a different function while they all share the type int(int), which is
    // what lets them compete for the same slots.
    return x + K;
}

// The fold registers one static per number in the sequence, so a sequence of 40 gives P0 to P39.
template <int... K>
void BindPluses(bridge::LuaState& lua, std::integer_sequence<int, K...>) {
    auto cls = bridge::Class<Calc>(lua, "Plus");
    (cls.Static(("P" + std::to_string(K)).c_str(), &PlusK<K>), ...);
}

TEST(RunTimePointers, ManyOfOneTypeEachCallTheirOwnFunction) {
    constexpr int kCount = 40;
    // Two VMs share the process-wide pointer slots.
    for (int vm = 0; vm < 2; ++vm) {
        // Created inside the loop, so the first VM is gone before the second binds the same
        // pointers again.
        bridge::LuaState lua;
        BindPluses(lua, std::make_integer_sequence<int, kCount>{});
        // The same pointer bound again under another name.
        bridge::Class<Calc>(lua, "Plus").Static("Again", &PlusK<7>);
        // Every target adds its own K, so a mixed-up pointer gives a wrong sum: P3(100) must be
        // 103.
        for (int k = 0; k < kCount; ++k)
            EXPECT_EQ(lua.DoString<int>("return Plus.P" + std::to_string(k) + "(100)"), 100 + k);
        // The extra name must reach the same target as P7: 1 + 7 = 8.
        EXPECT_EQ(lua.DoString<int>("return Plus.Again(1)"), 8);
        // Checks the first and the last function bound, 0 and 39, so that both ends of the range
        // report their own name.
        for (const int k : {0, kCount - 1}) {
            const std::string name = "P" + std::to_string(k);
            try {
                lua.DoString("Plus." + name + "('x')");
                // Reached only when the call raised nothing, which would mean the string was
                // accepted.
                ADD_FAILURE() << name << " took a string";
            } catch (const bridge::LuaError& e) {
                EXPECT_THAT(e.Message(), HasSubstr("bad argument #1 to 'Plus." + name +
                                                   "' (number expected, got string)"));
            }
        }
    }
}

TEST_F(BridgeTest, CompileTimeFunctionsBindLikeRunTimeOnes) {
    // Mixes the forms in which a function can be given at compile time: as a template argument,
    // with defaults, and as a Fn value for methods, property accessors and statics.
    bridge::Class<Node>(lua(), "Node")
        .Method<&Node::Add>("AddFixed")
        .Method("KindFixed", bridge::Fn<&Node::Kind>)
        .Method<&Node::Add>("AddOne", bridge::Defaults(1))
        .Property("nameFixed", bridge::Fn<&Node::Name>, bridge::Fn<&Node::SetName>)
        .Static("Half", bridge::Fn<&Half>)
        .Static<&Half>("HalfToo");
    Sprite s("fx");
    lua().Set("s", &s);
    // AddFixed gives 2 + 3 = 5, and AddOne fills its second argument with 1 to give 2, so the sum
    // is 7.
    EXPECT_EQ(lua().DoString<int>("return s:AddFixed(2, 3) + s:AddOne(1)"), 7);
    // A member fixed at compile time still dispatches virtually, so a Sprite answers with its own
    // Kind.
    EXPECT_EQ(lua().DoString<std::string>("return s:KindFixed()"), "Sprite");
    lua().DoString("s.nameFixed = 'renamed'");
    EXPECT_EQ(s.Name(), "renamed");
    // Both forms reach the same function: 1.5 + 0.5 = 2.
    EXPECT_EQ(lua().DoString<double>("return Node.Half(3) + Node.HalfToo(1)"), 2.0);
    EXPECT_THAT(ErrorOf("s.AddFixed(1, 2)"), ::testing::HasSubstr("bad self to 'Node:AddFixed'"));
    EXPECT_THAT(
        ErrorOf("s:AddFixed('x', 2)"),
        ::testing::HasSubstr("bad argument #1 to 'Node:AddFixed' (number expected, got string)"));
    // The object is still alive on the C++ stack, so the error below comes from the destroyed
    // mark, which these bindings must check as well.
    s.Destroy();
    EXPECT_THAT(ErrorOf("s:AddFixed(1, 2)"), ::testing::HasSubstr("object was destroyed"));
}

}  // namespace
}  // namespace bridgetest
