#include "Pages/Help/faq_content.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/qml_registry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

namespace kl {

FaqParse parseFaq(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {{}, QStringLiteral("not JSON: ") + parseError.errorString()};
    if (!doc.isArray()) return {{}, QStringLiteral("not a list of entries")};
    FaqParse out;
    int n = 0;
    for (const QJsonValue& v : doc.array()) {
        const QString where = QStringLiteral("entry ") + QString::number(++n);
        const QJsonObject o = v.toObject();
        const QString question = o.value(QStringLiteral("question")).toString().trimmed();
        const QString answer = o.value(QStringLiteral("answer")).toString().trimmed();
        QStringList details;
        for (const QJsonValue& p : o.value(QStringLiteral("details")).toArray())
            if (!p.toString().trimmed().isEmpty()) details << p.toString();
        if (!v.isObject() || question.isEmpty() || answer.isEmpty() || details.isEmpty())
            return {{}, where + QStringLiteral(" needs a question, an answer and details")};
        out.entries << QVariantMap{
            {QStringLiteral("question"), question},
            {QStringLiteral("answer"), answer},
            {QStringLiteral("details"), details.join(QStringLiteral("\n\n"))}};
    }
    return out;
}

const QVariantList& faqEntries() {
    static const QVariantList entries = [] {
        QFile f(QStringLiteral(":/Pages/Help/faq.json"));
        const FaqParse parsed = f.open(QIODevice::ReadOnly)
                                    ? parseFaq(f.readAll())
                                    : FaqParse{{}, QStringLiteral("the file is missing")};
        if (!parsed.error.isEmpty())
            Logs::error.print(QStringLiteral("The FAQ could not be read"),
                              {.error = parsed.error, .name = QStringLiteral("FaqContent")});
        return parsed.entries;
    }();
    return entries;
}

namespace {
void registerFaqContent() {
    qmlRegisterSingletonType<FaqContent>(
        "Kelvora", 1, 0, "FaqContent",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new FaqContent; });
}
} // namespace
KL_REGISTER_QML(registerFaqContent)

} // namespace kl
