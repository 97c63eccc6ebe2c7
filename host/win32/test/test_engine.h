/*
 * Controls of the test engine (klengine.dll built for the Windows host tests). The test engine
 * implements kl_engine.h with a plain child window. A frame is drawn on WM_PAINT and, as a real
 * engine draws without waiting for the window system (a hidden window gets no WM_PAINT), on a
 * message that each forced redraw posts; after a frame the next-frame callback runs once.
 * Everything it sees is recorded as event lines, readable here and appended to the file named by
 * KL_TEST_ENGINE_LOG when that is set.
 *
 * Environment (read when a value was not set through these functions):
 *   KL_TEST_ENGINE_DPI=<n>            the DPI every monitor reports (default 96)
 *   KL_TEST_ENGINE_FAIL=view|engine   the view controller comes without that part
 *   KL_TEST_ENGINE_CLOSE_AFTER_FRAME=1  post WM_CLOSE to the top-level window after frame 1
 *
 * Event lines: "dpi <n>", "create <w>x<h>", "project <assets>|<icu>|<library>|<entry>",
 * "arg <i> <utf-8 bytes in hex>", "registrar <name>", "registered <name> <function>",
 * "content <w>x<h>", "redraw", "frame <n> visible=<0|1>", "callback", "fonts", "close",
 * "destroy", and, from a hook on the thread, "shown <title>" for every top-level window shown.
 */
#ifndef KL_TEST_ENGINE_H
#define KL_TEST_ENGINE_H

#include "kl_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { KL_TEST_FAIL_NONE = 0, KL_TEST_FAIL_VIEW = 1, KL_TEST_FAIL_ENGINE = 2 };

/* Forgets the events and every value set below. */
KL_ENGINE_EXPORT void KLTestEngineReset(void);
KL_ENGINE_EXPORT void KLTestEngineSetDpi(unsigned int dpi);
KL_ENGINE_EXPORT void KLTestEngineSetFailure(int failure);

KL_ENGINE_EXPORT int KLTestEngineEventCount(void);
KL_ENGINE_EXPORT const char* KLTestEngineEvent(int index);
KL_ENGINE_EXPORT int KLTestEngineFrameCount(void);

/* Called by the test build's plugin registration functions. */
KL_ENGINE_EXPORT void KLTestEnginePluginRegistered(KLPluginRegistrarRef registrar,
                                                   const char* function);

#ifdef __cplusplus
}
#endif

#endif
