#pragma once
// The legacy node's busy and idle state codes.

namespace kl {

// True when the legacy node's state code is none of its busy states (0, 17, 18, 21, 257,
// 258, 259).
bool checkIdleUIState(int code);

} // namespace kl
