#include "Pages/Show/Building_Block_Forms/editor_preview.h"

#include "Providers/core/state_container.h"
#include "Providers/network/fixture_dmx_service.h"

namespace kl {

EditorPreview::EditorPreview(ProviderContainer& container)
    : _session(container.read(editorDmxSessionProvider)),
      _out(container.read(editorDmxOutputServiceProvider)) {}

EditorPreview::~EditorPreview() {
    end();
}

void EditorPreview::begin(const std::vector<FixturePtr>& fixtures, const Effect* existing,
                          bool tracking) {
    if (!_session) return;
    std::vector<Fixture> values;
    values.reserve(fixtures.size());
    for (const auto& f : fixtures)
        if (f) values.push_back(*f);
    _session->beginSession(values, existing, false, tracking);
    _begun = true;
}

void EditorPreview::end() {
    if (!_session || !_begun) return;
    _begun = false;
    _session->endSession();
}

void EditorPreview::flush() {
    if (_out) _out->flush();
}

} // namespace kl
