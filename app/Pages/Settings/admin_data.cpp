#include "Pages/Settings/admin_data.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Helpers/future_helpers.h"

#include <QDateTime>
#include <QJsonDocument>
#include <functional>
#include <map>

namespace kl {

namespace {

std::string s(const QString& t) {
    return t.toStdString();
}

Json iso(const QDateTime& t) {
    // Exports leave the application, so they carry the zone (UTC with "Z").
    return s(t.toUTC().toString(Qt::ISODateWithMs));
}
template <class T> Json orNull(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return s(*v);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return iso(*v);
    else
        return *v;
}

template <class Repo> Json snapshotsOf(const std::shared_ptr<Repo>& repo) {
    Json out = Json::array();
    if (!repo) return out;
    for (const auto& snap : repo->getAll().result())
        out.push_back(snap.toJson());
    return out;
}

// One reader per label; each runs on the database worker inside the caller's job, where the
// repositories' own jobs run at once.
using Reader = std::function<Json(const SqlCache&, SqlSession&)>;

const std::vector<std::pair<QString, Reader>>& readers() {
    static const std::vector<std::pair<QString, Reader>> table = [] {
        std::vector<std::pair<QString, Reader>> t;
        auto repo = [&t](const char* label, auto member) {
            t.emplace_back(QString::fromLatin1(label), [member](const SqlCache& c, SqlSession&) {
                return snapshotsOf(c.*member);
            });
        };
        repo("Brands", &SqlCache::brandRepo);
        t.emplace_back(QStringLiteral("ChannelNames"), [](const SqlCache& c, SqlSession&) {
            Json out = Json::array();
            if (c.channelNameRepo)
                for (const QString& name : c.channelNameRepo->getAll().result())
                    out.push_back(Json{{"name", s(name)}});
            return out;
        });
        repo("FixtureProfiles", &SqlCache::fixtureProfileRepo);
        repo("Fixtures", &SqlCache::fixtureRepo);
        repo("FixtureGroups", &SqlCache::fixtureGroupRepo);
        t.emplace_back(QStringLiteral("FixtureGroupFixtures"), [](const SqlCache&, SqlSession& ss) {
            Json out = Json::array();
            for (const auto& r : ss.select<DriftFixtureGroupFixturesTable>())
                out.push_back(Json{{"fixtureGroupLocalId", r.fixtureGroupLocalId},
                                   {"fixtureLocalId", r.fixtureLocalId}});
            return out;
        });
        repo("Patches", &SqlCache::patchRepo);
        repo("Shows", &SqlCache::showRepo);
        repo("Effects", &SqlCache::effectRepo);
        repo("EffectPresets", &SqlCache::effectPresetRepo);
        repo("TimelineRows", &SqlCache::timelineRowRepo);
        repo("TimelineFrames", &SqlCache::timelineFrameRepo);
        repo("QueuePlaybackPanels", &SqlCache::queuePlaybackPanelRepo);
        repo("QueuePlaybackPanelItems", &SqlCache::queuePlaybackPanelItemRepo);
        repo("EffectsPanels", &SqlCache::effectsPanelRepo);
        repo("EffectsPanelItems", &SqlCache::effectsPanelItemRepo);
        t.emplace_back(QStringLiteral("EffectsPanelShows"), [](const SqlCache&, SqlSession& ss) {
            Json out = Json::array();
            for (const auto& r : ss.select<DriftEffectsPanelShowsTable>())
                out.push_back(Json{{"effectsPanelLocalId", r.effectsPanelLocalId},
                                   {"showLocalId", r.showLocalId},
                                   {"orderIndex", r.orderIndex}});
            return out;
        });
        repo("PlaybackFiles", &SqlCache::playbackFileRepo);
        t.emplace_back(QStringLiteral("Mutations"), [](const SqlCache&, SqlSession& ss) {
            Json out = Json::array();
            for (const auto& r : ss.select<DriftMutationsTable>())
                out.push_back(adminMutationRowJson(r, false));
            return out;
        });
        t.emplace_back(QStringLiteral("Metadata"), [](const SqlCache&, SqlSession& ss) {
            Json out = Json::array();
            for (const auto& r : ss.select<DriftMetadataTable>())
                out.push_back(Json{{"key", s(r.key)}, {"value", s(r.value)}});
            return out;
        });
        return t;
    }();
    return table;
}

const Reader* readerFor(const QString& label) {
    for (const auto& [l, r] : readers())
        if (l == label) return &r;
    return nullptr;
}

bool namesSecret(const std::string& key) {
    const QString raw = QString::fromStdString(key);
    const QString k = raw.toLower();
    return k.contains(QLatin1String("password")) || k.contains(QLatin1String("token")) ||
           k.contains(QLatin1String("secret")) || k.contains(QLatin1String("lockout")) ||
           k == QLatin1String("pin") || k.startsWith(QLatin1String("pin_")) ||
           k.startsWith(QLatin1String("pincode")) || raw.endsWith(QLatin1String("Pin")) ||
           k.endsWith(QLatin1String("_pin"));
}

} // namespace

const QStringList& adminTableLabels() {
    static const QStringList labels = [] {
        QStringList l;
        for (const auto& [label, r] : readers())
            l << label;
        return l;
    }();
    return labels;
}

const QStringList& adminRepositoryLabels() {
    static const QStringList labels{QStringLiteral("Brands"),
                                    QStringLiteral("ChannelNames"),
                                    QStringLiteral("FixtureProfiles"),
                                    QStringLiteral("Fixtures"),
                                    QStringLiteral("FixtureGroups"),
                                    QStringLiteral("Patches"),
                                    QStringLiteral("Shows"),
                                    QStringLiteral("Effects"),
                                    QStringLiteral("EffectPresets"),
                                    QStringLiteral("TimelineRows"),
                                    QStringLiteral("TimelineFrames"),
                                    QStringLiteral("QueuePlaybackPanels"),
                                    QStringLiteral("QueuePlaybackPanelItems"),
                                    QStringLiteral("EffectsPanels"),
                                    QStringLiteral("EffectsPanelItems"),
                                    QStringLiteral("PlaybackFiles")};
    return labels;
}

QFuture<Json> adminTableData(const SqlCache& cache, const QString& label) {
    const Reader* reader = readerFor(label);
    if (!reader) return QtFuture::makeReadyFuture(Json::array());
    try {
        const SqlCache* c = &cache;
        return cache.db().transaction([c, reader](SqlSession& ss) { return (*reader)(*c, ss); });
    } catch (...) {
        return failedFuture<Json>(std::current_exception());
    }
}

QFuture<std::vector<std::pair<QString, qint64>>> adminTableCounts(const SqlCache& cache) {
    try {
        const SqlCache* c = &cache;
        return cache.db().transaction([c](SqlSession& ss) {
            std::vector<std::pair<QString, qint64>> out;
            QStringList order = adminRepositoryLabels();
            order << QStringLiteral("FixtureGroupFixtures") << QStringLiteral("EffectsPanelShows")
                  << QStringLiteral("Mutations") << QStringLiteral("Metadata");
            for (const QString& label : order)
                out.emplace_back(label, qint64((*readerFor(label))(*c, ss).size()));
            return out;
        });
    } catch (...) {
        return failedFuture<std::vector<std::pair<QString, qint64>>>(std::current_exception());
    }
}

QFuture<QString> adminExportDocument(const SqlCache& cache) {
    try {
        const SqlCache* c = &cache;
        return cache.db().transaction([c](SqlSession& ss) {
            Json doc = Json::object();
            for (const QString& label : adminRepositoryLabels())
                doc[s(label)] = (*readerFor(label))(*c, ss);
            return QString::fromStdString(adminWithoutSecrets(std::move(doc)).dump(2));
        });
    } catch (...) {
        return failedFuture<QString>(std::current_exception());
    }
}

namespace {

// The stored entity and the raw row carry the same columns; only the id and the two times
// are typed differently, so the caller converts those.
template <class M>
Json mutationJson(const M& m, bool payloadLast, Json id, Json createdAt, Json lastSyncAttempt) {
    Json j = Json::object();
    j["id"] = std::move(id);
    j["entityType"] = s(m.entityType);
    j["operation"] = s(m.operation);
    j["entityLocalId"] = m.entityLocalId;
    j["entityServerId"] = orNull(m.entityServerId);
    if (!payloadLast) j["payloadJson"] = orNull(m.payloadJson);
    j["createdAt"] = std::move(createdAt);
    j["lastSyncAttempt"] = std::move(lastSyncAttempt);
    j["syncAttempts"] = m.syncAttempts;
    j["lastSyncError"] = orNull(m.lastSyncError);
    j["syncPriority"] = m.syncPriority;
    j["synced"] = m.synced;
    j["superseded"] = m.superseded;
    j["userId"] = orNull(m.userId);
    if (payloadLast) j["payloadJson"] = orNull(m.payloadJson);
    return j;
}

} // namespace

Json adminMutationJson(const MutationEntity& m, bool payloadLast) {
    return mutationJson(m, payloadLast, orNull(m.id), s(m.createdAt.toIso8601String()),
                        m.lastSyncAttempt ? Json(s(m.lastSyncAttempt->toIso8601String()))
                                          : Json(nullptr));
}

Json adminMutationRowJson(const DriftMutation& m, bool payloadLast) {
    return mutationJson(m, payloadLast, m.id, iso(m.createdAt), orNull(m.lastSyncAttempt));
}

QString adminRowSummary(const Json& row, int index) {
    auto present = [&row](const char* key) {
        return row.is_object() && row.contains(key) && !row[key].is_null();
    };
    auto text = [](const Json& v) {
        return v.is_string() ? QString::fromStdString(v.get<std::string>())
                             : QString::fromStdString(v.dump());
    };
    std::optional<QString> id, label;
    for (const char* k : {"localId", "id", "key"})
        if (present(k)) {
            id = text(row[k]);
            break;
        }
    for (const char* k : {"name", "entityType"})
        if (present(k)) {
            label = text(row[k]);
            break;
        }
    if (!id) return QStringLiteral("Row ") + QString::number(index);
    if (label) return QStringLiteral("#") + *id + QStringLiteral(" - ") + *label;
    return QStringLiteral("#") + *id;
}

QString adminFormatSize(qint64 n) {
    if (n < 1024) return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576) return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(n) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

QString adminPrettyJson(const std::optional<QString>& text) {
    if (!text) return QString();
    const Json parsed = Json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded()) return *text;
    return QString::fromStdString(parsed.dump(2));
}

Json adminWithoutSecrets(Json value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!namesSecret(it.key())) out[it.key()] = adminWithoutSecrets(std::move(it.value()));
        return out;
    }
    if (value.is_array())
        for (auto& v : value)
            v = adminWithoutSecrets(std::move(v));
    return value;
}

} // namespace kl
