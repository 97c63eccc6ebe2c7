#pragma once
// The preference store: a QSettings INI file under fixed string keys; a missing key means the
// default. Tests point it at a temporary file with setPreferencesPath().
//
//   kl::preferences().value("engine-flush-interval-ms", 25).toInt();

#include <QSettings>
#include <QString>
#include <memory>

namespace kl {

QSettings& preferences();
// Where the store lives (the default is the user's configuration folder).
QString preferencesPath();
void setPreferencesPath(const QString& iniFile);

} // namespace kl
