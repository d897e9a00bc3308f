#pragma once
// The controls that the properties dialogs of variable-bound kinds share: channel and area
// lists, the datablock / object ID field with its checks, the script text and the name.
#include <QString>

#include <optional>
#include <string>
#include <utility>

class QCheckBox;
class QComboBox;
class QDialog;
class QRadioButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TPanelObject;

namespace TVariableDlgFields {

// The variable controls a kind's dialog has; byte and deviceId mirror the script's directives.
struct Controls {
    QComboBox* channel;
    QComboBox* area;
    QLineEdit* datablock;
    QLineEdit* address;  // empty for none
    QCheckBox* byte;  // may be none
    QLineEdit* deviceId;
    QPlainTextEdit* script;
};

// Fills the controls from the object and its variable and keeps the datablock field and the
// directive mirrors following the area and the script while the dialog is open.
void showVariable(QDialog* dialog, const Controls& c, const TPanelObject& object, int area,
                  int datablock, int address);
// Unsigned, signed or float by format code 0, 1 or 6.
void showFormat(QRadioButton* unsignedRadio, QRadioButton* signedRadio, QRadioButton* floatRadio,
                int format);
// Unsigned 0 or signed 1 as chosen; float cannot be chosen, so a stored float format stays.
int chosenFormat(const QRadioButton* unsignedRadio, const QRadioButton* signedRadio, int stored);
// Two signed 32-bit numbers, the maximum above the minimum; nothing after the refusal.
std::optional<std::pair<int, int>> takeRange(QWidget* dialog, QLineEdit* minEdit, QLineEdit* maxEdit);

// "0" to "7", and the eleven area names (codes 0 to 10).
void fillChannels(QComboBox* combo, int channel);
void fillAreas(QComboBox* combo, int area);
// The datablock field is enabled and filled only for Datablock and Objects.
void showDatablock(QLineEdit* edit, int area, int datablock);

// The number typed into the datablock field for the area (Datablock 1 to 65535, Objects 0 to
// 255); otherwise the kind's message for the range with the stop icon and the focus on the
// field, and nothing. Other areas keep current.
std::optional<int> checkDatablock(QWidget* dialog, QLineEdit* edit, int area, int current,
                                  const char* objectsMessage,
                                  const char* datablockMessage = "Enter datablock > 0 and <= 65535");

// Takes the typed name only when it differs other than in letter case.
void takeName(TPanelObject& object, const QString& typed);
// The device ID override the script text gives, empty for none.
QString deviceIdText(const std::string& script);
// OK accepts, Cancel rejects, Help opens the manual at the anchor.
void connectButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel, QPushButton* help,
                    const char* anchor);

}  // namespace TVariableDlgFields
