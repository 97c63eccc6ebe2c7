#pragma once
// The on-disk cache of baked show buffers: one ".spb" file per show in "playback_buffers" of
// the documents folder, judged by its header (show id, fingerprint, versions) before it is
// read whole. A file that does not match is deleted, never played; the caller bakes anew.
//
//   kl::FileShowBufferCache cache([] { return documentsDir(); });
//   if (auto b = cache.load({showId, fingerprint})) play(*b);
//   cache.save({showId, fingerprint}, baked);   // temp file, flushed, then renamed over
//
// No operation throws: failures are logged ("ShowBufferCache") and give an empty result.
// The operations keep no state and may run on any thread; saves of the same show may
// overlap, each through its own temporary file, and the last rename wins.

#include "Models/Data/show_playback_buffer.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <set>

namespace kl {

struct ShowBufferCacheKey {
    std::int64_t showLocalId = 0;
    QByteArray fingerprint;
};

class ShowBufferCache {
public:
    virtual ~ShowBufferCache() = default;
    virtual std::optional<ShowPlaybackBuffer> load(const ShowBufferCacheKey& key) = 0;
    virtual void save(const ShowBufferCacheKey& key, const ShowPlaybackBuffer& buffer) = 0;
    // Removes every file that is not a current buffer of one of `existingShowIds`.
    virtual void sweepOrphans(const std::set<std::int64_t>& existingShowIds) = 0;
    virtual void clearAll() = 0;
    virtual void deleteFor(std::int64_t showLocalId) = 0;
};

class FileShowBufferCache final : public ShowBufferCache {
public:
    static constexpr int kHeaderProbeBytes = 1024;
    // A temporary file younger than this may belong to a save still writing; the sweep
    // leaves it for the next start.
    static constexpr int kTempGraceSeconds = 600;

    // `documentsFolder` is asked again by every operation.
    explicit FileShowBufferCache(std::function<QString()> documentsFolder);

    std::optional<ShowPlaybackBuffer> load(const ShowBufferCacheKey& key) override;
    void save(const ShowBufferCacheKey& key, const ShowPlaybackBuffer& buffer) override;
    void sweepOrphans(const std::set<std::int64_t>& existingShowIds) override;
    void clearAll() override;
    void deleteFor(std::int64_t showLocalId) override;

    QString folder(bool create = true) const;
    QString fileFor(std::int64_t showLocalId) const;

private:
    std::function<QString()> _documents;
};

// The platform's documents folder.
QString platformDocumentsFolder();

} // namespace kl
