#pragma once
// A line of text on the page in its own font, colour and alignment, optionally over a
// transparent background; in test run it can open a web link when clicked. The base of the
// Date and Time kinds, which compute their text.
//
// Font and colour messages: GetFont, SetFont and SetTypefaceName carry a TLogFont pointer in
// lParam; GetTextColor answers the colour word, SetTextColor takes it in wParam.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/text/TTextFields.h"

#include <QDateTime>
#include <QFont>

#include <functional>

class TTextObject : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 304;
    static constexpr std::uint32_t flagTransparent = 0x1;
    static constexpr std::uint32_t flagLink = 0x2;
    // Fit modes.
    static constexpr int fitWidth = 1;
    static constexpr int fitHeight = 2;

    // A new Text named "label", 100 x 20 pixels at x, y of the page.
    TTextObject(TPanelPage* page, int x, int y);
    TTextObject(TPanelStream& stream, TPanelPage* page);

    // Adds Text, Date and Time to the page file's kind registry; called once at start-up.
    static void registerKinds();

    // Date and Time read the local time from here; tests set a fixed clock (empty: the real one).
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

    const TTextFields& fields() const { return fields_; }
    // Takes every field and repaints; the geometry stays.
    void setFields(const TTextFields& fields);
    void setText(const std::string& text);
    void setFont(const TLogFont& font);
    // The font as painting uses it (underlined while link is on).
    QFont paintFont() const;

    // Sizes the window to the text as the alignment says (mode: fitWidth | fitHeight).
    virtual void fitToText(const std::string& text, int mode);
    // A newly inserted object takes the page's font and, with fit width and height, the size
    // of its text at once, so nothing is clipped; its top-left corner stays where it was put.
    void takeInsertFont(const TLogFont& font);
    // The text fitToText measures after a change of font or dialog.
    virtual std::string fitSample() const;

    bool canResizeByHandle() const override;
    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT message, WPARAM wParam, LPARAM lParam) override;
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    void getTextBackgroundSettings(int& state) const override;
    void applyTextBackgroundSettings(bool transparent) override;
    const char* kindName() const override;
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;

    // The record of this kind alone (Date and Time put their own flags before it).
    void writeTextRecord(TPanelStream& stream) const;

protected:
    explicit TTextObject(TPanelPage* page);
    void readTextRecord(TPanelStream& stream);
    // Gives a copy the fields and the base values of this object, shifted.
    void copyInto(TTextObject& copy, int dx, int dy) const;
    // The properties dialog in the variant of the kind (a TTextWndDlg variant); 1 on OK.
    int runPropertiesDialog(int variant);

    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void paintObject(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void repaintText();

    TTextFields fields_;

private:
    bool mouseCaptured_ = false;
};
