/*
 * Turns sync reports, conflicts, save results and raw news into text for the user, keeping no
 * state between calls. conflictMessage wraps conflictSummary, whose lines take their reason from
 * describe, and describe names fields through fieldLabel. saveRunToast pairs its text with a
 * colour, or returns nothing when there is nothing to tell.
 */
#include "Pages/Home/home_texts.h"

#include "Views/Decorations/kl_colors.h"

namespace kl {

QString launchSyncMessage(const SyncReport& report) {
    const int r = report.remoteChangeCount;
    const int l = report.localChangeCount;
    QString text = r == 1 ? QStringLiteral("You have 1 change saved remotely")
                          : QStringLiteral("You have %1 changes saved remotely").arg(r);
    // A local count of 0 adds no clause, while a remote count is named even at 0. With r = 2 and l
    // = 1 the text starts "You have 2 changes saved remotely and 1 change locally".
    if (l == 1)
        text += QStringLiteral(" and 1 change locally");
    else if (l != 0)
        text += QStringLiteral(" and %1 changes locally").arg(l);
    text += QStringLiteral(". Would you like to sync now?\n\n(");
    QStringList parts;
    for (const auto& [label, count] : report.displayBreakdown)
        parts << QStringLiteral("%1: %2").arg(label).arg(count);
    text += parts.join(QStringLiteral(", "));
    text += QLatin1Char(')');
    return text;
}

QString fieldLabel(const QString& fieldName) {
    QString name = fieldName;
    // Only a trailing "_id" is cut, so "fade_time_id" gives "Fade Time" and a bare "id" gives
    // "Id".
    if (name.endsWith(QLatin1String("_id"))) name.chop(3);
    QStringList words;
    // Skipping empty parts keeps part[0] valid when a name has a leading or doubled underscore.
    for (QString part : name.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        part[0] = part[0].toUpper();
        words << part;
    }
    return words.join(QLatin1Char(' '));
}

namespace {
QString describe(const SyncConflict& c) {
    if (c.kind == QLatin1String("remote_deleted_local_edited"))
        return QStringLiteral("deleted on the server, edited on this device");
    if (c.kind == QLatin1String("local_deleted_remote_edited"))
        return QStringLiteral("deleted on this device, updated on the server");
    QStringList labels;
    for (const QString& f : c.fieldNames) {
        const QString l = fieldLabel(f);
        // Different fields can share a label: "patch" and "patch_id" both give "Patch", which is
        // listed once.
        if (!labels.contains(l)) labels << l;
    }
    if (labels.isEmpty()) return QStringLiteral("both versions changed");
    return labels.mid(0, 4).join(QStringLiteral(", ")) + QStringLiteral(" differ");
}
} // namespace

QString conflictSummary(const std::vector<SyncConflict>& conflicts) {
    constexpr std::size_t shown = 6;
    QStringList lines;
    for (std::size_t i = 0; i < conflicts.size() && i < shown; ++i) {
        const auto& c = conflicts[i];
        lines << QStringLiteral("\u2022 %1: \"%2\" \u2014 %3")
                     .arg(c.displayLabel, c.displayName, describe(c));
    }
    // The count is unsigned, so the subtraction relies on this test. Eight conflicts give six
    // lines and "2 more"; exactly six add nothing.
    if (conflicts.size() > shown)
        lines << QStringLiteral("\u2026and %1 more").arg(conflicts.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

QString conflictMessage(const std::vector<SyncConflict>& conflicts) {
    return QStringLiteral("Some of your local changes collide with changes saved remotely:\n\n") +
           conflictSummary(conflicts) +
           QStringLiteral("\n\nKeep My Changes uploads this device\u2019s versions (the server "
                          "copies are overwritten). Use Server Version discards the colliding "
                          "local edits and takes the server\u2019s.");
}

std::optional<ToastText> saveRunToast(const SaveRunResult& r) {
    // Failed rows come before uploads: failed = 1 with uploaded = 5 gives the red text with both
    // counts.
    if (r.failed >= 1)
        return ToastText{QStringLiteral("Some changes failed to save (%1 failed, %2 saved). Check "
                                        "your internet connection and try again.")
                             .arg(r.failed)
                             .arg(r.uploaded),
                         KLColors::red};
    if (r.uploaded > 0) return ToastText{QStringLiteral("Changes saved!"), KLColors::blue};
    // Reached only when no row failed and none was uploaded, so errors beside a successful upload
    // do not change the blue toast.
    if (!r.errors.isEmpty())
        return ToastText{
            QStringLiteral("Failed to save your changes. Please check your internet connection."),
            KLColors::red};
    return std::nullopt;
}

QString newsText(const QString& raw) {
    QString t = raw;
    t.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return t;
}

} // namespace kl
