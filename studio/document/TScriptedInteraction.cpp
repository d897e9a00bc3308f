/*
 * Stands in for the dialogs by keeping two lists: calls_, to which each interaction appends a
 * record before anything else, and answers_, a queue filled by the test. Interactions that return
 * something then go through take(), which removes the front answer only when its type fits, and
 * fall back to a fixed result otherwise. Answers must therefore be queued before the code under
 * test runs, and in the order it asks. clear() empties the records but leaves queued answers in
 * place.
 */
#include "studio/document/TScriptedInteraction.h"

#include "platform/WinTypes.h"

#include <algorithm>

// install() hands back the object that was active before, and the destructor puts it back. Nested
// instances must therefore be destroyed in reverse order of construction.
TScriptedInteraction::TScriptedInteraction() : previous_(TInteraction::install(this)) {}

TScriptedInteraction::~TScriptedInteraction()
{
    TInteraction::install(previous_);
}

void TScriptedInteraction::answer(int messageBoxResult)
{
    answers_.emplace_back(messageBoxResult);
}

void TScriptedInteraction::answerFile(const QString& fileName)
{
    answers_.emplace_back(fileName);
}

void TScriptedInteraction::answerColour(std::optional<std::uint32_t> colour)
{
    answers_.emplace_back(colour);
}

void TScriptedInteraction::answerFont(std::optional<TLogFont> font)
{
    answers_.emplace_back(std::move(font));
}

// The variant holds bool and int as separate alternatives, so this answer is not taken by a
// message box, nor a message box result by openDocument() or startProgram().
void TScriptedInteraction::answerOpen(bool success)
{
    answers_.emplace_back(success);
}

// The next answer when it has the asked type; an answer of another type stays queued, so a
// test that scripted the wrong thing fails on its own checks instead of shifting every answer.
template <class T>
std::optional<T> TScriptedInteraction::take()
{
    if (answers_.empty() || !std::holds_alternative<T>(answers_.front()))
        return std::nullopt;
    // Copied out first, because pop_front() destroys the element.
    T value = std::get<T>(answers_.front());
    answers_.pop_front();
    return value;
}

std::vector<TScriptedInteraction::Call> TScriptedInteraction::messages() const
{
    std::vector<Call> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [](const Call& c) { return c.kind == Kind::messageBox; });
    return out;
}

int TScriptedInteraction::beeps() const
{
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                           [](const Call& c) { return c.kind == Kind::beep; }));
}

int TScriptedInteraction::messageBox(QWidget*, const QString& text, const QString& caption,
                                     unsigned style)
{
    calls_.push_back({Kind::messageBox, text, caption, style, {}});
    if (auto scripted = take<int>())
        return *scripted;
    // The low four bits hold the button set; icon and default-button flags lie above them.
    // MB_YESNO | MB_ICONQUESTION is 0x24, which masks to 4 and so answers IDYES.
    switch (style & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
    }
}

void TScriptedInteraction::beep()
{
    calls_.push_back({Kind::beep, {}, {}, 0, {}});
}

QString TScriptedInteraction::openFileName(QWidget*, const FileDialog& dialog)
{
    calls_.push_back({Kind::openFile, dialog.fileName, dialog.caption, 0, {dialog.filter}});
    // An empty name means cancelled, so scripting an empty string has the same effect as scripting
    // nothing.
    return take<QString>().value_or(QString());
}

QString TScriptedInteraction::saveFileName(QWidget*, const FileDialog& dialog)
{
    calls_.push_back({Kind::saveFile, dialog.fileName, dialog.caption, 0, {dialog.filter}});
    return take<QString>().value_or(QString());
}

bool TScriptedInteraction::chooseColour(QWidget*, std::uint32_t& colour,
                                        std::array<std::uint32_t, 16>&)
{
    calls_.push_back({Kind::colour, QString::number(colour, 16), {}, 0, {}});
    // The outer optional tells whether an answer was queued, the inner one whether it holds a
    // colour. Both empty cases collapse into a cancel, which leaves the caller's colour unchanged.
    const auto chosen = take<std::optional<std::uint32_t>>().value_or(std::nullopt);
    if (!chosen)
        return false;
    colour = *chosen;
    return true;
}

bool TScriptedInteraction::chooseFont(QWidget*, TLogFont& font)
{
    calls_.push_back({Kind::font, QString::fromLatin1(font.faceName.c_str()), {}, 0, {}});
    const auto chosen = take<std::optional<TLogFont>>().value_or(std::nullopt);
    if (!chosen)
        return false;
    font = *chosen;
    return true;
}

bool TScriptedInteraction::openDocument(const QString& urlOrPath)
{
    calls_.push_back({Kind::openDocument, urlOrPath, {}, 0, {}});
    return take<bool>().value_or(false);
}

bool TScriptedInteraction::startProgram(const QString& program, const QStringList& arguments)
{
    calls_.push_back({Kind::startProgram, program, {}, 0, arguments});
    return take<bool>().value_or(false);
}
