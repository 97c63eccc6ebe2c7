#pragma once
// Fixture profiles as domain objects for the pages, following the profile snapshot streams:
//
//   fixtureProfileProvider(id)              one profile, or none ("Fixture Profile <id>" when
//                                           the row has no name)
//   fixtureProfilesByFixtureIdProvider(id)  the profiles a fixture owns ("Profile <id>")
//   genericFixtureProfilesProvider          the template profiles ("Generic Profile <id>")
//
// Each holder is loading until its stream's first value, then follows every new value (a
// write to the profile table re-reads it); a stream error becomes the holder's error. Disposed
// when the last reader lets go. UI thread only.

#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Providers/snapshots/fixture_profile_snapshot_provider.h"

#include <QObject>
#include <optional>
#include <vector>

namespace kl {

class FixtureProfilesValueBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
public:
    bool loading() const { return _status == SnapshotStreamNotifier::Status::loading; }
    bool hasError() const { return _status == SnapshotStreamNotifier::Status::error; }
    bool hasData() const { return _status == SnapshotStreamNotifier::Status::data; }
    QString errorText() const { return _error; }
signals:
    void changed();

protected:
    SnapshotStreamNotifier::Status _status = SnapshotStreamNotifier::Status::loading;
    QString _error;
};

// One profile by its local id.
class FixtureProfileValue final : public FixtureProfilesValueBase {
public:
    using Stream = SnapshotStream<std::optional<FixtureProfileSnapshot>>;
    explicit FixtureProfileValue(std::shared_ptr<Stream> stream);
    const std::optional<FixtureProfile>& value() const { return _value; }

private:
    void follow();
    std::shared_ptr<Stream> _stream;
    std::optional<FixtureProfile> _value;
};

// A list of profiles, converted with a default-name prefix.
class FixtureProfileListValue final : public FixtureProfilesValueBase {
public:
    using Stream = SnapshotStream<std::vector<FixtureProfileSnapshot>>;
    FixtureProfileListValue(std::shared_ptr<Stream> stream, QString defaultNamePrefix);
    const std::vector<FixtureProfile>& value() const { return _value; }

private:
    void follow();
    std::shared_ptr<Stream> _stream;
    QString _prefix;
    std::vector<FixtureProfile> _value;
};

extern Family<FixtureProfileValue, std::int64_t> fixtureProfileProvider;
extern Family<FixtureProfileListValue, std::int64_t> fixtureProfilesByFixtureIdProvider;
extern Provider<FixtureProfileListValue> genericFixtureProfilesProvider;

} // namespace kl
