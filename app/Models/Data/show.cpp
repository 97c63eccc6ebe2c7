#include "Models/Data/show.h"

#include "Controllers/Helpers/atomic_file.h"
#include "Models/Data/color_to_dmx.h"
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/recording_readers.h"

#include <QDir>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

namespace kl {

ShowData::ShowData(int id, QString name, PatchPtr patch, std::vector<RowPtr> timelineRows,
                   bool bpmMode, int defaultUniverse, int defaultFrameTime, int totalTime,
                   double playbackRate, bool insideSequence, bool autoplay,
                   std::optional<int> localId)
    : id(id), name(std::move(name)),
      patch(patch ? std::move(patch) : std::make_shared<Patch>(Patch::emptyPatch())),
      timelineRows(std::move(timelineRows)), bpmMode(bpmMode), defaultUniverse(defaultUniverse),
      defaultFrameTime(defaultFrameTime), totalTime(totalTime), playbackRate(playbackRate),
      insideSequence(insideSequence), autoplay(autoplay), localId(localId) {}

ShowPtr ShowData::fromMap(const Json& map, PatchPtr sideLoadedPatch) {
    json::requireObject(map, "show");
    const int frameTime = json::get<int>(map, "default_frame_time", 1000);
    std::vector<RowPtr> rows;
    if (const Json* found = json::findList(map, "timeline_rows")) {
        const Json& list = *found;
        for (const auto& r : list)
            rows.push_back(TimelineRowData::fromMap(r, frameTime));
        std::stable_sort(rows.begin(), rows.end(), [](const RowPtr& a, const RowPtr& b) {
            return a->layoutIndex < b->layoutIndex;
        });
    }
    PatchPtr patch = sideLoadedPatch;
    if (!patch)
        patch = std::make_shared<Patch>(
            json::hasNonNull(map, "patch") ? Patch::fromMap(map.at("patch")) : Patch::emptyPatch());
    auto show = std::make_shared<ShowData>(
        json::get<int>(map, "id", 0), json::get<QString>(map, "name", QStringLiteral("My Show")),
        patch, std::move(rows), json::get<bool>(map, "bpm_mode", false),
        json::get<int>(map, "default_universe", 0), frameTime, json::get<int>(map, "total_time", 0),
        json::get<double>(map, "playback_rate", 1.0),
        json::get<bool>(map, "inside_sequence", false), json::get<bool>(map, "autoplay", false));
    if (auto updated = json::getDateTime(map, "updated_on")) show->updatedOn = *updated;
    return show;
}

ShowPtr ShowData::emptyShow() {
    return fromMap(Json::object());
}

ShowPtr ShowData::createDemoShow(const PatchPtr& patch) {
    std::vector<RowPtr> rows;
    if (patch) {
        for (const auto& f : patch->fixtures)
            if (f) rows.push_back(TimelineRowData::createColorDemoFixtureRowData(f));
        for (const auto& g : patch->fixtureGroups)
            rows.push_back(TimelineRowData::createColorDemoFixtureGroupRowData(
                std::make_shared<FixtureGroup>(g)));
    }
    return std::make_shared<ShowData>(0, QStringLiteral("Demo"), patch, std::move(rows), false, 0,
                                      1000, 4000);
}

int ShowData::maxFrameTime() const {
    int longest = 0;
    for (const auto& row : timelineRows) {
        if (!row) continue;
        const auto& frames = row->frames;
        std::size_t last = frames.size();
        while (last > 0 && frames[last - 1] && frames[last - 1]->isPlaceholder)
            --last;
        int sum = 0;
        for (std::size_t i = 0; i < last; ++i)
            if (frames[i]) sum += frames[i]->duration;
        longest = std::max(longest, sum);
    }
    return std::max(longest, defaultFrameTime);
}

ShowPtr ShowData::copyWithMap(const ShowDataChanges& c) const {
    std::vector<RowPtr> rows;
    if (c.timelineRows) {
        rows = *c.timelineRows;
    } else {
        for (const auto& r : timelineRows)
            if (r) rows.push_back(r->copy());
    }
    auto s = std::make_shared<ShowData>(
        c.id.value_or(id), c.name.value_or(name), c.patch ? c.patch : patch, std::move(rows),
        c.bpmMode.value_or(bpmMode), c.defaultUniverse.value_or(defaultUniverse),
        c.defaultFrameTime.value_or(defaultFrameTime), c.totalTime.value_or(totalTime),
        c.playbackRate.value_or(playbackRate), insideSequence, autoplay);
    s->updatedOn = c.updatedOn.value_or(updatedOn);
    return s;
}

void ShowData::setLocalIds(const ShowData& stored) {
    localId = stored.id;
    for (const auto& row : timelineRows) {
        if (!row) continue;
        for (const auto& s : stored.timelineRows) {
            if (!s) continue;
            const bool match = row->fixture ? (s->fixture && s->fixture->id == row->fixture->id)
                                            : (row->fixtureGroup && s->fixtureGroup &&
                                               s->fixtureGroup->id == row->fixtureGroup->id);
            if (match) {
                row->setLocalIds(*s);
                break;
            }
        }
    }
}

std::size_t ShowData::hashCode() const {
    std::size_t rowsHash = 0x2545f491ULL;
    for (const auto& r : timelineRows)
        hashCombine(rowsHash, r ? r->hashCode() : 0);
    return hashAll(id, name, patch ? patch->hashCode() : 0, rowsHash, bpmMode, defaultUniverse,
                   defaultFrameTime, totalTime, playbackRate, insideSequence, autoplay);
}

bool ShowData::sameFields(const ShowData& o) const {
    if (id != o.id || name != o.name || bpmMode != o.bpmMode ||
        defaultUniverse != o.defaultUniverse || defaultFrameTime != o.defaultFrameTime ||
        totalTime != o.totalTime || playbackRate != o.playbackRate ||
        insideSequence != o.insideSequence || autoplay != o.autoplay ||
        timelineRows.size() != o.timelineRows.size())
        return false;
    // The patch is stored as a relation: its id is what a save would change.
    if ((patch ? patch->id : 0) != (o.patch ? o.patch->id : 0)) return false;
    for (std::size_t i = 0; i < timelineRows.size(); ++i) {
        const auto& a = timelineRows[i];
        const auto& b = o.timelineRows[i];
        if (bool(a) != bool(b) || (a && !a->sameFields(*b))) return false;
    }
    return true;
}

QString ShowData::toString() const {
    QString out = "ID: " + QString::number(id) +
                  ", localId: " + (localId ? QString::number(*localId) : QStringLiteral("null")) +
                  ", Name: " + name + ", Total Time: " + QString::number(totalTime) + ", Rows: [\n";
    for (const auto& r : timelineRows)
        out += (r ? r->toString() : QStringLiteral("null")) + "\n";
    return out + "]";
}

ChannelUpdates splitColorChannels(const ChannelUpdates& updates) {
    auto firstValue = [&](const char* n) -> std::optional<int> {
        for (const auto& u : updates)
            if (u.channelName == QLatin1String(n)) return u.value;
        return std::nullopt;
    };
    const auto sat = firstValue("saturation");
    const auto bright = firstValue("brightness");
    const double saturation = sat ? *sat / 100.0 : 1.0;
    const double lightness = bright ? *bright / 100.0 : 1.0;
    ChannelUpdates out;
    for (const auto& u : updates) {
        if (u.channelName == QStringLiteral("color")) {
            for (const auto& [channel, value] :
                 convertHueToDMXValues(QStringLiteral("rgb"), u.value, saturation, lightness))
                out.emplace_back(channel, value);
        } else if (u.channelName != QStringLiteral("brightness") &&
                   u.channelName != QStringLiteral("saturation")) {
            out.push_back(u);
        }
    }
    return out;
}

// ---- Recording ----

QString recordingFileName(const QString& showName, int showId) {
    QString base;
    for (QChar c : showName) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) base += c;
    }
    // A name of other characters alone would give the bare ".opf", and two shows whose names
    // reduce alike would write over each other's file: the id keeps every show's file apart.
    if (base.isEmpty()) base = QStringLiteral("show");
    return base + QLatin1Char('_') + QString::number(showId) + QStringLiteral(".opf");
}

