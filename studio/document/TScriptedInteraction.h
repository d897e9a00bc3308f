#pragma once
// For tests: records every interaction in order and gives scripted answers. Installs itself
// while it lives. Without a scripted answer a message box answers its first button (IDOK or
// IDYES), file dialogs and choosers cancel, and opening or starting fails.
#include "studio/document/TInteraction.h"

#include <deque>
#include <optional>
#include <variant>
#include <vector>

class TScriptedInteraction : public TInteraction {
public:
    enum class Kind { messageBox, beep, openFile, saveFile, colour, font, openDocument, startProgram };

    struct Call {
        Kind kind;
        QString text;     // message text, file name given, document, program
        QString caption;  // message caption or dialog caption
        unsigned style = 0;
        QStringList arguments;
    };

    TScriptedInteraction();
    ~TScriptedInteraction() override;

    // Answers are taken in order by the interactions that return something.
    void answer(int messageBoxResult);
    void answerFile(const QString& fileName);
    void answerColour(std::optional<std::uint32_t> colour);
    void answerFont(std::optional<TLogFont> font);
    void answerOpen(bool success);

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> messages() const;  // only the message boxes
    int beeps() const;
    void clear() { calls_.clear(); }

    int messageBox(QWidget* parent, const QString& text, const QString& caption,
                   unsigned style) override;
    void beep() override;
    QString openFileName(QWidget* parent, const FileDialog& dialog) override;
    QString saveFileName(QWidget* parent, const FileDialog& dialog) override;
    bool chooseColour(QWidget* parent, std::uint32_t& colour,
                      std::array<std::uint32_t, 16>& customColours) override;
    bool chooseFont(QWidget* parent, TLogFont& font) override;
    bool openDocument(const QString& urlOrPath) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

private:
    using Answer = std::variant<int, QString, std::optional<std::uint32_t>,
                                std::optional<TLogFont>, bool>;
    template <class T>
    std::optional<T> take();

    TInteraction* previous_;
    std::vector<Call> calls_;
    std::deque<Answer> answers_;
};
