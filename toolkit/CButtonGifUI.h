// A button that shows an animated GIF of the skin package ("ButtonGif" in layouts). play and
// stop are safe from any thread; a GIF the package lacks shows nothing.
#pragma once

#include "toolkit/ButtonUI.h"

#include <QBuffer>
#include <QMovie>

#include <memory>

namespace lumidex::toolkit {

class CButtonGifUI : public ButtonUI
{
public:
    explicit CButtonGifUI(QWidget* parent = nullptr);
    ~CButtonGifUI() override;

    bool applyAttribute(const QString& name, const QString& value) override;

    // Loads another animation (stopped at its first frame unless it was playing).
    void setGif(const QString& file);
    QString gif() const { return m_file; }

    void play();
    void stop();
    bool isPlaying() const;
    bool hasAnimation() const { return m_movie != nullptr; }
    int frameCount() const;

protected:
    void paintContent(QPainter& painter) override;

private:
    void load(const QString& file);

    QString m_file;
    bool m_autoPlay = false;
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
};

} // namespace lumidex::toolkit