namespace {

constexpr std::int64_t kNoFrameEnd = 9999999999LL;
constexpr std::int64_t kMovingStep = 13;

bool isMoving(const EffectPtr& e) {
    return e && (e->type == QStringLiteral("fade") || e->type == QStringLiteral("animation") ||
                 e->type == QStringLiteral("sequence"));
}

struct WorkingRow {
    std::vector<FixturePtr> fixtures;
    std::vector<FramePtr> frames;
};

// The rows with every effect deep-copied and turned into plain channel values, sequences
// expanded into their children and placeholders dropped.
std::vector<WorkingRow> workingRows(const ShowData& show) {
    std::vector<WorkingRow> rows;
    for (const auto& row : show.timelineRows) {
        if (!row) continue;
        WorkingRow w;
        w.fixtures = row->fixtures();
        for (const auto& frame : row->frames) {
            if (!frame || !frame->effect) continue;
            EffectPtr effect = frame->effect->deepCopy();
            effect->convertColorEffectToSlider();
            if (effect->type == QStringLiteral("sequence") && effect->sequenceList) {
                for (const auto& child : *effect->sequenceList) {
                    if (!child) continue;
                    w.frames.push_back(std::make_shared<TimelineFrameData>(
                        0, child->name, child, false, static_cast<int>(w.frames.size()),
                        child->duration));
                }
            } else if (!frame->isPlaceholder) {
                auto copy = frame->copy();
                copy->effect = effect;
                w.frames.push_back(copy);
            }
        }
        rows.push_back(std::move(w));
    }
    return rows;
}

const ChannelValueUpdateData* firstNamed(const ChannelUpdates& list, const QString& name) {
    for (const auto& u : list)
        if (u.channelName == name) return &u;
    return nullptr;
}

using Values = std::vector<std::pair<QString, int>>;

bool hasValue(const Values& values, const QString& name) {
    return std::any_of(values.begin(), values.end(),
                       [&](const auto& v) { return v.first == name; });
}

int blend(int from, int to, double p) {
    return from + static_cast<int>(std::trunc(static_cast<double>(to - from) * p));
}

Values fadeValues(const Effect& fade, const EffectPtr& prev, const EffectPtr& next, double p) {
    EffectPtr startEffect = fade.fadeFrom ? fade.fadeFrom : prev;
    EffectPtr endEffect = fade.fadeTo ? fade.fadeTo : next;
    Values out;
    if (!startEffect && !endEffect) return out;

    ChannelUpdates startList, endList;
    auto zeroed = [](const ChannelUpdates& l) {
        ChannelUpdates z = l;
        for (auto& u : z)
            u.value = 0;
        return z;
    };
    if (fade.channelUpdates.size() == 1 &&
        fade.channelUpdates[0].channelName == QStringLiteral("all")) {
        if (startEffect) startList = startEffect->channelUpdates;
        if (endEffect) endList = endEffect->channelUpdates;
        if (!startEffect) startList = zeroed(endList);
        if (!endEffect) endList = zeroed(startList);
    } else {
        for (const auto& u : fade.channelUpdates) {
            if (!startEffect)
                startList.emplace_back(u.channelName, 0);
            else if (auto* s = firstNamed(startEffect->channelUpdates, u.channelName))
                startList.push_back(*s);
            if (!endEffect)
                endList.emplace_back(u.channelName, 0);
            else if (auto* e = firstNamed(endEffect->channelUpdates, u.channelName))
                endList.push_back(*e);
        }
    }
    if (endEffect && endEffect->type == QStringLiteral("color"))
        endList = splitColorChannels(endList);
    if (startEffect && startEffect->type == QStringLiteral("color"))
        startList = splitColorChannels(startList);

    if (endEffect)
        for (const auto& s : startList)
            if (auto* e = firstNamed(endList, s.channelName))
                out.emplace_back(s.channelName, blend(s.value, e->value, p));
    if (startEffect)
        for (const auto& e : endList)
            if (auto* s = firstNamed(startList, e.channelName); s && !hasValue(out, e.channelName))
                out.emplace_back(e.channelName, blend(s->value, e.value, p));
    return out;
}

Values animationValues(const Effect& effect, std::int64_t elapsedMs) {
    Values out;
    for (const auto& u : effect.channelUpdates) {
        if (!u.animation) {
            out.emplace_back(u.channelName, u.value);
            continue;
        }
        const auto& a = *u.animation;
        // A loop time of zero has no phase: the channel rests at the curve's start.
        double phase =
            a.loopTime > 0 ? std::fmod(static_cast<double>(elapsedMs) / a.loopTime, 1.0) : 0.0;
        if (phase > 0.5) phase = 1.0 - phase;
        const EZAnimationCurve& curve = a.curve ? *a.curve : KLCurves::linear();
        double uValue = curve.transform(2.0 * phase);
        if (!std::isfinite(uValue)) uValue = 0.0;
        int v = a.minValue + static_cast<int>(std::trunc(uValue * (a.maxValue - a.minValue)));
        if (v < a.minValue) v = a.minValue;
        if (v > a.maxValue) v = a.maxValue;
        out.emplace_back(u.channelName, v);
    }
    return out;
}

} // namespace

