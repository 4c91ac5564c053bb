// Where a video's pictures are shown in the preview pane: black, with the newest picture the
// player drew centred in it. The player draws at the surface's size in device pixels, which the
// surface reports whenever it changes; a picture of another size (the one before a resize) is
// scaled into the surface, keeping its shape.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace lumidex::app {

class FrameSurface : public QWidget
{
public:
    explicit FrameSurface(QWidget* parent);

    // Called with the size in device pixels the pictures should have.
    void setSizeReport(std::function<void(int width, int height)> report)
    {
        m_sizeReport = std::move(report);
    }
    void showPicture(const QImage& picture);
    // Back to black, for the next video.
    void clearPicture();
    const QImage& picture() const { return m_picture; }
    // The surface's size in device pixels.
    QSize pixelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
    std::function<void(int, int)> m_sizeReport;
};

} // namespace lumidex::app
