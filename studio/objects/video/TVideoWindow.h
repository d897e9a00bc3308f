#pragma once
// The video kind: the common object record followed by the video file's name, with no flags
// word of its own. Pages may hold one, but the designer cannot insert it; it shows as a dark
// panel with the file name and plays nothing.
#include "studio/objects/TPanelObject.h"

#include <string>

class TVideoWindow : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 337;
    static constexpr std::size_t fileNameSize = 257;

    TVideoWindow(TPanelPage* page, const std::string& name, int x, int y, int width, int height);
    TVideoWindow(TPanelStream& stream, TPanelPage* page);

    static void registerKind();

    const std::string& videoFile() const { return videoFile_; }
    void setVideoFile(const std::string& fileName);

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT, WPARAM, LPARAM) override {}
    // Nothing to edit: the kind has no properties dialog.
    int openPropertiesDialog() override { return 0; }
    void writeRecord(TPanelStream& stream) const override;

protected:
    void paintObject(QPainter& painter) override;

private:
    std::string videoFile_;
};
