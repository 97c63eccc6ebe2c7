#pragma once
// The sign-in page's state (AuthorizationPage.qml draws it). A user signs in with e-mail and
// password or creates an account, agrees to the terms, can ask for a password-reset mail and
// open the terms and privacy pages. After a sign-in the state waits until the server holds
// the user's record (asking the user API to create it), starts the legacy data layer,
// refreshes the GraphQL client, offers the one-time migration and replaces the page with
// "home". Every outside call is a service, so tests drive the flows with fakes or with the
// real controller. UI thread only.
//
// Errors end in the "Uh oh!" dialog (dialogVisible, dialogText) with busy off; the state
// never leaves the spinner on: a failure inside the verification and giving up on the
// server's record both say so.

#include "Controllers/Firebase/firebase_platform.h"
#include "Controllers/Helpers/app_helpers.h"
#include "Controllers/Helpers/clock.h"
#include "Models/Data/user.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace kl {

struct AuthorizationServices {
    using OnError = std::function<void(std::exception_ptr)>;
    std::function<QFuture<std::optional<AuthUser>>(const QString&, const QString&, OnError)>
        emailSignIn;
    std::function<QFuture<std::optional<AuthUser>>(const QString&, const QString&, OnError)>
        emailSignUp;
    // Calls sent once the mail went out, or onError.
    std::function<void(const QString& email, std::function<void()> sent, OnError onError)>
        resetPassword;
    std::function<QFuture<bool>()> checkClaims;
    std::function<QFuture<void>()> initLegacyData;
    std::function<QFuture<std::optional<BasicUserData>>(const QString& uid)> getMyUserData;
    std::function<QFuture<void>()> createUserData;
    std::function<QFuture<void>()> refreshGraphqlClient;
    std::function<QFuture<bool>()> migrationCheckIfNeeded;
    std::function<QFuture<void>()> showMigrationModal;
    std::function<void(const QString& key, const QVariant& value)> setPreference;
    std::function<bool(const QUrl&)> canLaunchUrl;
    std::function<void(const QUrl&)> launchUrl;
    std::function<void(const QString& text, const ToastOptions& options)> toast;
    std::function<void(const QString& routeName)> replaceWith;
    QString websiteUrl;
};

class AuthorizationPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signUpMode READ signUpMode NOTIFY modeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY termsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(
        QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY errorsChanged)
    Q_PROPERTY(QString forgotText READ forgotText NOTIFY resetChanged)
    Q_PROPERTY(bool resetDialogOpen READ resetDialogOpen NOTIFY resetChanged)
    Q_PROPERTY(QString resetEmail READ resetEmail WRITE setResetEmail NOTIFY resetChanged)
    Q_PROPERTY(QString resetEmailError READ resetEmailError NOTIFY resetChanged)
    Q_PROPERTY(bool dialogVisible READ dialogVisible NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle CONSTANT)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY dialogChanged)
public:
    // Verification: the server's record is looked for at most this many times plus one.
    static constexpr int maxRecordRetries = 10;
    static constexpr Millis recordRetryWait{1000};

    static inline const QString termsToast =
        QStringLiteral("You must agree to the terms & conditions.");
    static inline const QString resetToast = QStringLiteral(
        "Password reset email sent. If you don't see it right away, be sure to check your junk "
        "mail.");
    static inline const QString launchToast = QStringLiteral(
        "Could not launch a web pop-up. Please check that you are connected to the internet.");
    static inline const QString recordGiveUpText = QStringLiteral(
        "We could not set up your account on the server yet. Please try again in a moment.");

    explicit AuthorizationPageState(AuthorizationServices services, QObject* parent = nullptr);
    // The services of the running application (QML makes the page's state this way).
    explicit AuthorizationPageState(QObject* parent = nullptr);
    ~AuthorizationPageState() override;

    bool signUpMode() const { return _signUp; }
    bool busy() const { return _busy; }
    bool termsAccepted() const { return _terms; }
    void setTermsAccepted(bool v);
    QString email() const { return _email; }
    void setEmail(const QString& v);
    QString password() const { return _password; }
    void setPassword(const QString& v);
    QString confirmPassword() const { return _confirm; }
    void setConfirmPassword(const QString& v);
    QString emailError() const { return _emailError; }
    QString passwordError() const { return _passwordError; }
    QString confirmError() const { return _confirmError; }
    QString forgotText() const;
    bool resetDialogOpen() const { return _resetOpen; }
    QString resetEmail() const { return _resetEmail; }
    void setResetEmail(const QString& v);
    QString resetEmailError() const { return _resetEmailError; }
    bool dialogVisible() const { return _dialogVisible; }
    QString dialogTitle() const { return QStringLiteral("Uh oh!"); }
    QString dialogText() const { return _dialogText; }

    // The mode switch: a tap on the label of the current mode does nothing.
    Q_INVOKABLE void tapLogin();
    Q_INVOKABLE void tapSignUp();
    Q_INVOKABLE void toggleTerms() { setTermsAccepted(!_terms); }
    Q_INVOKABLE void submit();
    Q_INVOKABLE void openResetDialog();
    Q_INVOKABLE void cancelReset();
    Q_INVOKABLE void submitReset();
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();
    // The e-mail field's filter: whitespace that touches a word never enters the text.
    Q_INVOKABLE static QString filterEmail(const QString& text);

    // The message for an error, as the dialog shows it.
    static QString friendlyAuthMessage(std::exception_ptr error);
    void setMounted(bool mounted) { _mounted = mounted; }

signals:
    void modeChanged();
    void busyChanged();
    void termsChanged();
    void fieldsChanged();
    void errorsChanged();
    void resetChanged();
    void dialogChanged();
    void finished(const QString& routeName);

private:
    void setBusy(bool b);
    bool validateForm();
    void onErrorCallback(std::exception_ptr error);
    void showDialog(const QString& text);
    void afterSignIn(QFuture<std::optional<AuthUser>> result);
    void verifyLogin(std::optional<AuthUser> user, int retry);
    void afterClaims(AuthUser user, int retry);
    void afterRecordLookup(AuthUser user, int retry, bool found);
    void afterRefresh();
    void afterMigration();
    void verificationFailed(std::exception_ptr error);
    void launch(const char* path);

    AuthorizationServices _s;
    bool _signUp = false;
    bool _busy = false;
    bool _terms = true;
    bool _resetRequested = false;
    bool _resetOpen = false;
    bool _dialogVisible = false;
    bool _mounted = true;
    QString _email, _password, _confirm;
    QString _emailError, _passwordError, _confirmError;
    QString _resetEmail, _resetEmailError;
    QString _dialogText;
    Timer _retryWait;
};

AuthorizationServices defaultAuthorizationServices();

} // namespace kl
