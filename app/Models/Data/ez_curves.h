#pragma once
// Named easing curves of channel animations. A curve maps a linear progress t in 0..1 to a
// curved progress; the name is what the "curve" entry of a stored channel animation holds.

#include <QString>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace kl {

// Penner's bounce-out easing: 0 at 0, 1 at 1, with three shrinking bounces on the way.
double bounceOutCurve(double t);

// A function from t in 0..1 to a progress value (usually 0..1, may overshoot).
class Curve {
public:
    virtual ~Curve() = default;
    virtual double transform(double t) const = 0;
};

// sin(t * pi / 2): rises quickly and flattens towards 1.
class SinCurve final : public Curve {
public:
    double transform(double t) const override;
};

// Random flicker: 0 at t == 0, 1 at t == 1, otherwise a fresh uniform value in [0, 1) on every
// call. Seeded once from the clock's wall time in whole milliseconds.
class SpookyCurve final : public Curve {
public:
    SpookyCurve();
    double transform(double t) const override;

private:
    mutable std::mutex _mutex; // the generator may be read from a baking thread
    mutable std::mt19937_64 _random;
};

// Runs another curve flipped: 1 - inner(1 - t).
class FlippedCurve final : public Curve {
public:
    explicit FlippedCurve(std::shared_ptr<const Curve> inner) : _inner(std::move(inner)) {}
    double transform(double t) const override;

private:
    std::shared_ptr<const Curve> _inner;
};

// A named curve. Equality follows the hash of name and curve object (the curve objects of
// KLCurves are made once, so two curves of the same name from the list are equal).
class EZAnimationCurve {
public:
    EZAnimationCurve(QString name, std::shared_ptr<const Curve> curve)
        : name(std::move(name)), curve(std::move(curve)) {}

    QString name;
    std::shared_ptr<const Curve> curve;

    double transform(double t) const { return curve ? curve->transform(t) : t; }

    std::size_t hashCode() const;
    bool operator==(const EZAnimationCurve& o) const { return hashCode() == o.hashCode(); }
    QString toString() const { return QStringLiteral("EZAnimationCurve(") + name + ")"; }
};

struct KLCurves {
    // The selectable curves in picker order: Linear, Bounce In, Ease, Ease In Sin,
    // Ease In Cubic, Sin, Spooky.
    static const std::vector<EZAnimationCurve>& curves();
    // The random curve ("Spooky"), made once on first use.
    static const EZAnimationCurve& spooky();
    // "Linear": the fallback of the readers of stored animations.
    static const EZAnimationCurve& linear();
    // The first curve of the list with this name, or none.
    static std::optional<EZAnimationCurve> named(const QString& name);
};

} // namespace kl
