#include "Controllers/LiveControl/console_recording.h"

namespace kl {

Provider<ConsoleRecording> consoleRecordingProvider{
    "consoleRecordingProvider", [](Ref&) { return std::make_shared<ConsoleRecording>(); }};

} // namespace kl