ShowRecording buildShowRecording(const ShowData& show, std::int64_t startTimeMs) {
    ShowRecording rec;
    rec.title = show.name;
    rec.fileName = recordingFileName(show.name, show.id);
    rec.initialTime = startTimeMs;
    std::vector<int> table(512, 0);
    const std::int64_t end = show.maxFrameTime();
    rec.totalTime = static_cast<int>(end);
    const auto rows = workingRows(show);

    std::int64_t now = 0;
    std::int64_t step = 0;
    bool first = true;
    while (now <= end) {
        std::vector<RecordingFrameDifference> changes;
        bool moving = false;
        for (const auto& row : rows) {
            std::int64_t start = 0;
            int acting = -1;
            for (std::size_t k = 0; k < row.frames.size(); ++k) {
                const auto& f = row.frames[k];
                const std::int64_t frameEnd = start + f->duration;
                if (start == now) {
                    acting = static_cast<int>(k);
                    moving = moving || isMoving(f->effect);
                    break;
                }
                if (start < now && now < frameEnd) {
                    if (isMoving(f->effect)) {
                        acting = static_cast<int>(k);
                        moving = true;
                    }
                    break;
                }
                start = frameEnd;
            }
            if (acting < 0) continue;
            const auto& frame = row.frames[acting];
            const Effect& effect = *frame->effect;
            // A frame of no length is at its start for its whole (empty) span.
            const double p =
                frame->duration > 0 ? static_cast<double>(now - start) / frame->duration : 0.0;
            Values values;
            if (effect.type == QStringLiteral("fade")) {
                EffectPtr prev = acting > 0 ? row.frames[acting - 1]->effect : nullptr;
                EffectPtr next = acting + 1 < static_cast<int>(row.frames.size())
                                     ? row.frames[acting + 1]->effect
                                     : nullptr;
                values = fadeValues(effect, prev, next, p);
            } else if (effect.type == QStringLiteral("animation")) {
                values = animationValues(effect, now - start);
            } else {
                for (const auto& u : effect.channelUpdates)
                    values.emplace_back(u.channelName, u.value);
            }
            for (const auto& [channel, rawValue] : values) {
                const int value = std::clamp(rawValue, 0, 255);
                for (const auto& fixture : row.fixtures) {
                    if (!fixture) continue;
                    for (int address : fixture->getDMXAddressesOfChannelWithName(channel, false)) {
                        if (address < 1 || address > 512) continue;
                        if (table[address - 1] == value) continue;
                        table[address - 1] = value;
                        changes.push_back({address, value});
                    }
                }
            }
        }

        if (now == end) {
            now = end + 1; // the last turn keeps the previous step
        } else {
            std::int64_t gap = kNoFrameEnd;
            for (const auto& row : rows) {
                std::int64_t running = 0;
                for (const auto& f : row.frames) {
                    running += f->duration;
                    if (running > now) {
                        gap = std::min(gap, running - now);
                        break;
                    }
                }
            }
            step = moving ? std::min(gap, kMovingStep) : gap;
            now += step;
        }

        if (first) {
            rec.startValues = table;
            rec.initialDelay = step;
            first = false;
        } else if (!changes.empty()) {
            RecordingFrame frame;
            frame.fullFrame = changes.size() > 128;
            frame.captureTime = startTimeMs + now;
            frame.fileTime = step;
            frame.differenceCount = static_cast<int>(changes.size());
            frame.values = table;
            frame.differences = std::move(changes);
            rec.frames.push_back(std::move(frame));
        } else if (!rec.frames.empty()) {
            rec.frames.back().fileTime += step;
        }
    }
    rec.frameCount = static_cast<int>(rec.frames.size());
    rec.notes = QStringLiteral("Converted from show - ") + DateTime::now().toIso8601String();
    return rec;
}

