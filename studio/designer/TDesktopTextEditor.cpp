/*
 * Finds the program that the desktop opens plain text with and starts it without a file. The
 * lookup is a chain: defaultDesktopId() names a desktop file, desktopFilePath() locates it,
 * execWords() splits its Exec line, and find() takes the first word as the program. A step that
 * finds nothing gives an empty result, which start() turns into a message box. Nothing is cached,
 * so each start repeats the lookup.
 */
#include "studio/designer/TDesktopTextEditor.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString mimeType = QStringLiteral("text/plain");

// The home directory comes first, then the entries of the colon-separated list in their order, so
// that a user's own file wins over a system one. A default applies only when its variable is not
// set.
QStringList searchDirs(const char* homeVariable, const QString& homeDefault, const char* dirsVariable,
                       const QString& dirsDefault, const QString& sub)
{
    QStringList dirs;
    const QString home = qEnvironmentVariable(homeVariable, QDir::homePath() + homeDefault);
    dirs << home + sub;
    for (const QString& d : qEnvironmentVariable(dirsVariable, dirsDefault).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << d + sub;
    return dirs;
}

// With neither variable set, "/applications" gives .local/share/applications in the home
// directory, then /usr/local/share/applications, then /usr/share/applications.
QStringList dataDirs(const QString& sub)
{
    return searchDirs("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                      QStringLiteral("/usr/local/share:/usr/share"), sub);
}

// The lines of one group ("[Desktop Entry]") of a key file, trimmed.
QStringList groupLines(const QString& path, const QString& group)
{
    // A file that cannot be opened gives an empty list, so callers can try paths without testing
    // for them first.
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Every header line switches collecting on or off. An Exec line under a later group, such
        // as a desktop action, is therefore not mistaken for the main one.
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == group;
        else if (inGroup)
            lines << line;
    }
    return lines;
}

// The first entry for text/plain in the [Default Applications] groups of the mimeapps.list files.
QString fromMimeAppsLists()
{
    // The configuration directories are listed before the data directories, and the first match
    // wins.
    QStringList lists;
    for (const QString& d : searchDirs("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS",
                                       QStringLiteral("/etc/xdg"), QString()))
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : dataDirs(QStringLiteral("/applications")))
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& path : lists) {
        for (const QString& line : groupLines(path, QStringLiteral("[Default Applications]"))) {
            if (!line.startsWith(mimeType + QLatin1Char('=')))
                continue;
            // The value may name several ids; the loop returns at the first non-empty one, so
            // "text/plain=a.desktop;b.desktop;" gives "a.desktop".
            for (const QString& id : line.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                return id.trimmed();
        }
    }
    return {};
}

QString desktopFilePath(const QString& id)
{
    for (const QString& d : dataDirs(QStringLiteral("/applications"))) {
        // Ids with dashes may stand for sub-folders ("kde-kate.desktop" -> "kde/kate.desktop").
        const QString direct = d + QLatin1Char('/') + id;
        if (QFile::exists(direct))
            return direct;
        const QString nested = d + QLatin1Char('/') + QString(id).replace(QLatin1Char('-'), QLatin1Char('/'));
        if (QFile::exists(nested))
            return nested;
    }
    return {};
}

}  // namespace

QString TDesktopTextEditor::defaultDesktopId()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess process;
        process.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        // The wait blocks the caller, so it ends after five seconds. A time-out, a failure code or
        // empty output falls through to the mimeapps.list files.
        if (process.waitForFinished(5000) && process.exitCode() == 0) {
            const QString id = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return fromMimeAppsLists();
}

QStringList TDesktopTextEditor::execWords(const QString& desktopFile)
{
    QString exec;
    for (const QString& line : groupLines(desktopFile, QStringLiteral("[Desktop Entry]"))) {
        if (line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
            break;
        }
    }
    // Quoting as the desktop entry format has it; no shell is involved.
    QStringList words;
    QString word;
    // any records that a word has begun, which an empty word could not tell: a pair of quotes with
    // nothing between them still has to give an empty argument.
    bool quoted = false, any = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // Inside quotes a backslash takes the next character literally, so an escaped quote
            // does not end the quoted part.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c.isSpace()) {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words << word;
    // Field codes stand for files and URLs; the editor starts without any.
    QStringList result;
    for (const QString& w : words) {
        // A two-character word beginning with a percent sign, such as %U or %f, is dropped whole.
        // In the remaining words %% becomes %, so zoom=50%% is passed on as zoom=50%.
        if (w.size() == 2 && w[0] == QLatin1Char('%'))
            continue;
        result << QString(w).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return result;
}

TDesktopTextEditor::Command TDesktopTextEditor::find()
{
    const QString id = defaultDesktopId();
    if (id.isEmpty())
        return {};
    const QString path = desktopFilePath(id);
    if (path.isEmpty())
        return {};
    QStringList words = execWords(path);
    if (words.isEmpty())
        return {};
    Command command;
    // takeFirst() also removes the program from the list, which leaves just the arguments.
    command.program = words.takeFirst();
    command.arguments = words;
    return command;
}

void TDesktopTextEditor::start(QWidget* parent)
{
    const Command command = find();
    TInteraction& interaction = TInteraction::current();
    if (command.program.isEmpty()) {
        interaction.messageBox(parent,
                               QStringLiteral("No text editor is set up on this desktop: there is no "
                                              "default application for plain text (text/plain)."),
                               QStringLiteral("HMI Korvo Studio"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!interaction.startProgram(command.program, command.arguments))
        interaction.messageBox(parent, QStringLiteral("The text editor \"%1\" could not be started.").arg(command.program),
                               QStringLiteral("HMI Korvo Studio"), MB_OK | MB_ICONEXCLAMATION);
}
