#pragma once
// What the designer window keeps of itself in the settings file, section "Window": its normal
// place and size, whether it was maximised, the object panel and the alignment guides, and the
// folder the last Open or Save went to. The place is written when the window closes, the folder
// after each Open and Save; the keys of the other sections stay as they are.
#include <QRect>
#include <QString>

#include <optional>
#include <string>

class TWindowSettings {
public:
    static constexpr const char* section = "Window";
    // Room of a window left on a screen for its stored place to be taken.
    static constexpr int visibleWidth = 100;
    static constexpr int visibleHeight = 50;

    std::optional<QRect> geometry;
    bool maximized = false;
    bool objectPanel = true;
    bool guides = true;
    QString folder;

    // Defaults for what the file does not hold; a stored place that no screen shows enough of
    // is dropped.
    static TWindowSettings read(const std::string& path);
    void writeWindow(const std::string& path) const;
    void writeFolder(const std::string& path) const;
};
