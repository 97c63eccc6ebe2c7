#pragma once
// A summary of a whole show in a few hundred bars, straight from its rows, scenes and effects
// (no bake): for evenly spaced moments, how bright the show is (its strongest row) and which
// colour it shows (the brightness-weighted mean of its rows).
//
//   kl::ShowWaveform w = kl::computeShowWaveform(show, QColor("#2196F3"), 768);
//
// The shared waveform view (Views/ShowWaveformView.qml) draws the samples.
//
// Pure; any thread.

#include "Models/Data/show.h"

#include <QColor>
#include <QString>
#include <vector>

namespace kl {

struct ShowWaveformSample {
    double intensity = 0; // 0..1
    QColor color;
    bool operator==(const ShowWaveformSample& o) const {
        return intensity == o.intensity && color == o.color;
    }
    // "ShowWaveformSample(0.502, #ff0000)"
    QString toString() const;
};

struct ShowWaveform {
    std::vector<ShowWaveformSample> samples;
};

ShowWaveform computeShowWaveform(const ShowData& show, const QColor& base, int sampleCount);

} // namespace kl
