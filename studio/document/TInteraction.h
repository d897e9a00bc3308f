#pragma once
// The one seam for every modal interaction of the studio: message boxes, the beep, file,
// colour and font dialogs, opening a document or web page, starting a program. The Qt
// implementation shows real dialogs; tests install a scripted one that records what was shown.
#include "studio/document/TLogFont.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class QWidget;

class TInteraction {
public:
    struct FileDialog {
        QString caption;
        QString filter;     // Qt filter text, for example "Panel files (*.vtn)"
        QString fileName;   // initial name or folder
        QString extension;  // default extension without dot, added when the user types none
    };

    // The caption of most message boxes.
    static constexpr const char* programName = "HMI Korvo Studio";

    virtual ~TInteraction();

    // style: MB_* buttons and icon from platform/WinTypes.h; returns IDOK, IDCANCEL, IDYES, IDNO.
    virtual int messageBox(QWidget* parent, const QString& text, const QString& caption,
                           unsigned style) = 0;
    virtual void beep() = 0;
    // Empty when the user cancels.
    virtual QString openFileName(QWidget* parent, const FileDialog& dialog) = 0;
    virtual QString saveFileName(QWidget* parent, const FileDialog& dialog) = 0;
    // Colours as 0x00bbggrr; the custom colours are shown and taken back. False on cancel.
    virtual bool chooseColour(QWidget* parent, std::uint32_t& colour,
                              std::array<std::uint32_t, 16>& customColours) = 0;
    virtual bool chooseFont(QWidget* parent, TLogFont& font) = 0;
    // A web address or a file opened with the program the desktop associates with it.
    virtual bool openDocument(const QString& urlOrPath) = 0;
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;

    // The process-wide instance; the Qt one until another is installed.
    static TInteraction& current();
    // Installs the given instance (not owned; nullptr returns to the Qt one) and gives back the
    // previous.
    static TInteraction* install(TInteraction* interaction);

    // Sends the platform's MessageBox calls (8-bit texts) through the current instance; a call
    // from another thread waits while the user-interface thread shows the box. Call once at
    // start-up, after the application object exists.
    static void routePlatformMessageBoxes();
};
