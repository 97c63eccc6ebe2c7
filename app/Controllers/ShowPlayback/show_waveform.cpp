/*
 * Turns the rows of a show into a fixed number of brightness and colour samples. Each row is first
 * flattened into back-to-back segments on a millisecond axis, then evenly spaced moments are
 * walked once, looking up the segment active in each row. That segment's effect is reduced to an
 * intensity and an optional colour from its channel values alone, and the rows are merged: the
 * highest intensity wins, while colours are averaged by intensity. No state outlives a call.
 */
#include "Controllers/ShowPlayback/show_waveform.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kl {
namespace {

struct Segment {
    double startMs;
    double endMs;
    EffectPtr effect;
};

struct EffectSample {
    double intensity = 0;
    std::optional<QColor> color;
};

// Start times come from the running sum of durations in layout order, not from a stored time. A
// sequence is replaced by its items and its frame's own duration is not used: items of 500 and 300
// ms followed by a 1000 ms frame give 0-500, 500-800 and 800-1800. Whatever is skipped does not
// advance the cursor, so the next segment starts where the last one ended.
std::vector<Segment> flattenRow(const TimelineRowData& row) {
    auto frames = row.frames;
    std::stable_sort(frames.begin(), frames.end(), [](const FramePtr& a, const FramePtr& b) {
        return a->layoutIndex < b->layoutIndex;
    });
    std::vector<Segment> out;
    double cursor = 0;
    for (const auto& f : frames) {
        if (!f) continue;
        const auto& e = f->effect;
        if (e && e->type == QStringLiteral("sequence") && e->sequenceList) {
            for (const auto& item : *e->sequenceList) {
                if (!item || item->duration < 1) continue;
                out.push_back({cursor, cursor + item->duration, item});
                cursor += item->duration;
            }
        } else if (!f->isPlaceholder && f->duration > 0) {
            out.push_back({cursor, cursor + f->duration, e});
            cursor += f->duration;
        }
    }
    return out;
}

// Colour channels add up, while for dimmer, hue, brightness and saturation the last update wins.
// Names outside the list are ignored.
EffectSample sampleStatic(const EffectPtr& e) {
    if (!e || e->channelUpdates.empty()) return {};
    double r = 0, g = 0, b = 0;
    bool rgb = false;
    std::optional<double> dimmer, hue, brightness, saturation;
    for (const auto& u : e->channelUpdates) {
        const double v =
            u.animation ? (u.animation->minValue + u.animation->maxValue) / 2.0 : double(u.value);
        const QString n = u.channelName.trimmed().toLower();
        if (n == "red")
            r += v, rgb = true;
        else if (n == "green")
            g += v, rgb = true;
        else if (n == "blue")
            b += v, rgb = true;
        else if (n == "white")
            r += v, g += v, b += v, rgb = true;
        else if (n == "amber")
            r += v, g += 0.75 * v, rgb = true;
        else if (n == "lime")
            r += 0.75 * v, g += v, rgb = true;
        else if (n == "cyan")
            g += v, b += v, rgb = true;
        else if (n == "dimmer" || n == "intensity")
            dimmer = v;
        else if (n == "color")
            hue = v;
        else if (n == "brightness")
            brightness = v;
        else if (n == "saturation")
            saturation = v;
    }
    std::optional<QColor> color;
    if (rgb) {
        // Sums can pass 255, as with red 200 plus white 100, so they are clamped before becoming a
        // colour.
        auto c = [](double x) { return int(std::lround(std::clamp(x, 0.0, 255.0))); };
        color = QColor(c(r), c(g), c(b));
    } else if (hue) {
        // The outer fmod folds 360 back to 0, keeping the hue below a full turn.
        const double h = std::fmod(std::clamp(*hue, 0.0, 360.0), 360.0);
        const double s = std::clamp(saturation.value_or(100) / 100.0, 0.0, 1.0);
        const double l = std::clamp(brightness.value_or(50) / 100.0, 0.0, 1.0);
        color = QColor::fromHslF(float(h / 360.0), float(s), float(l)).toRgb();
    }
    // The brightest component of the colour sets the base, which already includes brightness when
    // the colour came from a hue. A lone dimmer counts as full light scaled by its level, and with
    // none of these the effect is dark.
    double base = 0;
    if (color)
        base = std::clamp(std::max({color->redF(), color->greenF(), color->blueF()}), 0.0f, 1.0f);
    else if (brightness)
        base = std::clamp(*brightness / 100.0, 0.0, 1.0);
    else if (dimmer)
        base = 1;
    else
        return {};
    const double factor = dimmer ? std::clamp(*dimmer / 255.0, 0.0, 1.0) : 1.0;
    return {std::clamp(base * factor, 0.0, 1.0), color};
}

// A fade blends its two ends linearly at progress p; an end that is not set is taken from the
// effect itself. If only one end has a colour, that colour holds for the whole fade and only the
// intensity moves.
EffectSample sampleEffect(const EffectPtr& e, double p) {
    if (e && e->type == QStringLiteral("fade") && (e->fadeFrom || e->fadeTo)) {
        const EffectSample a = sampleStatic(e->fadeFrom ? e->fadeFrom : e);
        const EffectSample b = sampleStatic(e->fadeTo ? e->fadeTo : e);
        const double q = std::clamp(p, 0.0, 1.0);
        EffectSample out;
        out.intensity = std::clamp(a.intensity + (b.intensity - a.intensity) * q, 0.0, 1.0);
        if (a.color && b.color) {
            auto mix = [q](float x, float y) { return float(x + (y - x) * q); };
            out.color = QColor::fromRgbF(
                mix(a.color->redF(), b.color->redF()), mix(a.color->greenF(), b.color->greenF()),
                mix(a.color->blueF(), b.color->blueF()), mix(a.color->alphaF(), b.color->alphaF()));
        } else {
            out.color = b.color ? b.color : a.color;
        }
        return out;
    }
    return sampleStatic(e);
}

} // namespace

