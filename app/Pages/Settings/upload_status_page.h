#pragma once
// UploadStatusPageState: the state of the upload status page (UploadStatusPage.qml draws it,
// also as the admin page's "Upload" tab). It follows the shared outbox upload (so an upload
// started elsewhere shows here too), starts one by hand ("Upload All"), summarises the run it
// started, and lists the dead letters (rows that failed 5 times) with "Reset & Retry", which
// puts them back in line for the next upload.
//
//   UploadStatusPageState page(defaultUploadStatusServices(container));
//   page.startUpload();
//
// UI thread only.

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/future_guard.h"
#include "Providers/sync/mutation_upload_provider.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kl {

class ProviderContainer;

struct UploadStatusServices {
    QPointer<MutationUploadNotifier> upload;
    // The snack bar (the application's toast, for 4 s).
    std::function<void(const QString&)> showMessage;
};
UploadStatusServices defaultUploadStatusServices(ProviderContainer& container);

class UploadStatusPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool summaryVisible READ summaryVisible NOTIFY changed)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY changed)
    Q_PROPERTY(QStringList errors READ errors NOTIFY changed)
    Q_PROPERTY(bool deadLettersVisible READ deadLettersVisible NOTIFY changed)
    Q_PROPERTY(QString deadLetterTitle READ deadLetterTitle NOTIFY changed)
    Q_PROPERTY(QVariantList deadLetters READ deadLetters NOTIFY changed)
public:
    explicit UploadStatusPageState(UploadStatusServices services, QObject* parent = nullptr);

    // The entity rows, in display order: {type, label}.
    static const std::vector<std::pair<QString, QString>>& entityTable();

    bool running() const { return _s.upload && _s.upload->running(); }
    QString buttonText() const {
        return running() ? QStringLiteral("Uploading...") : QStringLiteral("Upload All");
    }
    QString progressText() const;
    double progress() const;
    // {type, label, status ("none", "running", "done", "warning"), text}
    QVariantList rows() const;
    bool summaryVisible() const { return _result && !running(); }
    // {label, count, kind ("ok", "failed", "skipped", "deferred")}
    QVariantList summaryRows() const;
    QStringList errors() const { return _result && !running() ? _result->errors : QStringList(); }
    bool deadLettersVisible() const;
    QString deadLetterTitle() const;
    // {what (type/operation), id, attempts, error}
    QVariantList deadLetters() const;

    Q_INVOKABLE void startUpload();
    // The header's back arrow.
    Q_INVOKABLE void back() {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    }
    Q_INVOKABLE void resetDeadLetters();

signals:
    void changed();

private:
    UploadStatusServices _s;
    std::optional<MutationUploadResult> _result;
    FutureGuard _guard; // last: pending continuations go first
};

} // namespace kl
