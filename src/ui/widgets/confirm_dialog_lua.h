#pragma once
// The script face of ConfirmDialog beyond its described fields.

namespace bridge {
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class ConfirmDialog;

void BindConfirmDialogMembers(bridge::Class<ConfirmDialog>& c);

}  // namespace shell