QString ShowWaveformSample::toString() const {
    return QStringLiteral("ShowWaveformSample(%1, %2)")
        .arg(intensity, 0, 'f', 3)
        .arg(color.name(QColor::HexArgb));
}

ShowWaveform computeShowWaveform(const ShowData& show, const QColor& base, int sampleCount) {
    const int n = std::clamp(sampleCount, 200, 1500);
    const int length = show.maxFrameTime();
    ShowWaveform out;
    if (length < 1) return out;
    std::vector<std::vector<Segment>> rows;
    for (const auto& r : show.timelineRows)
        if (r)
            if (auto segs = flattenRow(*r); !segs.empty()) rows.push_back(std::move(segs));
    out.samples.reserve(std::size_t(n));
    if (rows.empty()) {
        out.samples.assign(std::size_t(n), ShowWaveformSample{0, base});
        return out;
    }
    std::vector<std::size_t> cursor(rows.size(), 0);
    for (int i = 0; i < n; ++i) {
        // Samples sit in the middle of their slots: 1000 ms in 200 samples gives 2.5, 7.5 and so
        // on to 997.5.
        const double t = (i + 0.5) * length / n;
        double intensity = 0, weight = 0, sr = 0, sg = 0, sb = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            auto& c = cursor[k];
            const auto& segs = rows[k];
            // Because t only grows, each row's cursor never has to go back. A segment excludes its
            // end, so a moment exactly on a boundary belongs to the next one.
            while (c < segs.size() && segs[c].endMs <= t)
                ++c;
            if (c >= segs.size() || t < segs[c].startMs) continue;
            const auto& s = segs[c];
            const double span = s.endMs - s.startMs;
            const double p = span < 1 ? 0 : (t - s.startMs) / span;
            const EffectSample e = sampleEffect(s.effect, p);
            intensity = std::max(intensity, e.intensity);
            // A dark row must not tint the result, and a row without a colour still counts towards
            // the intensity above.
            if (e.color && e.intensity > 0) {
                weight += e.intensity;
                sr += e.color->redF() * 255 * e.intensity;
                sg += e.color->greenF() * 255 * e.intensity;
                sb += e.color->blueF() * 255 * e.intensity;
            }
        }
        QColor color = base;
        // Full red with half-bright blue gives a weight of 1.5, hence red 255 / 1.5 = 170 and blue
        // 127.5 / 1.5 = 85. At zero weight the base colour stays and the division is avoided.
        if (weight > 0) {
            auto c = [weight](double x) {
                return int(std::clamp<long>(std::lround(x / weight), 0, 255));
            };
            color = QColor(c(sr), c(sg), c(sb));
        }
        out.samples.push_back({std::clamp(intensity, 0.0, 1.0), color});
    }
    return out;
}

} // namespace kl
