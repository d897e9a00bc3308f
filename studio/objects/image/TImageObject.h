#pragma once
// A picture file on the page: a bitmap or a metafile, optionally stretched to the object and
// framed. It has no PLC variable; its script runs once per script cycle.
#include "studio/objects/TPanelObject.h"
#include "studio/objects/picture/TImageRenderer.h"

#include <memory>
#include <string>

class TImageObject : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 305;
    static constexpr int insertCommand = 304;
    static constexpr std::size_t maxFileName = 255;
    static constexpr std::uint32_t styleClipSiblings = 0x04000000;

    // A new Image named "image", 240 x 160 pixels, showing the file of its name.
    TImageObject(TPanelPage* page, int x, int y);
    TImageObject(TPanelStream& stream, TPanelPage* page);

    static void registerKind();

    const std::string& fileName() const { return fileName_; }
    // Also replaces the renderer; nothing is loaded until the next draw.
    void setFileName(const std::string& fileName);
    bool fitToFrame() const { return fit_; }
    void setFitToFrame(bool fit);
    bool showFrame() const { return showFrame_; }
    void setShowFrame(bool show);
    const TImageRenderer* renderer() const { return renderer_.get(); }
    // The file the stored name stands for (see TImageRenderer::resolve).
    std::string resolvedFileName() const;
    // New renderer after the dialog; a newly chosen bitmap is loaded at once and sizes the
    // object to half the picture, otherwise the object keeps its size.
    void applyDialogChanges(bool newPicture);

    bool canResizeByHandle() const override { return true; }
    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT, WPARAM, LPARAM) override {}
    int openPropertiesDialog() override;
    void writeRecord(TPanelStream& stream) const override;
    const char* kindName() const override { return "Image"; }
    void scriptCycle(int channel, IDatabaseServer* server, int pageMode) override;

protected:
    explicit TImageObject(TPanelPage* page);
    void paintEvent(QPaintEvent* event) override;
    void paintObject(QPainter& painter) override;

private:
    void makeRenderer();

    std::string fileName_;
    bool fit_ = true;
    bool showFrame_ = false;
    std::unique_ptr<TImageRenderer> renderer_;

    friend class TImageSnapshot;
};
