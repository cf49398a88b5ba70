#pragma once
// The list classes for the class table, in binding order: CommonWrapContent, WrapScrollView,
// PullRefreshWrapScrollView, BaseScrollViewItem, FreeScrollView, ScrollViewContent. AddTo puts
// them in a table; Register puts them (and the toolkit's and widgets' components they build on)
// into the engine's field table, so scenes and object templates can carry them. Idempotent.

namespace shell {

class ClassTable;

class ListComponents {
  public:
    static void AddTo(ClassTable& t);
    static void Register();
};

}  // namespace shell
