/*
 * Holds the owning list through a handle, so list() looks it up anew on each call.
 */
#include "ui/lists/base_scroll_view_item.h"

#include "ui/lists/wrap_scroll_view.h"

namespace shell {

void BaseScrollViewItem::Init(WrapScrollView* parentList) {
    _list = engine::Handle<WrapScrollView>(parentList);
}

WrapScrollView* BaseScrollViewItem::list() const {
    return _list.Get();
}

}  // namespace shell
