#pragma once
// Interaction for a command-line tool: messages go to standard error, questions are answered
// with "no" so nothing on the page changes, dialogs are cancelled.
#include "studio/document/TInteraction.h"

class TConsoleInteraction : public TInteraction {
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption,
                   unsigned style) override;
    void beep() override {}
    QString openFileName(QWidget*, const FileDialog&) override { return {}; }
    QString saveFileName(QWidget*, const FileDialog&) override { return {}; }
    bool chooseColour(QWidget*, std::uint32_t&, std::array<std::uint32_t, 16>&) override { return false; }
    bool chooseFont(QWidget*, TLogFont&) override { return false; }
    bool openDocument(const QString&) override { return false; }
    bool startProgram(const QString&, const QStringList&) override { return false; }

    // The last text shown with the stop icon.
    const QString& lastError() const { return lastError_; }

private:
    QString lastError_;
};
