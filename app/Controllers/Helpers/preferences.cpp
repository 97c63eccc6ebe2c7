#include "Controllers/Helpers/preferences.h"

#include <QDir>
#include <QStandardPaths>

namespace kl {
namespace {
QString& pathSlot() {
    static QString p;
    return p;
}
std::unique_ptr<QSettings>& storeSlot() {
    static std::unique_ptr<QSettings> s;
    return s;
}
} // namespace

QString preferencesPath() {
    if (!pathSlot().isEmpty()) return pathSlot();
    const QString env = qEnvironmentVariable("KELVORA_PREFERENCES");
    if (!env.isEmpty()) return env;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(QStringLiteral("preferences.ini"));
}

void setPreferencesPath(const QString& iniFile) {
    if (storeSlot()) storeSlot()->sync();
    storeSlot().reset();
    pathSlot() = iniFile;
}

QSettings& preferences() {
    auto& s = storeSlot();
    if (!s) s = std::make_unique<QSettings>(preferencesPath(), QSettings::IniFormat);
    return *s;
}

} // namespace kl
