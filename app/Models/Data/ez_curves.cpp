/*
 * Turns a linear progress in 0..1 into an eased one through small Curve objects, and holds the
 * list from which named curves are picked. Plain formulas are wrapped in FunctionCurve, while the
 * random curve carries its own locked generator. The list is built on first use, and copies of an
 * entry share its curve object, which keeps them equal to it. Both linear() and named() read that
 * list, so its order and its names matter.
 */
#include "Models/Data/ez_curves.h"

#include "Controllers/Helpers/clock.h"

#include <QHashFunctions>
#include <chrono>
#include <cmath>

namespace kl {

// Penner's bounce, out; bounce in is its mirror image.
double bounceOutCurve(double t) {
    // Four parabolas of equal steepness, each shifted to its own centre and raised so that the
    // pieces meet. For t = 0.5 the second applies: t becomes about -0.04545 and the result is
    // 0.765625.
    if (t < 1.0 / 2.75) return 7.5625 * t * t;
    if (t < 2.0 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

namespace {

constexpr double kPi = 3.141592653589793;

double clamp01(double t) {
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

class FunctionCurve final : public Curve {
public:
    using Fn = double (*)(double);
    explicit FunctionCurve(Fn fn) : _fn(fn) {}
    double transform(double t) const override { return _fn(t); }

private:
    Fn _fn;
};

double linearFn(double t) {
    return t;
}

double bounceOut(double t) {
    return bounceOutCurve(t);
}

double bounceInFn(double t) {
    return 1.0 - bounceOut(1.0 - clamp01(t));
}

// CSS "ease": cubic-bezier(0.25, 0.1, 0.25, 1.0), solved for x by bisection (monotonic in x).
double cubicBezierEase(double x) {
    constexpr double x1 = 0.25, y1 = 0.1, x2 = 0.25, y2 = 1.0;
    auto bez = [](double a, double b, double s) {
        const double u = 1.0 - s;
        return 3 * a * u * u * s + 3 * b * u * s * s + s * s * s;
    };
    x = clamp01(x);
    if (x == 0.0 || x == 1.0) return x;
    // The wanted s stays between lo and hi. The search ends once x is matched within 1e-9, or
    // after 60 halvings at the latest.
    double lo = 0.0, hi = 1.0, s = x;
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        const double v = bez(x1, x2, s);
        if (std::abs(v - x) < 1e-9) break;
        if (v < x)
            lo = s;
        else
            hi = s;
    }
    return bez(y1, y2, s);
}

double easeInSineFn(double t) {
    return 1.0 - std::cos(t * kPi / 2.0);
}
double easeInCubicFn(double t) {
    return t * t * t;
}

std::shared_ptr<const Curve> fn(FunctionCurve::Fn f) {
    return std::make_shared<FunctionCurve>(f);
}

} // namespace

double SinCurve::transform(double t) const {
    return std::sin(t * kPi / 2.0);
}

SpookyCurve::SpookyCurve() {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(clock().now().time_since_epoch());
    _random.seed(static_cast<std::uint64_t>(ms.count()));
}

double SpookyCurve::transform(double t) const {
    if (t == 0.0) return 0.0;
    if (t == 1.0) return 1.0;
    // Drawing a number changes the generator even in this const method, so concurrent callers must
    // take turns.
    std::lock_guard lock(_mutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(_random);
}

double FlippedCurve::transform(double t) const {
    // Without an inner curve the result is t itself: for 0.3, 1 - (1 - 0.3) = 0.3.
    return 1.0 - (_inner ? _inner->transform(1.0 - t) : 1.0 - t);
}

std::size_t EZAnimationCurve::hashCode() const {
    // The object's address is part of the hash, so the value holds for this process only and must
    // not be stored.
    return qHashMulti(0, name, reinterpret_cast<quintptr>(curve.get()));
}

const EZAnimationCurve& KLCurves::spooky() {
    static const EZAnimationCurve c(QStringLiteral("Spooky"), std::make_shared<SpookyCurve>());
    return c;
}

const std::vector<EZAnimationCurve>& KLCurves::curves() {
    // Linear must stay first, because linear() returns the front entry.
    static const std::vector<EZAnimationCurve> list = {
        {QStringLiteral("Linear"), fn(linearFn)},
        {QStringLiteral("Bounce In"), fn(bounceInFn)},
        {QStringLiteral("Ease"), fn(cubicBezierEase)},
        {QStringLiteral("Ease In Sin"), fn(easeInSineFn)},
        {QStringLiteral("Ease In Cubic"), fn(easeInCubicFn)},
        {QStringLiteral("Sin"), std::make_shared<SinCurve>()},
        spooky(),
    };
    return list;
}

const EZAnimationCurve& KLCurves::linear() {
    return curves().front();
}

std::optional<EZAnimationCurve> KLCurves::named(const QString& name) {
    for (const auto& c : curves())
        if (c.name == name) return c;
    return std::nullopt;
}

} // namespace kl
