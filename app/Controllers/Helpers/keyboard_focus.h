#pragma once
// Keyboard focus traversal to the next editable text field.

class QQuickItem;

namespace kl {

// Moves the keyboard focus forward through the focus chain of the nearest focus scope of
// `context` (the window's content item when there is none), at most 501 steps, until an
// editable text field has it. When none is found the focus is taken away from that scope.
// Returns the item that has the focus at the end, or null.
QQuickItem* nextEditableTextFocus(QQuickItem* context);

// True for an editable (not read-only) TextInput/TextEdit or a control built on them.
bool isEditableTextItem(const QQuickItem* item);

} // namespace kl
