/*
 * Converts the profile snapshots of the database streams into FixtureProfile objects and passes on
 * each stream's status and error text. A holder connects to its stream's changed signal, and each
 * signal runs follow(), which copies the stream's state, converts its value and emits the holder's
 * own changed. A conversion that throws turns a stream's data status into an error of the holder.
 * The providers at the end pair each holder with its stream and initialise the database first.
 */
#include "Providers/profiles/fixture_profile_providers.h"

#include "Providers/repos/database_provider.h"

namespace kl {

FixtureProfileValue::FixtureProfileValue(std::shared_ptr<Stream> stream)
    : _stream(std::move(stream)) {
    // follow() also runs once by hand, because a stream that already has its value, held by
    // another reader, may not signal again for a long time.
    connect(_stream.get(), &SnapshotStreamNotifier::changed, this, [this] { follow(); });
    follow();
}

void FixtureProfileValue::follow() {
    _status = _stream->status();
    _error = _stream->errorText();
    // While the stream is loading or in error this block is skipped, so _value keeps the last
    // converted profile beside the error.
    if (_stream->hasData()) {
        // Two optionals are nested here: the outer one is filled once hasData() is true, the inner
        // one is empty when the stream reports no profile.
        const auto& snap = *_stream->value();
        try {
            _value = snap ? std::optional<FixtureProfile>(snap->toFixtureProfile()) : std::nullopt;
        } catch (const std::exception& e) {
            // A channel document that cannot be read is shown as the error it is; the old
            // channels are not kept as if they were still the stored ones.
            _value.reset();
            // Overrides the data status copied above; the stream itself stays in data, so the
            // error lasts until a later follow() converts successfully.
            _status = SnapshotStreamNotifier::Status::error;
            _error = QString::fromUtf8(e.what());
        }
    }
    emit changed();
}

FixtureProfileListValue::FixtureProfileListValue(std::shared_ptr<Stream> stream,
                                                 QString defaultNamePrefix)
    : _stream(std::move(stream)), _prefix(std::move(defaultNamePrefix)) {
    connect(_stream.get(), &SnapshotStreamNotifier::changed, this, [this] { follow(); });
    follow();
}

void FixtureProfileListValue::follow() {
    _status = _stream->status();
    _error = _stream->errorText();
    if (_stream->hasData()) {
        std::vector<FixtureProfile> list;
        for (const auto& snap : *_stream->value()) {
            try {
                // A failing row is left out and the others are kept: with ids 4, 5 and 6 and an
                // unreadable 5, the list holds 4 and 6 while hasError() is true. If several fail,
                // the last message stands. With the prefix "Profile ", id 4 gets the default name
                // "Profile 4".
                list.push_back(snap.toFixtureProfile(_prefix + QString::number(snap.localId)));
            } catch (const std::exception& e) {
                // A row whose channel document cannot be read is shown as the error it is.
                _status = SnapshotStreamNotifier::Status::error;
                _error = QString::fromUtf8(e.what());
            }
        }
        _value = std::move(list);
    }
    emit changed();
}

Family<FixtureProfileValue, std::int64_t> fixtureProfileProvider{
    "fixtureProfileProvider",
    [](Ref& ref, const std::int64_t& id) {
        // Read for its effect only: the stream's repository provider throws a usage error unless
        // SqlCache::init has run.
        ref.read(databaseProvider);
        return std::make_shared<FixtureProfileValue>(
            ref.read(fixtureProfileSnapshotStreamByIdProvider(id)));
    },
    true};

Family<FixtureProfileListValue, std::int64_t> fixtureProfilesByFixtureIdProvider{
    "fixtureProfilesByFixtureIdProvider",
    [](Ref& ref, const std::int64_t& id) {
        ref.read(databaseProvider);
        return std::make_shared<FixtureProfileListValue>(
            ref.read(fixtureProfilesByFixtureIdStreamProvider(id)), QStringLiteral("Profile "));
    },
    true};

Provider<FixtureProfileListValue> genericFixtureProfilesProvider{
    "genericFixtureProfilesProvider",
    [](Ref& ref) {
        ref.read(databaseProvider);
        return std::make_shared<FixtureProfileListValue>(
            ref.read(templateFixtureProfilesStreamProvider), QStringLiteral("Generic Profile "));
    },
    true};

} // namespace kl
