#pragma once
// A plain rectangle outline. It keeps a reserved byte and a 22-byte settings block that it
// copies and writes back but never draws from; it has no properties dialog and no name of its
// own unless a file gives it one.
#include "studio/objects/TPanelObject.h"

#include <array>

class TFrameObject : public TPanelObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kindTag = 316;
    static constexpr int insertCommand = 313;
    static constexpr std::size_t settingsSize = 22;
    using Settings = std::array<std::uint8_t, settingsSize>;

    TFrameObject(TPanelPage* page, int x, int y, int width, int height);
    TFrameObject(TPanelStream& stream, TPanelPage* page);

    static void registerKind();
    // The settings block of a new Frame.
    static Settings newSettings();

    std::uint8_t reserved() const { return reserved_; }
    const Settings& settings() const { return settings_; }
    void setStoredBlock(std::uint8_t reserved, const Settings& settings);

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT, WPARAM, LPARAM) override {}
    int openPropertiesDialog() override { return 0; }
    void writeRecord(TPanelStream& stream) const override;

protected:
    explicit TFrameObject(TPanelPage* page);
    void paintObject(QPainter& painter) override;

private:
    std::uint8_t reserved_ = 0;
    Settings settings_ = newSettings();
};
