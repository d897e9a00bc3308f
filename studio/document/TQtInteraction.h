#pragma once
// Real dialogs: Qt message boxes, file, colour and font dialogs, the desktop's opener.
#include "studio/document/TInteraction.h"

class TQtInteraction : public TInteraction {
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption,
                   unsigned style) override;
    void beep() override;
    QString openFileName(QWidget* parent, const FileDialog& dialog) override;
    QString saveFileName(QWidget* parent, const FileDialog& dialog) override;
    bool chooseColour(QWidget* parent, std::uint32_t& colour,
                      std::array<std::uint32_t, 16>& customColours) override;
    bool chooseFont(QWidget* parent, TLogFont& font) override;
    // Through the desktop's opener (xdg-open) where there is one: an opener that starts but then
    // finds no program to show the document says so in a message box as soon as it ends.
    bool openDocument(const QString& urlOrPath) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

    // The text that says an address could not be shown, and how to open it by hand (a file
    // address as the file's path); the opener's reason, if any, goes on a line of its own.
    static QString notOpenedText(const QString& urlOrPath, const QString& reason = {});
};
