#pragma once
// Small host classes the bridge tests bind: a tracked hierarchy (like engine objects), a shared
// record, a value type, and a fixture that makes a VM with them registered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/handle.h"
#include "bridge/bridge.h"

namespace bridgetest {

enum class Color { Red = 1, Green = 2, Blue = 4 };

// A tracked object, as engine objects are: the test can destroy it while Lua holds it.
class Node : public base::HandleTarget {
  public:
    explicit Node(std::string name = "node") : name_(std::move(name)) {}
    ~Node() override = default;

    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    virtual std::string Kind() const { return "Node"; }
    int Add(int a, int b) const { return a + b; }
    void Destroy() { MarkDestroyed(); }

    int hp = 10;

  private:
    std::string name_;
};

class Sprite : public Node {
  public:
    explicit Sprite(std::string name = "sprite") : Node(std::move(name)) {}
    std::string Kind() const override { return "Sprite"; }
    int Frame() const { return frame_; }
    void SetFrame(int f) { frame_ = f; }

  private:
    int frame_ = 0;
};

// Derived but never bound: pushes as its nearest bound base.
class Unbound : public Sprite {};

// A plain shared record (like TimerInfo).
struct Record {
    Record() = default;
    Record(std::string k, int v) : key(std::move(k)), value(v) {}
    std::string key = "none";
    int value = 0;
    int Twice() const { return value * 2; }
};

// A value type (like a vector).
struct Vec2 {
    double x = 0;
    double y = 0;
    double Dot(const Vec2& o) const { return x * o.x + y * o.y; }
};

inline Vec2 MakeVec(double x, double y) {
    return Vec2{x, y};
}

// Registers the test classes into a VM.
inline void BindTestClasses(bridge::LuaState& lua) {
    bridge::Class<Node>(lua, "Node")
        .Constructor<std::string>()
        .Method("Add", &Node::Add)
        .Method("Kind", &Node::Kind)
        .Method("Destroy", &Node::Destroy)
        .Property("name", &Node::Name, &Node::SetName)
        .Property("kind", &Node::Kind)
        .Field("hp", &Node::hp);
    bridge::Class<Sprite>(lua, "Sprite")
        .Base<Node>()
        .Constructor<std::string>()
        .Property("frame", &Sprite::Frame, &Sprite::SetFrame);
    bridge::Class<Record>(lua, "Record")
        .Constructor<>()
        .Constructor<std::string, int>()
        .Field("key", &Record::key)
        .Field("value", &Record::value)
        .Method("Twice", &Record::Twice);
    bridge::Class<Vec2>(lua, "Vec2")
        .Static("new", &MakeVec)
        .Field("x", &Vec2::x)
        .Field("y", &Vec2::y)
        .Method("Dot", &Vec2::Dot);
}

class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lua_ = std::make_unique<bridge::LuaState>();
        lua_->SetLogger([this](bridge::LogLevel, std::string_view m) { logs_.emplace_back(m); });
        BindTestClasses(*lua_);
    }

    bridge::LuaState& lua() { return *lua_; }

    // Runs a chunk and returns the error message it raised ("" when none).
    std::string ErrorOf(const std::string& code) {
        try {
            lua_->DoString(code);
        } catch (const bridge::LuaError& e) {
            return e.Message();
        }
        return "";
    }

    std::unique_ptr<bridge::LuaState> lua_;
    std::vector<std::string> logs_;
};

}  // namespace bridgetest
