/*
 * Checks a handle that shares ownership of an object and compares by identity. Empty handles count
 * as equal, Release turns a handle into an empty one, and hashing agrees with equality so that
 * handles can be map keys.
 */
#include "core/obj_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace shell {
namespace {

TEST(ObjHandleTest, NullHandleIsNotValid) {
    EXPECT_FALSE(ObjHandle<std::string>::Null().IsValid());
    EXPECT_EQ(ObjHandle<std::string>::Null().handle(), nullptr);
    EXPECT_FALSE(ObjHandle<std::string>().IsValid());
}

TEST(ObjHandleTest, HoldsAndReleasesItsObject) {
    auto obj = std::make_shared<std::string>("hero");
    ObjHandle<std::string> handle(obj);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.handle(), obj);
    handle.Release();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle, ObjHandle<std::string>::Null());
    // obj still owns the string, so it outlives the handle's share.
    EXPECT_EQ(*obj, "hero");  // releasing drops the reference, not the object
}

TEST(ObjHandleTest, EqualityFollowsTheHeldObjectNotItsValue) {
    // Two objects with equal text: a comparison by value would wrongly make ha1 and hb equal.
    auto a = std::make_shared<std::string>("same");
    auto b = std::make_shared<std::string>("same");
    ObjHandle<std::string> ha1(a), ha2(a), hb(b);
    EXPECT_TRUE(ha1 == ha2);
    EXPECT_TRUE(ha1.Equals(ha2));
    EXPECT_FALSE(ha1 != ha2);
    EXPECT_FALSE(ha1 == hb);
    EXPECT_TRUE(ha1 != hb);
    EXPECT_TRUE(ObjHandle<std::string>() == ObjHandle<std::string>::Null());
}

TEST(ObjHandleTest, EqualsWithAnotherTypeIsFalse) {
    auto a = std::make_shared<std::string>("x");
    ObjHandle<std::string> h(a);
    // The argument is the held pointer itself, but it is no handle, so the answer is false.
    EXPECT_FALSE(h.Equals(a));
    EXPECT_FALSE(h.Equals(std::string("x")));
    EXPECT_FALSE(h.Equals(ObjHandle<int>()));
    // Both are empty, yet their element types differ, which is enough to make them unequal.
    EXPECT_FALSE(ObjHandle<std::string>().Equals(ObjHandle<int>()));
}

TEST(ObjHandleTest, EqualHandlesHashAlikeAndKeyAMap) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(1);
    ObjHandle<int> ha1(a), ha2(a), hb(b);
    EXPECT_EQ(ha1.GetHashCode(), ha2.GetHashCode());
    std::unordered_map<ObjHandle<int>, std::string> names;
    names[ha1] = "first";
    names[hb] = "second";
    // ha2 was never inserted; it finds the entry of ha1 because both hold the same object.
    EXPECT_EQ(names.at(ha2), "first");
    EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace shell
