#pragma once
// The "Object ID (out)" field of the properties dialogs. The record keeps the ID in 16 bits
// with 0xFFFF for none, so an ID is 0 to 65534 and an empty field means none; anything else
// is refused with a message rather than stored as "no ID".
#include <optional>

class QLineEdit;
class QWidget;

class TObjectIdField {
public:
    static constexpr int maxId = 0xFFFE;

    static void fill(QLineEdit* edit, int numericId);
    // -1 for none; nothing after the message (the focus is then on the field).
    static std::optional<int> take(QLineEdit* edit, QWidget* dialog);
};
