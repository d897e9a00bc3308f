#pragma once
// Fields and checks shared by the properties dialogs of the Check box, Radio button and Line
// chart: the channel and area lists, unsigned numbers, the refusal of a field, the script text.
#include <string>

class QComboBox;
class QDialog;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;
class QString;
class QWidget;

class TObjectDlgFields {
public:
    // "0" to "7" with the channel selected.
    static void fillChannels(QComboBox* box, int channel);
    // The eleven area names for the codes 0 to 10, with the area selected.
    static void fillAreas(QComboBox* box, int area);
    // A text of decimal digits (surrounding blanks allowed) from 0 to max.
    static bool readUnsigned(const QString& text, unsigned max, unsigned& value);
    // The device ID override of a script as the read-only field shows it; empty when none.
    static QString deviceIdText(const std::string& script);
    // The edited script with the carriage return-line feed pairs a script comment ends at, cut to
    // the stored length.
    static std::string scriptText(const QPlainTextEdit* edit);
    static void setScriptText(QPlainTextEdit* edit, const std::string& script);
    // Shows the message (stop icon, the program's name) and puts the focus on the field.
    static void refuse(QWidget* dialog, QWidget* field, const char* text);
    // OK accepts, Cancel rejects, Help opens the manual at the anchor.
    static void connectButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                               const char* anchor);
    // The datablock field for areas 1 (1 to 65535) and 10 (0 to 255), refused with the Check box
    // texts; other areas leave datablock as it is. False when refused.
    static bool takeDatablock(QWidget* dialog, QLineEdit* field, int area, int& datablock);
};
