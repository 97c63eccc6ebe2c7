#pragma once
// What the server's answers to an upload mutation mean, as exceptions the upload run acts on:
//   TargetRowMissingException      an update by primary key answered null: the row is gone
//                                  on the server (the run re-creates it);
//   StaleForeignKeyException       the server refused a reference (the run hands it to the
//                                  foreign-key recovery, which reads the constraint name);
//   EntityAlreadyCreatedException  a create of a row that already has a server id (the run
//                                  sends it as an update of that id instead).
//   CreateWithoutRowError          a create answered with no row, and no row of its client
//                                  UUID on the server either (a failed attempt: the outbox
//                                  row stays pending, the next run sends it again).
// UploadStateError: a local row, or its server id, is missing (the run skips the row).
// UploadArgumentError: an operation name that no upload knows (a failed attempt).

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace kl {

class TargetRowMissingException : public std::runtime_error {
public:
    explicit TargetRowMissingException(QString field)
        : std::runtime_error(text(field).toStdString()), field(std::move(field)) {}
    QString toString() const { return text(field); }
    QString field;

private:
    static QString text(const QString& f) {
        return QStringLiteral("TargetRowMissingException: ") + f +
               QStringLiteral(" returned null — the target row no longer exists on the server");
    }
};

class StaleForeignKeyException : public std::runtime_error {
public:
    StaleForeignKeyException(QString message, QString constraint)
        : std::runtime_error(text(message, constraint).toStdString()), message(std::move(message)),
          constraint(std::move(constraint)) {}
    QString toString() const { return text(message, constraint); }
    QString message;
    QString constraint;

private:
    static QString text(const QString& m, const QString& c) {
        return QStringLiteral("StaleForeignKeyException [constraint: ") + c +
               QStringLiteral("]: ") + m;
    }
};

class EntityAlreadyCreatedException : public std::runtime_error {
public:
    explicit EntityAlreadyCreatedException(std::int64_t serverId)
        : std::runtime_error(text(serverId).toStdString()), serverId(serverId) {}
    QString toString() const { return text(serverId); }
    std::int64_t serverId;

private:
    static QString text(std::int64_t id) {
        return QStringLiteral("EntityAlreadyCreatedException: row already exists on the server "
                              "(serverId=") +
               QString::number(id) + QStringLiteral(") — replaying the insert would duplicate it");
    }
};

class CreateWithoutRowError : public std::runtime_error {
public:
    explicit CreateWithoutRowError(const QString& table)
        : std::runtime_error(("the create in " + table +
                              " was answered with no row, and no row of its client UUID exists "
                              "on the server")
                                 .toStdString()) {}
};

class UploadStateError : public std::runtime_error {
public:
    explicit UploadStateError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

class UploadArgumentError : public std::runtime_error {
public:
    explicit UploadArgumentError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

} // namespace kl
