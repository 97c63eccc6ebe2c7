#pragma once
// EditorPreview: a scene editor's live look on the rig. It holds the DMX output's editor
// session and the editor layer's writer; begin() makes the editor layer the only source of
// the output (with the edited scene written into it), end() (or the preview going away)
// releases the layer and the normal merge returns. A preview made without a container (a
// preset is edited) sends nothing. UI thread only.

#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"

#include <memory>
#include <vector>

namespace kl {

class ProviderContainer;
class DmxOutputService;
class EditorDmxSession;
class Effect;

class EditorPreview {
public:
    EditorPreview() = default; // sends nothing
    explicit EditorPreview(ProviderContainer& container);
    ~EditorPreview();
    EditorPreview(const EditorPreview&) = delete;
    EditorPreview& operator=(const EditorPreview&) = delete;

    bool enabled() const { return _out != nullptr; }
    // With tracking the merged output of the fixtures' universes is the layer's starting content.
    void begin(const std::vector<FixturePtr>& fixtures, const Effect* existing = nullptr,
               bool tracking = false);
    void end();
    // The editor layer's writer; none when the preview is off.
    DmxOutputService* out() const { return _out.get(); }
    void flush();

private:
    std::shared_ptr<EditorDmxSession> _session;
    std::shared_ptr<DmxOutputService> _out;
    bool _begun = false;
};

} // namespace kl
