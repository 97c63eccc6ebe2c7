/*
 * Runs the sign-in page: it holds the form's fields and errors, sends the sign-in, sign-up or
 * password reset to the services it was given, and takes a signed-in user through to the home
 * page. After a successful sign-in, control passes from verifyLogin through afterClaims,
 * afterRecordLookup and afterRefresh to afterMigration, with a loop back to verifyLogin while the
 * user's server record is not found. The busy flag is set for that whole chain and blocks a second
 * submit and a change of mode, so a path that ends the chain on a live page has to clear it.
 * Callbacks hold the page through a QPointer, because it may be destroyed while a request is still
 * running.
 */
#include "Pages/Authorization/authorization_page.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Validators/validators.h"
#include "Models/Data/kl_exception.h"
#include "Pages/Root/kelvora_app.h"
#include "Providers/graphql_client_provider.h"
#include "Views/Decorations/kl_colors.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace kl {

namespace {
// friendlyAuthMessage recognises this text by its "Portal User" part, so the two must be changed
// together.
const QString kWrongPasswordText = QStringLiteral("Portal User - Wrong Password");

// A text handed to the error callback in place of an exception.
struct AuthTextError : std::runtime_error {
    explicit AuthTextError(const QString& t) : std::runtime_error(t.toStdString()), text(t) {}
    QString text;
};

// Rethrowing is the way to see the type behind an exception_ptr, which must not be null. The
// condition may arrive as an error code or just as words in the message, so both are looked at.
bool isAccountInUse(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const PlatformError& p) {
        return p.code == QLatin1String("email-already-in-use") ||
               p.message.contains(QLatin1String("email address is already in use"));
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what()).contains(
            QLatin1String("email address is already in use"));
    } catch (...) {
        return false;
    }
}
} // namespace

