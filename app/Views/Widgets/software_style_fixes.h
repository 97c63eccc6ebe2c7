#pragma once
// The Material style under the software scene graph (the renderer chosen when there is no
// GPU) draws two things wrong, and both are mended here for every window of the process:
//  - Ripple (the hover highlight and the tap wave of buttons, tabs, delegates) builds its
//    nodes under a plain container node, and the software renderer positions a node added or
//    changed below such a node with no transform at all: the feedback lands at the window's
//    top-left. Drawn through a layer of its own the ripple is a separate small scene whose
//    origin is the ripple itself, so an active ripple gets a layer (kept once made).
//  - ElevationEffect, the shadow drawn as a layer effect under buttons, dialogs, menus and
//    tool bars, is a shader effect, which the software renderer cannot draw: the control's
//    whole background disappears. Under that renderer those layers are switched off, so the
//    background is drawn plainly, without its shadow.
// Windows drawn by a GPU are left alone.
class QQuickItem;
class QQuickWindow;

namespace kl {

// Watches every Qt Quick window of the application from now on (once per process).
void installSoftwareStyleFixes();

// One pass over the items under root (what each frame of a software window runs).
void applySoftwareStyleFixes(QQuickItem* root);

// True when the window is drawn by the software scene graph.
bool drawnInSoftware(const QQuickWindow* window);

} // namespace kl
