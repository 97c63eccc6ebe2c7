// kelvora-file-dialog: the system's file dialog, in a process of its own. The dialog needs
// Qt Widgets; kelvora itself draws with Qt Quick only and so never loads them, which saves
// its start-up their loading and some megabytes of resident memory. kelvora's file selector
// runs this program, without a shell, and reads the answer.
//
//   kelvora-file-dialog open [--dir DIR] [--filter FILTER]
//   kelvora-file-dialog save [--start PATH]
//
// Prints the chosen path (UTF-8) and a newline, and exits 0; exits 1 when the dialog was
// cancelled and 2 on bad arguments.

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));

    QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) return 2;
    const QString mode = args.takeFirst();
    QString dir, filter, start;
    while (!args.isEmpty()) {
        const QString key = args.takeFirst();
        if (args.isEmpty()) return 2;
        const QString value = args.takeFirst();
        if (key == QLatin1String("--dir"))
            dir = value;
        else if (key == QLatin1String("--filter"))
            filter = value;
        else if (key == QLatin1String("--start"))
            start = value;
        else
            return 2;
    }

    QString path;
    if (mode == QLatin1String("open"))
        path = QFileDialog::getOpenFileName(nullptr, QString(), dir, filter);
    else if (mode == QLatin1String("save"))
        path = QFileDialog::getSaveFileName(nullptr, QString(), start);
    else
        return 2;
    if (path.isEmpty()) return 1;
    std::fputs(path.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
    return 0;
}