AuthorizationPageState::AuthorizationPageState(AuthorizationServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

AuthorizationPageState::AuthorizationPageState(QObject* parent)
    : AuthorizationPageState(defaultAuthorizationServices(), parent) {}

AuthorizationPageState::~AuthorizationPageState() = default;

// ---- fields ----

void AuthorizationPageState::setTermsAccepted(bool v) {
    if (v == _terms) return;
    _terms = v;
    emit termsChanged();
}

void AuthorizationPageState::setEmail(const QString& v) {
    const QString f = filterEmail(v);
    // The comparison is made after filtering, so typing a blank that the filter removes emits
    // nothing.
    if (f == _email) return;
    _email = f;
    emit fieldsChanged();
}

void AuthorizationPageState::setPassword(const QString& v) {
    if (v == _password) return;
    _password = v;
    emit fieldsChanged();
}

void AuthorizationPageState::setConfirmPassword(const QString& v) {
    if (v == _confirm) return;
    _confirm = v;
    emit fieldsChanged();
}

void AuthorizationPageState::setResetEmail(const QString& v) {
    const QString f = filterEmail(v);
    if (f == _resetEmail) return;
    _resetEmail = f;
    emit resetChanged();
}

QString AuthorizationPageState::filterEmail(const QString& text) {
    // Blanks go when they touch a word character on either side: "a @ b" becomes "a@b". Blanks
    // with punctuation on both sides stay and are left to the validator.
    static const QRegularExpression touching(QStringLiteral("(?<=\\w)\\s+|\\s+(?=\\w)"));
    QString out = text;
    return out.replace(touching, QString());
}

QString AuthorizationPageState::forgotText() const {
    return _resetRequested ? QStringLiteral("Check your email")
                           : QStringLiteral("Forgot Password?");
}

void AuthorizationPageState::tapLogin() {
    // The mode must not change during a request: afterMigration still reads _signUp at the end of
    // the chain to decide which preferences to store.
    if (!_signUp || _busy) return;
    // The confirmation belongs to sign-up; clearing it here keeps an old entry from reappearing
    // when the user switches back.
    setConfirmPassword(QString());
    _confirmError.clear();
    _signUp = false;
    emit errorsChanged();
    emit modeChanged();
}

void AuthorizationPageState::tapSignUp() {
    if (_signUp || _busy) return;
    _signUp = true;
    emit modeChanged();
}

void AuthorizationPageState::setBusy(bool b) {
    if (b == _busy) return;
    _busy = b;
    emit busyChanged();
}

// The fields are all checked before the result is formed, so their errors show together instead of
// one per attempt. An empty error text means the field is valid.
bool AuthorizationPageState::validateForm() {
    _emailError = validateEmailAddress(_email).value_or(QString());
    _passwordError = validatePassword(_password).value_or(QString());
    _confirmError =
        _signUp ? validateConfirmPassword(_password, _confirm).value_or(QString()) : QString();
    emit errorsChanged();
    return _emailError.isEmpty() && _passwordError.isEmpty() && _confirmError.isEmpty();
}

// ---- submit ----

void AuthorizationPageState::submit() {
    if (_busy) return;
    if (!validateForm()) return;
    // The terms are checked last, so the toast appears just for a form whose fields are valid.
    // This applies to logging in as well as to signing up.
    if (!_terms) {
        if (_s.toast) _s.toast(termsToast, {});
        return;
    }
    setBusy(true);
    QPointer<AuthorizationPageState> self(this);
    // The fields can still be edited while the request runs. The copies make a follow-up sign-in
    // use what was submitted.
    const QString email = _email, password = _password;
    if (_signUp) {
        auto onError = [self, email, password](std::exception_ptr e) {
            if (!self) return;
            if (!isAccountInUse(e)) {
                self->onErrorCallback(e);
                return;
            }
            // The account exists: the same e-mail and password may simply sign in.
            auto signIn = self->_s.emailSignIn(email, password, [self](std::exception_ptr) {
                if (self)
                    self->onErrorCallback(
                        std::make_exception_ptr(AuthTextError(kWrongPasswordText)));
            });
            // The second sign-in has a future of its own and needs its own continuation; the
            // sign-up's future cannot deliver this user.
            self->afterSignIn(signIn);
        };
        afterSignIn(_s.emailSignUp(email, password, onError));
    } else {
        afterSignIn(_s.emailSignIn(email, password, [self](std::exception_ptr e) {
            if (self) self->onErrorCallback(e);
        }));
    }
}

void AuthorizationPageState::afterSignIn(QFuture<std::optional<AuthUser>> result) {
    QPointer<AuthorizationPageState> self(this);
    whenDone(
        result, this,
        [self](std::optional<AuthUser> user) {
            // Nothing: the error callback has already run (or will run the sign-in again).
            if (self && user) self->verifyLogin(user, 0);
        },
        [self](std::exception_ptr e) {
            // A failed wait (the new account's sign-in failed): its own error has been shown;
            // only make sure the page is idle again.
            Logs::error.print("authorization error", {.error = errorText(e)});
            // onErrorCallback clears busy even when it shows no dialog, as for a silent error. A
            // flag that is still set together with no dialog therefore means that nothing has
            // handled the failure yet, and the test avoids reporting it twice.
            if (self && self->_busy && !self->_dialogVisible) self->onErrorCallback(e);
            if (self) self->setBusy(false);
        });
}

// ---- verification after sign-in ----

void AuthorizationPageState::verifyLogin(std::optional<AuthUser> user, int retry) {
    // Each retry re-enters here with the count raised by one, so the claims are checked again
    // before every lookup.
    if (!user) {
        setBusy(false);
        return;
    }
    QPointer<AuthorizationPageState> self(this);
    whenDone(
        _s.checkClaims(), this,
        [self, user, retry](bool) {
            if (self) self->afterClaims(*user, retry);
        },
        [self](std::exception_ptr e) {
            if (self) self->verificationFailed(e);
        });
}

void AuthorizationPageState::afterClaims(AuthUser user, int retry) {
    QPointer<AuthorizationPageState> self(this);
    // The lookup is started only once the legacy data is ready, since the default services use the
    // same database controller for both steps. The page may have gone in between, hence the test
    // before self->_s is touched.
    auto lookUp = [self, user, retry] {
        if (!self) return;
        whenDone(
            self->_s.getMyUserData(user.uid), self.data(),
            [self, user, retry](std::optional<BasicUserData> record) {
                if (self) self->afterRecordLookup(user, retry, record.has_value());
            },
            [self, user, retry](std::exception_ptr e) {
                // A lookup that could not be answered counts as no record yet.
                Logs::warn.print("User record lookup failed", {.error = errorText(e)});
                if (self) self->afterRecordLookup(user, retry, false);
            });
    };
    whenDone(_s.initLegacyData(), this, lookUp, [self](std::exception_ptr e) {
        if (self) self->verificationFailed(e);
    });
}

// Decides how the chain goes on after a lookup. Misses with retry 0, 1 and 2 wait for
// recordRetryWait and try again; from 3 on, the record is created before the next try; at
// maxRecordRetries the page gives up.
void AuthorizationPageState::afterRecordLookup(AuthUser user, int retry, bool found) {
    QPointer<AuthorizationPageState> self(this);
    if (found) {
        whenDone(
            _s.refreshGraphqlClient(), this,
            [self] {
                if (self) self->afterRefresh();
            },
            [self](std::exception_ptr e) {
                if (self) self->verificationFailed(e);
            });
        return;
    }
    // This test comes before the wait and the creation, and it is what ends the loop when the
    // record never appears.
    if (retry >= maxRecordRetries) {
        // Giving up: the page is idle again and says why.
        setBusy(false);
        showDialog(recordGiveUpText);
        return;
    }
    auto again = [self, user, retry] {
        if (self) self->verifyLogin(user, retry + 1);
    };
    if (retry < 3) {
        _retryWait = clock().singleShot(recordRetryWait, again);
        return;
    }
    // Success and failure both lead to another pass: the next lookup decides whether a record
    // exists, not the outcome of this call.
    whenDone(_s.createUserData(), this, again, [again](std::exception_ptr e) {
        Logs::warn.print("Creating the user record failed", {.error = errorText(e)});
        again();
    });
}

void AuthorizationPageState::afterRefresh() {
    QPointer<AuthorizationPageState> self(this);
    whenDone(
        _s.migrationCheckIfNeeded(), this,
        [self](bool needed) {
            if (!self) return;
            // A page that is no longer mounted must not open the modal; afterMigration then
            // returns without doing anything.
            if (!needed || !self->_mounted) {
                self->afterMigration();
                return;
            }
            whenDone(
                self->_s.showMigrationModal(), self.data(),
                [self] {
                    if (self) self->afterMigration();
                },
                [self](std::exception_ptr e) {
                    if (self) self->verificationFailed(e);
                });
        },
        [self](std::exception_ptr e) {
            if (self) self->verificationFailed(e);
        });
}

void AuthorizationPageState::afterMigration() {
    if (!_mounted) return;
    // Stored before the navigation below, so the values are already set when the home page opens.
    if (_signUp && _s.setPreference) {
        _s.setPreference(QStringLiteral("is_new_signup"), true);
        _s.setPreference(QStringLiteral("ver_12_info_shown"), true);
    }
    setBusy(false);
    // Cleared before navigating, so a second arrival here returns at the top and does not navigate
    // again.
    _mounted = false;
    if (_s.replaceWith) _s.replaceWith(QStringLiteral("home"));
    emit finished(QStringLiteral("home"));
}

// Ends the chain for failures after sign-in. Unlike onErrorCallback it shows a dialog for silent
// errors too and leaves the password reset state alone.
void AuthorizationPageState::verificationFailed(std::exception_ptr error) {
    Logs::error.print("authorization error", {.error = errorText(error)});
    setBusy(false);
    showDialog(friendlyAuthMessage(error));
}

// ---- errors ----

void AuthorizationPageState::onErrorCallback(std::exception_ptr error) {
    Logs::error.print("authorization error", {.error = errorText(error)});
    setBusy(false);
    // Puts the link text back from "Check your email" to "Forgot Password?", so the user can ask
    // for another mail.
    if (_resetRequested) {
        _resetRequested = false;
        emit resetChanged();
    }
    try {
        std::rethrow_exception(error);
    } catch (const KLException& k) {
        if (k.silent) return;
    } catch (...) {
        // Every other error is the user's to read: the dialog below shows it.
    }
    showDialog(friendlyAuthMessage(error));
}

void AuthorizationPageState::showDialog(const QString& text) {
    _dialogText = text;
    _dialogVisible = true;
    emit dialogChanged();
}

void AuthorizationPageState::closeDialog() {
    if (!_dialogVisible) return;
    _dialogVisible = false;
    emit dialogChanged();
}

// Turns an error into text for the dialog. The first matching handler wins, so the specific types
// must stay ahead of std::exception: AuthTextError derives from it and would otherwise end in the
// fallback. The pointer must not be null.
QString AuthorizationPageState::friendlyAuthMessage(std::exception_ptr error) {
    static const QString fallback = QStringLiteral("Something went wrong. Please try again.");
    static const std::pair<const char*, const char*> byCode[] = {
        {"wrong-password", "Either your password is invalid, or your account was set up using "
                           "the Google/Apple sign up below."},
        {"invalid-credential", "Either your password is invalid, or your account was set up "
                               "using the Google/Apple sign up below."},
        {"user-not-found", "We couldn't find an account with that email address."},
        {"user-disabled", "This account has been disabled. Please contact support."},
        {"email-already-in-use",
         "An account already exists with this email address. Try logging in instead."},
        {"invalid-email", "Please enter a valid email address."},
        {"too-many-requests", "Too many attempts. Please wait a moment and try again."},
        {"network-request-failed",
         "Unable to connect. Please check your internet connection and try again."},
        {"operation-not-allowed", "This sign-in method is not enabled. Please contact support."},
        {"weak-password", "Please choose a stronger password (at least 6 characters)."},
    };
    try {
        std::rethrow_exception(error);
    } catch (const FirebaseAuthException& a) {
        // Codes must match exactly: "user-disabled" finds its text, while a code that is not in
        // the table gets the fallback.
        for (const auto& [code, text] : byCode)
            if (a.code == QLatin1String(code)) return QString::fromUtf8(text);
        return fallback;
    } catch (const PlatformError& p) {
        return p.message.isEmpty() ? fallback : p.message;
    } catch (const AuthTextError& t) {
        // kWrongPasswordText takes this branch; other texts are shown as they are.
        if (t.text.contains(QLatin1String("Portal User")))
            return QStringLiteral("It looks like this email is already associated with a "
                                  "Zazezevu Lighting account. Please try logging in using that "
                                  "password.");
        return t.text;
    } catch (const KLException& k) {
        return k.message;
    } catch (const std::exception& x) {
        if (QString::fromUtf8(x.what()).contains(QLatin1String("timeout")))
            return QStringLiteral("You must be online to log into Kelvora for the first time.");
        return fallback;
    } catch (...) {
        return fallback;
    }
}

// ---- password reset ----

void AuthorizationPageState::openResetDialog() {
    // Available in login mode only. The address already typed is carried over so that it need not
    // be entered twice.
    if (_signUp || _busy) return;
    _resetEmail = _email;
    _resetEmailError.clear();
    _resetOpen = true;
    emit resetChanged();
}

void AuthorizationPageState::cancelReset() {
    _resetOpen = false;
    emit resetChanged();
}

void AuthorizationPageState::submitReset() {
    _resetEmailError = validateEmailAddress(_resetEmail).value_or(QString());
    // An invalid address leaves the dialog open with its error, and no request is sent.
    if (!_resetEmailError.isEmpty()) {
        emit resetChanged();
        return;
    }
    // The address may have been corrected in the dialog, so the login form takes it over for the
    // next sign-in.
    _email = _resetEmail;
    emit fieldsChanged();
    // The dialog closes before the service answers, so a later failure appears in the page's error
    // dialog. Busy is not set here, and logging in stays possible meanwhile.
    _resetOpen = false;
    emit resetChanged();
    QPointer<AuthorizationPageState> self(this);
    // The confirmation shows only once the service has accepted the request.
    _s.resetPassword(
        _resetEmail,
        [self] {
            if (!self) return;
            if (self->_s.toast)
                self->_s.toast(
                    resetToast,
                    {.color = KLColors::creatorGreen, .duration = Millis(60000), .override = true});
            self->_resetRequested = true;
            emit self->resetChanged();
        },
        [self](std::exception_ptr e) {
            if (self) self->onErrorCallback(e);
        });
}

// ---- web pages ----

void AuthorizationPageState::openTerms() {
    launch("/terms-and-conditions");
}

void AuthorizationPageState::openPrivacy() {
    launch("/privacy-policy");
}

void AuthorizationPageState::launch(const char* path) {
    QString base = _s.websiteUrl;
    // The paths begin with a slash, so trailing ones are removed from the base to avoid a double
    // slash in the address.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QLatin1String(path));
    if (_s.canLaunchUrl && _s.canLaunchUrl(url)) {
        if (_s.launchUrl) _s.launchUrl(url);
        return;
    }
    if (_s.toast) _s.toast(launchToast, {});
}

// ---- the running application's services ----

AuthorizationServices defaultAuthorizationServices() {
    AuthorizationServices s;
    // The controller is looked up at each call and not captured once, so building the services
    // does not read it yet.
    auto controller = [] { return appContainer().read(firebaseControllerInstanceProvider); };
    s.emailSignIn = [controller](const QString& e, const QString& p,
                                 AuthorizationServices::OnError onError) {
        return controller()->emailSignIn(e, p, std::move(onError));
    };
    s.emailSignUp = [controller](const QString& e, const QString& p,
                                 AuthorizationServices::OnError onError) {
        return controller()->emailSignUp(e, p, std::move(onError));
    };
    s.resetPassword = [controller](const QString& email, std::function<void()> sent,
                                   AuthorizationServices::OnError onError) {
        // The controller takes the error callback before the success callback, the reverse of this
        // service's order.
        controller()->resetPassword(email, std::move(onError), std::move(sent));
    };
    s.checkClaims = [controller] { return controller()->checkClaims(); };
    s.initLegacyData = [controller] {
        auto db = appContainer().read(databaseControllerInstanceProvider);
        // The connection state is read when the call is made, so a retry passes the state of that
        // moment.
        return db->init(*controller(), ConnectionStatusSingleton::instance().hasConnection());
    };
    s.getMyUserData = [](const QString& uid) {
        auto db = appContainer().read(databaseControllerInstanceProvider);
        return UserQueryController::getMyUserData(*db, uid);
    };
    s.createUserData = [controller] { return controller()->createKelvoraUserData(); };
    s.refreshGraphqlClient = [] { return appContainer().read(graphqlClientProvider)->refresh(); };
    s.migrationCheckIfNeeded = [] { return migrationCheck(appContainer()); };
    s.showMigrationModal = [] { return showMigration(appContainer()); };
    s.setPreference = [](const QString& key, const QVariant& value) {
        preferences().setValue(key, value);
        preferences().sync();
    };
    // The scheme is tested separately because QUrl also accepts a bare path as valid. A website
    // setting without a scheme thus leads to the toast in launch.
    s.canLaunchUrl = [](const QUrl& url) { return url.isValid() && !url.scheme().isEmpty(); };
    s.launchUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    s.toast = [](const QString& text, const ToastOptions& o) { kl::toast(text, o); };
    s.replaceWith = [](const QString& route) {
        // Without a navigator nothing is replaced, but afterMigration still emits finished with
        // the route.
        if (auto* nav = AppNavigator::instance())
            nav->replace(route, Kelvora::pageUrl(route), RouteKind::fade);
    };
    // Read once when the services are built; a later change of the setting does not reach this
    // copy.
    s.websiteUrl = CloudSettings::fromSettings().websiteUrl;
    return s;
}

} // namespace kl
