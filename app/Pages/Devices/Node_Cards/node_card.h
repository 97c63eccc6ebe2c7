#pragma once
// NodeCardState: the C++ side of one node configuration card (the card frame's state). It
// follows the registry entry of its MAC (and port, for a port card) and publishes what the
// generic card QML (ConfigurationCard.qml) draws: title, description, option buttons, entry
// fields, report rows, extra buttons, a status line, the number pad and a confirmation. Each
// concrete card fills these in refresh() and acts in its handlers. UI thread only.
//
// The two ways a card sends (both check first that the packet can go out at all: the node is
// in the registry, the engine runs and there is a route, its IP or a connected link; when not,
// the card says why and sends nothing):
//  - confirmedSend: the packet goes to the node up to N times until the node itself answers
//    with a reply that shows the requested value (a reply from another address, or one that
//    still shows the old value, never confirms); loading, then success or failure dialog.
//  - sendImmediate: one packet, nothing awaited; the card follows the node's next reply.
//    Its outcome is in the return value; a failure also lands in the status line.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/artnet/artnet_datagram.h"
#include "Pages/Devices/Node_Cards/node_card_registry.h"
#include "Providers/network/node_command.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kl {

class NodeByMacNotifier;

// The shared failure message of the Art-Net cards.
QString sharedFailMessage();

class NodeCardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool hasSave READ hasSave NOTIFY changed)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool radioOptions READ radioOptions NOTIFY changed)
    Q_PROPERTY(QString lead READ lead NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    // How many option buttons each row holds, equally wide (empty: the buttons flow).
    Q_PROPERTY(QVariantList optionRows READ optionRows NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString statusAccent READ statusAccent NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Sliders: their shape ({label, min, max, steps, value}) changes only with the card's
    // mode, so a drag keeps its slider; value labels, colours and the reset buttons' look
    // follow every move.
    Q_PROPERTY(QVariantList sliders READ sliders NOTIFY slidersChanged)
    Q_PROPERTY(QStringList sliderLabels READ sliderLabels NOTIFY changed)
    Q_PROPERTY(QStringList sliderColors READ sliderColors NOTIFY changed)
    Q_PROPERTY(QVariantList sliderResetActive READ sliderResetActive NOTIFY changed)
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantMap numberPad READ numberPad NOTIFY changed)
    Q_PROPERTY(QVariantMap confirmation READ confirmation NOTIFY changed)
public:
    NodeCardState(QString kind, NodeCardServices services, Mac mac, int port, QObject* parent);
    ~NodeCardState() override;

    QString kind() const { return _kind; }
    const Mac& mac() const { return _mac; }
    int port() const { return _port; }
    bool shown() const { return _shown; }
    QString title() const { return _title; }
    QString description() const { return _description; }
    bool hasSave() const { return _hasSave; }
    bool isEditing() const { return _isEditing; }
    bool canEdit() const { return _canEdit; }
    bool radioOptions() const { return _radio; }
    QString lead() const { return _lead; }
    QVariantList options() const { return _options; }
    QVariantList optionRows() const { return _optionRows; }
    QString statusLine() const { return _statusLine; }
    QString statusAccent() const { return _statusAccent; }
    QVariantList fields() const;
    QVariantList rows() const { return _rows; }
    QVariantList sliders() const { return _shownSliders; }
    QStringList sliderLabels() const { return _sliderLabels; }
    QStringList sliderColors() const { return _sliderColors; }
    QVariantList sliderResetActive() const { return _sliderResetActive; }
    QVariantList actions() const { return _actions; }
    QString message() const { return _message; }
    QVariantMap numberPad() const { return _numberPad; }
    QVariantMap confirmation() const { return _confirmation; }

    // What the QML calls.
    Q_INVOKABLE void save();
    Q_INVOKABLE void saveLongPress();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void trigger(int index);
    // Also the door through which tests write a read-only (number) entry.
    Q_INVOKABLE void setFieldText(int index, const QString& text);
    Q_INVOKABLE void fieldTapped(int index);
    Q_INVOKABLE void fieldSubmitted(int index);
    // The entry got the keyboard focus (the edit button's scheme of the text cards).
    Q_INVOKABLE void fieldFocused(int index);
    // The eye button of an entry that has one.
    Q_INVOKABLE void toggleSecret(int index);
    Q_INVOKABLE void applyNumber(const QString& text);
    Q_INVOKABLE void closeNumberPad();
    Q_INVOKABLE void confirmAccept();
    Q_INVOKABLE void sliderMoved(int index, double position);
    Q_INVOKABLE void sliderReleased(int index);
    Q_INVOKABLE void sliderReset(int index);
    Q_INVOKABLE void confirmCancel();

    // The registry entry of the MAC as it is now, or none.
    const std::optional<ArtnetNodeState>& node() const;
    // Field texts and messages, for tests and diagnostics.
    QString fieldText(int index) const;
    QString fieldError(int index) const;

    // Builds the view from the node again (called on every registry change).
    void rebuild();

signals:
    void changed();
    // Only when the entries differ from what QML shows (typing does not rebuild them, so an
    // entry keeps its focus).
    void fieldsChanged();
    void slidersChanged();

protected:
    struct Field {
        QString label;
        QString text;
        QString error;
        bool enabled = true;
        bool readOnly = false; // number entries: tapping opens the number pad
        bool secret = false;
        bool reveal = false; // an eye button at the entry's end shows or hides a secret
    };
    struct ConfirmedRequest {
        QByteArray packet;
        int opcode = 0x2100;
        bool expectMac = true; // an ArtPollReply answer must carry the card's MAC
        QString loadingTitle;
        QString loadingMessage;
        QString successTitle;
        QString successMessage;
        QString failTitle;
        QString failMessage;
        int resendCount = 13;
        Micros resendFrequency = std::chrono::milliseconds(300);
        // Whether an answer shows what was asked (request bytes, answer bytes).
        std::function<bool(const QByteArray&, const QByteArray&)> shows;
        std::function<void(const ArtnetDatagram&)> onSuccess;
    };
    // A setting the node takes in an ArtCommand and confirms with an ArtCommand of its own;
    // asked again every 13 s while no answer has come.
    static ConfirmedRequest artCommandRequest(QByteArray packet, QString loadingTitle,
                                              int resendCount = 1);

    // ---- for the concrete cards ----
    virtual void refresh() = 0;
    virtual void onSave() {}
    virtual void onSaveLongPress() {}
    virtual void onEdit() {}
    virtual void onChoose(int) {}
    virtual void onTrigger(int) {}
    virtual void onFieldTapped(int) {}
    virtual void onFieldSubmitted(int) {}
    virtual void onFieldFocused(int) {}
    virtual void onNumberApplied(long long) {}
    virtual void onShown() {} // the first build that finds the node
    virtual void onSliderMoved(int, double) {}
    virtual void onSliderReleased(int) {}
    virtual void onSliderReset(int) {}

    // Why a packet cannot go to the node now, or empty when it can.
    QString routeProblem() const;
    // False (and the reason shown) when nothing was sent.
    bool confirmedSend(ConfirmedRequest request);
    NodeCommandResult sendImmediate(const QByteArray& bytes, const QString& description,
                                    int count = 1, std::optional<QHostAddress> ip = std::nullopt);
    static QString describe(NodeCommandResult result);
    void askFirst(const QString& title, const QString& text, const QString& actionLabel,
                  std::function<void()> action);
    void openNumberPad(const QString& name, long long start, long long min, long long max);
    void setMessage(const QString& text);
    // The sliders' values changed other than by a drag: the next build hands them to QML.
    void resetSliders() { _slidersStale = true; }

    const NodeCardServices& services() const { return _services; }
    // "Port N" on a node of two or more ports, else empty.
    QString portLabel() const;

    bool _shown = false;
    QString _title;
    QString _description;
    bool _hasSave = false;
    bool _isEditing = true;
    bool _canEdit = false;
    bool _radio = false;
    QString _lead; // a line above the option buttons
    QVariantList _options;
    QVariantList _optionRows;
    QString _statusLine;
    QString _statusAccent;
    std::vector<Field> _fields;
    QVariantList _rows;
    QVariantList _actions;
    QVariantList _sliders; // {label, min, max, steps, value}
    QStringList _sliderLabels;
    QStringList _sliderColors;
    QVariantList _sliderResetActive;

    static QVariantMap option(const QString& label, bool active, const QString& tooltip = {});
    static QVariantMap actionButton(const QString& label, bool accent = false,
                                    const QString& tooltip = {});
    static QVariantMap row(const QString& label, const QString& value);

private:
    QString _kind;
    NodeCardServices _services;
    Mac _mac;
    int _port;
    std::shared_ptr<NodeByMacNotifier> _node;
    bool _seen = false;
    QString _message;
    QVariantMap _numberPad;
    QVariantMap _confirmation;
    std::function<void()> _confirmAction;
    QVariantList _shownFields;
    QVariantList _shownSliders;
    QVariantList _sliderShape;
    bool _slidersStale = false;
    FutureGuard _guard;
};

} // namespace kl
