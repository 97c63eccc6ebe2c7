#pragma once
// MissingDependencyException: an entity refers to a parent that has no counterpart on the
// other side yet: a local parent without a server id (upload), or a server parent not yet
// downloaded (download). The conversions and upload operations throw it; the upload run and
// the ingest catch it by type and defer the entity to a later pass.

#include <QString>
#include <optional>
#include <stdexcept>

namespace kl {

class MissingDependencyException : public std::runtime_error {
public:
    explicit MissingDependencyException(QString message,
                                        std::optional<QString> dependentType = std::nullopt,
                                        bool isUpload = true)
        : std::runtime_error(textForm(message, isUpload).toStdString()),
          message(std::move(message)), dependentType(std::move(dependentType)), isUpload(isUpload) {
    }

    static MissingDependencyException upload(qint64 localId, const QString& dependencyType,
                                             const QString& dependentType) {
        return MissingDependencyException(dependencyType + QStringLiteral(" with localId ") +
                                              QString::number(localId) +
                                              QStringLiteral(" has not been synced to server yet"),
                                          dependentType, true);
    }
    static MissingDependencyException download(qint64 serverId, const QString& dependencyType,
                                               const QString& dependentType) {
        return MissingDependencyException(dependencyType + QStringLiteral(" with serverId ") +
                                              QString::number(serverId) +
                                              QStringLiteral(" has not been downloaded yet"),
                                          dependentType, false);
    }

    // "MissingDependencyException [upload]: <message>" (or "[download]").
    QString toString() const { return textForm(message, isUpload); }

    QString message;
    std::optional<QString> dependentType;
    bool isUpload = true;

private:
    static QString textForm(const QString& message, bool isUpload) {
        return QStringLiteral("MissingDependencyException [") +
               (isUpload ? QStringLiteral("upload") : QStringLiteral("download")) +
               QStringLiteral("]: ") + message;
    }
};

} // namespace kl
