#pragma once
// Interaction for a command-line tool: each message is one line on standard error that names the
// tool and the file, questions are answered with "no" so nothing on the page changes, dialogs are
// cancelled.
#include "studio/document/TInteraction.h"

#include <string>

class TConsoleInteraction : public TInteraction {
public:
    explicit TConsoleInteraction(std::string tool) : tool_(std::move(tool)) {}

    int messageBox(QWidget* parent, const QString& text, const QString& caption,
                   unsigned style) override;
    void beep() override {}
    QString openFileName(QWidget*, const FileDialog&) override { return {}; }
    QString saveFileName(QWidget*, const FileDialog&) override { return {}; }
    bool chooseColour(QWidget*, std::uint32_t&, std::array<std::uint32_t, 16>&) override { return false; }
    bool chooseFont(QWidget*, TLogFont&) override { return false; }
    bool openDocument(const QString&) override { return false; }
    bool startProgram(const QString&, const QStringList&) override { return false; }

    // The file the following messages are about, and what is known of why it cannot be read
    // (empty when nothing is): the studio's own texts name neither.
    void setFile(const std::string& file, const std::string& cause = {});
    // "tool: file: text (cause)" on one line of standard error.
    void report(const QString& text) const;

private:
    std::string tool_;
    std::string file_;
    std::string cause_;
};
