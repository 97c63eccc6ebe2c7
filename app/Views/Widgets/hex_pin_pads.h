#pragma once
// The hex colour and PIN entry sheets, companions of the number pad. Their state holders keep
// the typed text and the key rules; the QML views HexPadBottomDrawer.qml and
// PINPadBottomDrawer.qml lay them out. Neither takes hardware keys or sends previews.
//
//   kl::showHexPad(item, {[](const QString& hex) { ... }, "FF8800"});
//   kl::showPinPad(item, {[](int pin) { ... }, "Enter the new PIN"});

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>

namespace kl {

struct HexPadBottomDrawer {
    std::function<void(const QString&)> onApply;
    QString value;                                  // six upper-case hex digits
    QString title = QStringLiteral("Set Hex Code"); // the sheet shows this fixed title
    QString applyLabel = QStringLiteral("APPLY");   // the sheet shows this fixed label
};

class HexPadBottomDrawerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString displayText READ displayText NOTIFY changed)
    Q_PROPERTY(bool untouched READ untouched NOTIFY changed)
    Q_PROPERTY(bool canType READ canType NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString applyLabel READ applyLabel CONSTANT)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
public:
    explicit HexPadBottomDrawerState(HexPadBottomDrawer config, QObject* parent = nullptr);

    QString text() const { return _text; }
    // "#" and the text, or nothing for an empty text.
    QString displayText() const { return _text.isEmpty() ? QString() : "#" + _text; }
    bool untouched() const { return _untouched; }
    bool canType() const { return _text.size() < 6; }
    bool canDelete() const { return !_text.isEmpty(); }
    QString title() const { return QStringLiteral("Set Hex Code"); }
    QString applyLabel() const { return QStringLiteral("APPLY"); }
    QColor accentColor() const;

    // The six-digit form of a typed text: three digits doubled (F80 -> FF8800), else filled
    // up with "0" on the right.
    static QString expand(const QString& text);

    Q_INVOKABLE void calcButton(const QString& character);
    Q_INVOKABLE void deleteButton();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void dismiss() { emit closeRequested(); }

signals:
    void changed();
    void closeRequested();

private:
    HexPadBottomDrawer _config;
    QString _text;
    bool _untouched = true;
};

struct PINPadBottomDrawer {
    std::function<void(int)> onEnter;
    QString title;
    int digitCount = 4;                           // the sheet works with exactly 4 digits
    QString enterLabel = QStringLiteral("ENTER"); // the sheet shows the fixed label "ENTER"
};

class PINPadBottomDrawerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool canType READ canType NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(bool canEnter READ canEnter NOTIFY changed)
    Q_PROPERTY(QVariantList bubbles READ bubbles NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
public:
    static constexpr int kDigits = 4;
    explicit PINPadBottomDrawerState(PINPadBottomDrawer config, QObject* parent = nullptr);

    QString title() const { return _config.title; }
    int count() const { return static_cast<int>(_digits.size()); }
    bool canType() const { return count() < kDigits; }
    bool canDelete() const { return count() >= 1; }
    bool canEnter() const { return count() == kDigits; }
    // Whether each of the four circles is filled.
    QVariantList bubbles() const;
    QColor accentColor() const;
    // The digits typed (for tests; the view never shows them).
    QString digits() const { return _digits; }

    Q_INVOKABLE void calcButton(int digit);
    Q_INVOKABLE void deleteButton();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void enter();
    Q_INVOKABLE void dismiss() { emit closeRequested(); }

signals:
    void changed();
    void closeRequested();
    // A medium haptic tap where the platform has one (desktops have none).
    void hapticTap();

private:
    PINPadBottomDrawer _config;
    QString _digits;
};

QFuture<QVariant> showHexPad(QObject* context, HexPadBottomDrawer pad);
QFuture<QVariant> showPinPad(QObject* context, PINPadBottomDrawer pad);

} // namespace kl
