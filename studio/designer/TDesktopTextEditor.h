#pragma once
// Starts the desktop's text editor: the default application for text/plain, found by the
// freedesktop conventions (xdg-mime when installed, otherwise the mimeapps.list files), started
// from the Exec line of its .desktop file.
#include <QString>
#include <QStringList>

class QWidget;

class TDesktopTextEditor {
public:
    struct Command {
        QString program;  // empty when there is none
        QStringList arguments;
    };

    // The editor's command line, without a file.
    static Command find();
    // Starts it, or tells the user that there is none.
    static void start(QWidget* parent);

    // The desktop file id named for text/plain (for example "org.gnome.TextEditor.desktop").
    static QString defaultDesktopId();
    // The Exec line of a desktop file split into words, field codes removed.
    static QStringList execWords(const QString& desktopFile);
};