QString localDocumentsPath() {
    return recordingDocumentsFolder();
}

QFuture<QString> writeDataToFile(const QByteArray& bytes, const QString& fileName) {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    if (fileName.isEmpty() || fileName.contains('/') || fileName.contains('\\') ||
        fileName.contains(QStringLiteral(".."))) {
        promise->setException(
            std::make_exception_ptr(KLException(QStringLiteral("Invalid file name: ") + fileName)));
        promise->finish();
        return future;
    }
    const QString folder = localDocumentsPath();
    const QString path = folder + "/" + fileName;
    QThreadPool::globalInstance()->start([promise, bytes, folder, path] {
        QDir().mkpath(folder);
        QString why;
        if (!writeFileAtomically(path, bytes, &why)) {
            promise->setException(std::make_exception_ptr(
                KLException(QStringLiteral("Could not write ") + path + ": " + why)));
        } else {
            promise->addResult(path);
        }
        promise->finish();
    });
    return future;
}

QFuture<QString> convertToRecording(const ShowData& show, const RecordingFileEncoder& encoder,
                                    PlaybackFileUploader& uploader, PlaybackFileStore& store) {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> result = promise->future();
    auto* context = new QObject(); // keeps the continuations on this thread
    auto fail = [promise, context](std::exception_ptr e) {
        promise->setException(e);
        promise->finish();
        context->deleteLater();
    };
    ShowRecording recording;
    QByteArray bytes;
    try {
        recording = buildShowRecording(show, DateTime::nowUtc().millisecondsSinceEpoch());
        bytes = encoder.encode(recording);
    } catch (...) {
        fail(std::current_exception());
        return result;
    }
    const QString fileName = recording.fileName;
    ShowPlaybackFileInfo info(fileName);
    info.title = show.name;
    info.recordingLength = recording.totalTime;
    info.frameCount = recording.frameCount;
    info.notes = recording.notes;
    const PlaybackFileSnapshot snapshot = ShowPlaybackFileInfoToSnapshot::toSnapshot(info);

    writeDataToFile(bytes, fileName)
        .then(context,
              [promise, context, fail, fileName, snapshot, &uploader, &store](const QString& path) {
                  uploader.uploadPlaybackFile(path, fileName);
                  store.upsertUserWrite(snapshot)
                      .then(context,
                            [promise, context, fileName](int) {
                                promise->addResult(fileName);
                                promise->finish();
                                context->deleteLater();
                            })
                      .onFailed(context, [fail] { fail(std::current_exception()); });
              })
        .onFailed(context, [fail] { fail(std::current_exception()); });
    return result;
}

} // namespace kl
